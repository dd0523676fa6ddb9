// The log's day files kept in memory, by day; can refuse appends as a read-only disk does, or
// take only so many bytes more, as a full one does.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "app/daily_log.h"
#include "base/error.h"

struct MemoryLogFolder : LogFolder {
  size_t Append(const LocalTime& day, const std::string& bytes) override {
    if (refuse) throw Error("File access denied");
    const size_t taken = std::min(room, bytes.size());
    room -= taken;
    days[DayNumber(day.year, day.month, day.day)] += bytes.substr(0, taken);
    return taken;
  }
  void Flush() override { ++flushes; }
  std::string Read(const LocalTime& day) const override {
    const auto it = days.find(DayNumber(day.year, day.month, day.day));
    return it == days.end() ? "" : it->second;
  }
  void RemoveBefore(const LocalTime& first) override {
    const int firstDay = DayNumber(first.year, first.month, first.day);
    for (auto it = days.begin(); it != days.end();) {
      if (it->first >= firstDay) {
        ++it;
        continue;
      }
      room += it->second.size();  // what an old day took is free again
      it = days.erase(it);
    }
  }
  std::string Where() const override { return "C:\\KORVA\\log"; }
  // Everything written, every day together.
  std::string All() const {
    std::string text;
    for (const auto& [day, bytes] : days) text += bytes;
    return text;
  }

  std::map<int, std::string> days;  // by day number
  bool refuse = false;
  size_t room = std::string::npos;  // bytes the disk still takes
  int flushes = 0;
};
