// The main window as the bridge sees it: fields the test sets, and what the bridge shows or
// asks for, recorded. Connecting, messages and the timer's changes go to a log that the test
// may share with the other fakes, so the whole sequence can be compared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/bridge.h"

class FakeView : public BridgeView {
 public:
  FakeView() : log(ownLog) {}
  explicit FakeView(std::vector<std::string>& sharedLog) : log(sharedLog) {}

  std::string FamilyCode() const override { return family; }
  std::string LinkField() const override { return linkField; }
  std::string MachineNumber() const override { return machine; }
  std::string ExportDir() const override { return exportDir; }
  std::string ServerName() const override { return server; }

  std::string StartRefusal() override { return startRefusal; }
  bool ConnectForStart(std::string& why) override {
    log.push_back("connect");
    if (onConnect) onConnect();  // what happens while its box is open
    if (!connects) {
      log.push_back("message connection failed");
      why = "connection failed";
    }
    return connects;
  }
  void ShowMessage(const std::string& text) override { log.push_back("message " + text); }
  bool ErrorBoxOpen() const override { return errorBoxOpen; }
  // A box that closes itself: logged as "notice <topic> <text>" ("error notice" with the stop
  // icon) and open until closed, which is logged as "closed <topic>: <why>".
  void ShowNotice(const std::string& topic, const std::string& text, bool error) override {
    log.push_back(std::string(error ? "error notice " : "notice ") + topic + " " + text);
    openNotices.push_back(topic);
  }
  void CloseNotices(const std::string& topic, const std::string& why) override {
    const auto open = std::remove(openNotices.begin(), openNotices.end(), topic);
    if (open == openNotices.end()) return;
    openNotices.erase(open, openNotices.end());
    log.push_back("closed " + topic + ": " + why);
  }
  void RememberRunning(bool running) override { runningMarked = running; }

  void SetStatusCaption(const std::string& text) override { statusCaption = text; }
  void SetStartButtonCaption(const std::string& text) override { buttonCaption = text; }
  void SetTrayStatusCaption(const std::string& text) override { trayCaption = text; }
  void SetNoteVisible(bool visible) override { noteVisible = visible; }
  void SetLowerPanelVisible(bool visible) override { lowerPanelVisible = visible; }
  void KeepAwake(bool on) override { awake = on; }
  void StartTimer() override {
    if (!timerRunning) log.push_back("timer on");
    timerRunning = true;
  }
  void StartTimerSoon(int ms) override {
    log.push_back("timer on " + std::to_string(ms) + " ms");
    timerRunning = true;
  }
  void StopTimer() override {
    log.push_back("timer off");
    timerRunning = false;
  }

  void ClearWaitingList() override {
    lines.clear();
    waitingListOpen = true;
  }
  void AddWaitingLine(const std::string& line) override {
    EXPECT_TRUE(waitingListOpen) << "a line added outside a scan";
    lines.push_back(line);
  }
  void EndWaitingList() override { waitingListOpen = false; }
  // What the window does when it answers between two orders: whatever the test set up.
  void BetweenOrders() override {
    ++ordersAnswered;
    if (onBetweenOrders) onBetweenOrders();
  }
  void SetLastCheck(const std::string& text) override { lastCheck = text; }
  void SetClearAllEnabled(bool enabled) override { clearAllEnabled = enabled; }
  void OrderDone(const OrderOutcome& outcome) override { outcomes.push_back(outcome); }

  std::vector<OrderOutcome> outcomes;  // what became of each order, as the log is told
  std::vector<std::string> ownLog;
  std::vector<std::string>& log;
  std::string family = "N";
  std::string machine = "1";
  std::string linkField = "DNO";
  std::string exportDir = "c:\\mps\\ocsdata";
  std::string server = "hissrv";
  bool connects = true;
  std::string startRefusal;  // why the console cannot run the bridge, when the test says so
  bool errorBoxOpen = false;
  std::vector<std::string> openNotices;  // the topics of the boxes that close themselves, open now
  bool runningMarked = false;            // the bridge is to run again after the program's end

  std::string statusCaption = "斷線狀態";
  std::string buttonCaption = "啟用";
  std::string trayCaption = kTrayStatusAtStart;
  bool noteVisible = false;
  bool lowerPanelVisible = true;
  bool awake = false;  // the console kept from sleeping
  bool timerRunning = false;
  std::vector<std::string> lines;
  bool waitingListOpen = false;
  std::string lastCheck;
  bool clearAllEnabled = false;
  int ordersAnswered = 0;
  std::function<void()> onBetweenOrders;
  std::function<void()> onConnect;
};
