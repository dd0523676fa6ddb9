// Stage times of a scan, appended to a file for the benchmark.
#include "app/scan_stages.h"

#include <fstream>

namespace {

constexpr const char* kStageNames[] = {"header_query", "header_fields",  "detail_query", "waiting_line",
                                       "file",         "marking",        "between_orders", "list_drawing"};
// The assertion ties the name table to the enum, so a stage added without a name (or a name
// without a stage) fails to compile, and EndScan's index i always has a name.
static_assert(sizeof(kStageNames) / sizeof(kStageNames[0]) == static_cast<size_t>(ScanStage::kCount));

}  // namespace

void ScanStageTimes::StartScan() {
  if (!On()) return;
  seconds_.fill(0);
  orders_ = 0;
  packed_ = 0;
  // Both marks start at the same instant, so the first Lap of a scan counts the time since
  // StartScan.
  scanStart_ = lap_ = Stopwatch::now();
}

void ScanStageTimes::LapOn(ScanStage stage) {
  const Stopwatch::time_point now = Stopwatch::now();
  // Laps for the same stage add up within a scan: kFile laps of 0.02 s and 0.03 s give file=0.05.
  seconds_[static_cast<size_t>(stage)] += std::chrono::duration<double>(now - lap_).count();
  lap_ = now;
}

void ScanStageTimes::EndScan() {
  // A scan that went through no order writes nothing.
  if (!On() || orders_ == 0) return;
  std::ofstream out(path_, std::ios::app);
  out << "orders=" << orders_ << " packed=" << packed_ << " total=" << std::chrono::duration<double>(Stopwatch::now() - scanStart_).count();
  for (size_t i = 0; i < seconds_.size(); ++i) out << ' ' << kStageNames[i] << '=' << seconds_[i];
  out << '\n';
}
