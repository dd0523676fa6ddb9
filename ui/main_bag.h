// The main window, Tmain_BAG: start-up, activation, closing, and the events of its controls,
// handed to the part of the window each one belongs to.
#pragma once

#include <memory>
#include <string>

#include "app/bridge_core.h"
#include "app/family.h"
#include "ui/main_bag_controls.h"
#include "ui/settings_binding.h"
#include "ui/pictures.h"
#include "ui/select_dir.h"
#include "ui/settings_lock.h"
#include "ui/status_view.h"
#include "ui/tray_icon.h"
#include "ui/window.h"
#include "win32/platform_win32.h"

inline constexpr const char* kMainBagClass = "Tmain_BAG";

class MainBag : public Window {
 public:
  // `identity` names this installation; its tray icon's window carries it.
  void Create(const std::string& identity);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Events, named after what raises them.
  void FormCreate();
  void FormActivate();
  // Saves the settings; a save that fails is said (in a box when a person closes, in the log at a
  // log-off) and the close goes on.
  void FormCloseQuery(bool personAsked);
  // The log's last line; lines that could not be written are told in a box when a person closes.
  void CloseLog(bool personAsked);
  // Why the bridge may not start: the program's own folder cannot be written. "" when it can.
  std::string ProgramFolderRefusal() const;
  void OnCommand(int id, int code);
  void Timer1Timer();
  void SpeedButton5Click();  // the folder chooser
  void DrawFolderButton(const DRAWITEMSTRUCT& item) const;
  void TrayIcon1DblClick() { ShowMainWindow(); }
  void N1Click() { ShowMainWindow(); }  // "展開"
  void N2Click();                       // "結束"

  // Visible and in front, at its former place and size, with its taskbar button.
  void ShowMainWindow();
  void RememberFocus();

  void ShowFamilyLabel();

  // Each event as it comes; HandleMessage adds what is due once the bridge's work is over.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // After every event: a close asked for during the bridge's work is carried out once the work
  // has ended, however it ended (the event that ran it may throw).
  class CloseAfterWork {
   public:
    explicit CloseAfterWork(MainBag& window) : window_(window) {}
    ~CloseAfterWork();
    CloseAfterWork(const CloseAfterWork&) = delete;
    CloseAfterWork& operator=(const CloseAfterWork&) = delete;

   private:
    MainBag& window_;
  };

  std::string identity_;
  std::string programDir_;  // with its final backslash
  MainBagControls controls_;
  TrayIcon tray_;  // TrayIcon1 with PopupMenu1
  HWND lastFocus_ = nullptr;
  Win32Platform platform_;
  Family family_;
  std::string linkField_ = "DNO";
  bool firstActivation_ = false;
  bool closeAfterScan_ = false;
  bool cancelLogged_ = false;  // the close's cancel of a running statement is in the log
  bool logClosed_ = false;
  SettingsLock lock_{controls_, platform_.clock};
  StatusView status_{*this, controls_, family_, linkField_,
                     [this](std::string& why) {
                       return settings_.ConnectAndSave(SettingsBinding::Origin::kStartButton, &why);
                     }};
  BridgeCore core_{platform_.clock,  platform_.fileSystem, platform_.writer,    status_,
                   platform_.recordFile, platform_.claims, platform_.logFolder, platform_.worker};
  SettingsBinding settings_{*this, controls_, lock_,
                            [this](const ConnectionFields& fields) { return core_.Connect(fields); }};
  SelectDir selectDir_;  // Select_DIR, created hidden with the window and kept
  std::unique_ptr<Picture> folderPicture_;
};
