// The log's day files kept in memory, by day; can refuse appends as a full or read-only disk
// does.
#pragma once

#include <map>
#include <string>

#include "app/daily_log.h"
#include "base/error.h"

struct MemoryLogFolder : LogFolder {
  void Append(const LocalTime& day, const std::string& bytes) override {
    if (refuse) throw Error("File access denied");
    days[DayNumber(day.year, day.month, day.day)] += bytes;
  }
  void Flush() override { ++flushes; }
  void RemoveBefore(const LocalTime& first) override {
    const int firstDay = DayNumber(first.year, first.month, first.day);
    for (auto it = days.begin(); it != days.end();) it = it->first < firstDay ? days.erase(it) : std::next(it);
  }
  // Everything written, every day together.
  std::string All() const {
    std::string text;
    for (const auto& [day, bytes] : days) text += bytes;
    return text;
  }

  std::map<int, std::string> days;  // by day number
  bool refuse = false;
  int flushes = 0;
};
