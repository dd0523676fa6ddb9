// Stage times: one line per scan that handled orders, in the form the benchmark reads.
#include "app/scan_stages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ScanStageTimesTest, OneLinePerScanWithOrders) {
  const std::string path = testing::TempDir() + "korva_stages.txt";
  std::remove(path.c_str());
  ScanStageTimes stages;
  stages.StartScan();  // off: nothing is written
  stages.OrderDone(true);
  stages.EndScan();
  EXPECT_EQ(Contents(path), "");

  stages.RecordIn(path);
  stages.StartScan();  // no orders: no line
  stages.Lap(ScanStage::kHeaderQuery);
  stages.EndScan();
  EXPECT_EQ(Contents(path), "");

  for (int scan = 0; scan < 2; ++scan) {
    stages.StartScan();
    for (int order = 0; order < 3; ++order) {
      stages.Lap(ScanStage::kFile);
      stages.OrderDone(order != 1);  // one only looked at
    }
    stages.EndScan();
  }
  std::istringstream lines(Contents(path));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line.rfind("orders=3 packed=2 total=", 0), 0u) << line;  // counted afresh each scan
    for (const char* name : {" header_query=", " header_fields=", " detail_query=", " waiting_line=", " file=",
                             " marking=", " between_orders=", " list_drawing="})
      EXPECT_NE(line.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(count, 2);
  std::remove(path.c_str());
}

}  // namespace
