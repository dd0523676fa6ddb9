// The main window, Tmain_BAG: start-up, the settings it shows and keeps, the status page the
// bridge drives, and closing.
#pragma once

#include <map>
#include <string>

#include "app/bridge.h"
#include "app/clock_win32.h"
#include "app/connection_profile.h"
#include "app/exchange_file_win32.h"
#include "app/odbc_order_engine.h"
#include "app/family.h"
#include "app/handle_win32.h"
#include "app/settings.h"
#include "ui/control_ids.h"
#include "ui/main_bag_layout.h"
#include "ui/window.h"

inline constexpr const char* kMainBagClass = "Tmain_BAG";

class MainBag : public Window, private BridgeWindow {
 public:
  enum Page { kHelpPage = 0, kSettingsPage = 1, kStatusPage = 2 };

  MainBag();
  void Create();

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Events, named after what raises them.
  void FormCreate();
  void FormActivate();
  void FormCloseQuery();  // throws when the settings cannot be saved, which stops the close
  void OnCommand(int id, int code);
  void CheckBox1Click();
  void SpeedButton4Click();  // unlock
  void Edit4KeyDown(WPARAM key);
  void Timer1Timer();

  // Connect and save: from "測試連線+儲存", or as the first step of the start button.
  enum class ConnectOrigin { kTestButton, kStartButton };
  // True when it connected and saved.
  bool ConnectAndSave(ConnectOrigin origin);
  ConnectionFields ConnectionFieldsFromWindow() const;
  void LiftSettingsLock();

  void BuildControls();
  void AddTooltip(ControlId id, const char* text);
  void LayoutToClientArea();
  int TextWidth(ControlId id, FontKind font);
  void PlaceSettingsLock(POINT position);
  void ShowPage(Page page);

  Settings SettingsFromWindow() const;
  void ApplySettings(const Settings& settings);
  void SaveSettings() const;
  std::string SettingsPath() const { return programDir_ + kSettingsFileName; }

  HWND Control(ControlId id) const;
  std::string Text(ControlId id) const;
  void SetText(ControlId id, const std::string& text);
  bool Checked(ControlId id) const;
  void SetChecked(ControlId id, bool checked);
  int LinkModeIndex() const;
  LRESULT ControlColours(HDC dc, HWND control);
  void DrawRedCaptionButton(const DRAWITEMSTRUCT& item);

  // What the bridge reads and drives in the window.
  std::string FamilyCode() const override { return family_.code; }
  std::string LinkField() const override { return linkField_; }
  std::string MachineNumber() const override { return Text(kComboBox1); }
  std::string ExportDir() const override { return Text(kEdit5); }
  std::string ServerName() const override { return Text(kEdit1); }
  bool DirectoryExists(const std::string& path) const override;
  LocalTime Now() const override;
  std::string TimeSeparator() const override;
  bool ConnectForStart() override { return ConnectAndSave(ConnectOrigin::kStartButton); }
  void ShowMessage(const std::string& text) override;
  bool ErrorBoxOpen() const override;
  void SetStatusCaption(const std::string& text) override { SetText(kLabel5, text); }
  void SetStartButtonCaption(const std::string& text) override { SetText(kSpeedButton3, text); }
  void SetTrayStatusCaption(const std::string& text) override { trayStatusCaption_ = text; }
  void SetNoteVisible(bool visible) override { ShowWindow(Control(kLabel4), visible ? SW_SHOW : SW_HIDE); }
  void SetLowerPanelVisible(bool visible) override { ShowWindow(Control(kPanel4), visible ? SW_SHOW : SW_HIDE); }
  void StartTimer() override;
  void StopTimer() override;
  void ClearWaitingList() override;
  void AddWaitingLine(const std::string& line) override;
  void SetLastCheck(const std::string& text) override { SetText(kLabel7, text); }
  void SetClearAllEnabled(bool enabled) override { EnableWindow(Control(kSpeedButton2), enabled); }
  static LRESULT CALLBACK Edit4Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);

  std::map<int, HWND> controls_;
  std::map<FontKind, UniqueFont> fonts_;
  UniqueBrush listBrush_;
  UniqueWindow tooltips_;

  std::string programDir_;
  std::string exeName_;
  Family family_;
  std::string linkField_ = "DNO";
  bool firstActivation_ = false;
  Database database_{kConnectionAlias};  // Database1
  OdbcOrderEngine engine_{database_};
  Win32ExchangeFiles exchangeFiles_{::Now};
  Bridge bridge_{engine_, exchangeFiles_, *this, [this] { database_.SetConnected(false); }};
  bool timerRunning_ = false;  // Timer1
  // The tray menu's status item, kept until the tray icon shows it.
  std::string trayStatusCaption_ = kTrayStatusAtStart;
};
