// The main window, Tmain_BAG: start-up, the settings it shows and keeps, and closing.
#pragma once

#include <map>
#include <string>

#include "app/connection_profile.h"
#include "app/family.h"
#include "app/operating_state.h"
#include "app/handle_win32.h"
#include "app/settings.h"
#include "ui/control_ids.h"
#include "ui/main_bag_layout.h"
#include "ui/window.h"

inline constexpr const char* kMainBagClass = "Tmain_BAG";

class MainBag : public Window {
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

  // Connect and save: from "測試連線+儲存", or as the first step of the start button.
  enum class ConnectOrigin { kTestButton, kStartButton };
  void ConnectAndSave(ConnectOrigin origin);
  ConnectionFields ConnectionFieldsFromWindow() const;
  void LiftSettingsLock();

  void BuildControls();
  void AddTooltip(ControlId id, const char* text);
  void LayoutToClientArea();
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
  OperatingState operatingState_ = OperatingState::kDisconnected;
};
