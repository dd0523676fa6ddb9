// The tray icon TrayIcon1 (TTrayIcon) and its menu PopupMenu1: the capsule in the notification
// area for as long as the program runs, the window hidden there when minimised, and the menu
// that shows the state and brings the window back or ends the program.
//
// The icon's notifications go to a hidden top-level window of its own: being top-level, it also
// hears the shell's "TaskbarCreated" broadcast after Explorer restarts and puts the icon back,
// so an unattended console never has a running bridge nobody can find.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/tray_icon_names.h"
#include "ui/window.h"
#include "win32/handles_win32.h"

inline constexpr const char* kTrayHint = "KORVAvs包藥機";

struct TrayMenuHandlers {
  std::function<void()> show;                   // "展開" and a double-click: N1Click
  std::function<void()> close;                  // "結束": N2Click
  std::function<std::string()> statusCaption;   // the status item's caption
};

class TrayIcon : public Window {
 public:
  // The hidden window is titled `identity`: a second start of the same installation finds the
  // running copy by it.
  void Create(HWND mainWindow, const std::string& identity, TrayMenuHandlers handlers);

  void AddTrayIcon();
  void RemoveTrayIcon();
  // The main window hidden (and with it its taskbar button); the icon stays.
  void HideToTray();

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Notify(DWORD request);
  void PopupTrayMenu();
  void RefreshStatusItem();
  LRESULT DescribeMenuItem(UINT index, HWND asker);

  HWND mainWindow_ = nullptr;
  TrayMenuHandlers handlers_;
  UINT taskbarCreated_ = 0;
  UINT menuItemQuery_ = 0;
  UINT recordSizeQuery_ = 0;
  UniqueIcon icon_;
  UniqueMenu menu_;
};
