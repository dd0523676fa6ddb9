// The bridge's operating states and what moves between them: the start/pause button, the poll
// timer's tick, the clear-all button, and a failed scan that drops to Disconnected and tries
// to come back at once.
//
// Disconnected lists pending orders but marks none, Paused lists and marks them without files,
// Running writes the files. Once Running has been reached the timer ticks in every state.
#pragma once

#include <functional>
#include <string>

#include "app/exchange_file.h"
#include "app/operating_state.h"
#include "app/order_engine.h"
#include "app/scan.h"

// What the bridge needs of the main window: the fields it reads, the texts that show the state,
// the timer and the boxes.
class BridgeWindow : public ScanView {
 public:
  virtual std::string FamilyCode() const = 0;
  virtual std::string LinkField() const = 0;
  virtual std::string MachineNumber() const = 0;
  virtual std::string ExportDir() const = 0;
  virtual std::string ServerName() const = 0;
  virtual bool DirectoryExists(const std::string& path) const = 0;
  virtual LocalTime Now() const = 0;
  virtual std::string TimeSeparator() const = 0;

  // Connect and save as the start button runs it. False when it did not connect: it has told
  // the user why (or opened the settings for a first installation).
  virtual bool ConnectForStart() = 0;
  // A plain modal message; window events, timer ticks included, go on while it is open.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual bool ErrorBoxOpen() const = 0;

  virtual void SetStatusCaption(const std::string& text) = 0;
  virtual void SetStartButtonCaption(const std::string& text) = 0;
  // The tray menu's status item: the last Paused or Running caption ("狀態: 未啟用" before).
  virtual void SetTrayStatusCaption(const std::string& text) = 0;
  virtual void SetNoteVisible(bool visible) = 0;
  virtual void SetLowerPanelVisible(bool visible) = 0;

  // Starting a running timer changes nothing; starting a stopped one counts a full interval.
  virtual void StartTimer() = 0;
  virtual void StopTimer() = 0;
};

inline constexpr int kPollIntervalMs = 5000;
inline constexpr const char* kTrayStatusAtStart = "狀態: 未啟用";

class Bridge {
 public:
  // The engine's connection is dropped after a failed header query, so that the next query
  // connects afresh instead of reusing a connection the server has already closed.
  Bridge(OrderEngine& engine, ExchangeFileSink& files, BridgeWindow& window, std::function<void()> dropConnection)
      : engine_(engine), window_(window), dropConnection_(std::move(dropConnection)), scanner_(engine, files, window) {}

  OperatingState State() const { return state_; }

  void StartPause();    // the start/pause button; also a failed scan's way back
  void Tick();          // the poll timer
  void ClearAll();      // the clear-all button
  void ShowControls();  // "改變狀態": the lower panel again

 private:
  void ScanFamily();
  void EnterPaused();
  void EnterRunning();

  OrderEngine& engine_;
  BridgeWindow& window_;
  std::function<void()> dropConnection_;
  Scanner scanner_;
  OperatingState state_ = OperatingState::kDisconnected;
};
