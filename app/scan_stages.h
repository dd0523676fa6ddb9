// Where a scan's time goes, stage by stage: the benchmark's window into the real program. Off
// unless a file is named for it (the variable KORVA_SCAN_STAGES); on or off, the scan does the
// same. Each scan that found orders appends one line to the file:
//
//   orders=N packed=N total=SECONDS header_query=SECONDS header_fields=... detail_query=...
//   file=... marking=... waiting_line=... between_orders=... list_drawing=...
//
// `orders` counts every order the scan went through, `packed` those it marked handled (an order
// is first only looked at, and packed by a later scan once its drugs have settled).
#pragma once

#include <array>
#include <chrono>
#include <string>

enum class ScanStage {
  kHeaderQuery,    // the pending headers, read whole
  kHeaderFields,   // an order's fields, its checks and its file name's check
  kDetailQuery,    // the order's details, read whole
  kWaitingLine,    // the order's line added to the waiting list
  kFile,           // its exchange file created, written, flushed and closed
  kMarking,        // the header and its details marked, in one transaction
  kBetweenOrders,  // the window answering between two orders
  kListDrawing,    // the waiting list drawn once the scan ends
  kCount
};

class ScanStageTimes {
 public:
  void RecordIn(std::string path) { path_ = std::move(path); }
  bool On() const { return !path_.empty(); }

  void StartScan();
  // The time since the last lap (or the scan's start) is counted to `stage`.
  void Lap(ScanStage stage) {
    if (On()) LapOn(stage);
  }
  void OrderDone(bool packed) {
    ++orders_;
    packed_ += packed;
  }
  // Appends the scan's line when it handled any order; a file that cannot be written loses the
  // line, never the scan.
  void EndScan();

 private:
  using Stopwatch = std::chrono::steady_clock;
  void LapOn(ScanStage stage);

  std::string path_;
  Stopwatch::time_point scanStart_{};
  Stopwatch::time_point lap_{};
  std::array<double, static_cast<size_t>(ScanStage::kCount)> seconds_{};
  long orders_ = 0;
  long packed_ = 0;
};
