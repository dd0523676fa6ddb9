// The record of orders in flight kept in memory, with what reached the disk told apart from what
// is still on its way; `CrashAfter` cuts the next durable write short, as a power cut does.
#pragma once

#include <string>

#include "app/record_file.h"
#include "base/error.h"

// The process ending in a power cut: not an error anyone handles.
struct PowerCut {};

struct MemoryRecordFile : RecordFile {
  std::string Name() const override { return "c:\\korva\\KORVAvsJVM.pending"; }
  std::string Read() override {  // what the system holds, on disk or not yet
    if (failReads) throw Error("File access denied");
    return disk + pending;
  }
  void Append(const std::string& bytes, bool durable) override {
    if (failAppends) throw Error("record refused");
    if (room >= 0 && bytes.size() > static_cast<size_t>(room)) {  // a full disk: cut short, and failed
      disk += pending + bytes.substr(0, static_cast<size_t>(room));
      pending.clear();
      room = 0;
      throw Error("I/O error 112");
    }
    if (room >= 0) room -= static_cast<int>(bytes.size());
    pending += bytes;
    if (!durable) return;
    if (crashAfter >= 0) {
      disk += pending.substr(0, static_cast<size_t>(crashAfter));
      pending.clear();
      crashAfter = -1;
      throw PowerCut{};
    }
    disk += pending;
    pending.clear();
    ++durableWrites;
  }
  bool Replace(const std::string& bytes) override {
    if (held) {  // another program holds it open, past the tries
      ++heldReplacements;
      return false;
    }
    if (room >= 0 && bytes.size() > static_cast<size_t>(room)) throw Error("I/O error 112");  // the new file must fit
    disk = bytes;
    pending.clear();
    ++replacements;
    return true;
  }
  // What the disk holds after a crash now: appends not yet made durable are lost.
  void Crash() { pending.clear(); }

  std::string disk;
  std::string pending;
  int crashAfter = -1;  // bytes of the next durable write that reach the disk before the crash
  bool failAppends = false;
  bool failReads = false;
  bool held = false;  // replacements held up by another program
  int heldReplacements = 0;
  int room = -1;  // bytes the disk has left for the record; -1: no limit
  int durableWrites = 0;
  int replacements = 0;
};
