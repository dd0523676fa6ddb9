// The record of orders in flight kept in memory, with what reached the disk told apart from what
// is still on its way; `CrashAfter` cuts the next durable write short, as a power cut does.
#pragma once

#include <string>

#include "app/record_file.h"
#include "base/error.h"

struct MemoryRecordFile : RecordFile {
  std::string Read() override { return disk + pending; }  // what the system holds, on disk or not yet
  void Append(const std::string& bytes, bool durable) override {
    if (failAppends) throw Error("record refused");
    pending += bytes;
    if (!durable) return;
    if (crashAfter >= 0) {
      disk += pending.substr(0, static_cast<size_t>(crashAfter));
      pending.clear();
      crashAfter = -1;
      throw Error("power cut");
    }
    disk += pending;
    pending.clear();
    ++durableWrites;
  }
  void Replace(const std::string& bytes) override {
    disk = bytes;
    pending.clear();
    ++replacements;
  }
  // What the disk holds after a crash now: appends not yet made durable are lost.
  void Crash() { pending.clear(); }

  std::string disk;
  std::string pending;
  int crashAfter = -1;  // bytes of the next durable write that reach the disk before the crash
  bool failAppends = false;
  int durableWrites = 0;
  int replacements = 0;
};
