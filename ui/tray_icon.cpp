// The notification-area icon, its hidden window and its menu.
#include "ui/tray_icon.h"

#include <shellapi.h>

#include <cstring>

#include "base/text.h"

namespace {

enum TrayMenuItem : UINT { kTitleItem = 1, kStatusItem, kShowItem, kCloseItem };

}  // namespace

void TrayIcon::Create(HWND mainWindow, const std::string& identity, TrayMenuHandlers handlers) {
  mainWindow_ = mainWindow;
  handlers_ = std::move(handlers);
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  menuItemQuery_ = RegisterWindowMessageA(kTrayMenuItemQuery);
  recordSizeQuery_ = RegisterWindowMessageA(kTrayRecordSizeQuery);
  RegisterWindowClass(kTrayIconClass, nullptr);
  // Never shown, so no taskbar button; top-level, so it hears broadcasts.
  CreateHandle(kTrayIconClass, identity.c_str(), WS_POPUP, 0, 0, 0, 0, 0, nullptr);

  icon_.reset(static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, 32, 32, 0)));
  menu_.reset(CreatePopupMenu());
  AppendMenuA(menu_.get(), MF_STRING, kTitleItem, "KORVA vs 包藥機");
  AppendMenuA(menu_.get(), MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu_.get(), MF_STRING, kStatusItem, handlers_.statusCaption().c_str());
  AppendMenuA(menu_.get(), MF_STRING, kShowItem, "展開");
  AppendMenuA(menu_.get(), MF_STRING, kCloseItem, "結束");
  AddTrayIcon();
}

void TrayIcon::AddTrayIcon() { Notify(NIM_ADD); }

void TrayIcon::RemoveTrayIcon() { Notify(NIM_DELETE); }

void TrayIcon::HideToTray() {
  ShowWindow(mainWindow_, SW_HIDE);
  // Usually refused, the icon being there already; after the taskbar was re-created, it is back.
  AddTrayIcon();
}

namespace {

// The record's first form, which every shell takes.
constexpr DWORD kTrayRecordSize = NOTIFYICONDATAA_V1_SIZE;

}  // namespace

void TrayIcon::Notify(DWORD request) {
  if (!Handle()) return;
  NOTIFYICONDATAA data{};
  data.cbSize = kTrayRecordSize;
  data.hWnd = Handle();
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon_.get();
  const std::string tip = FixedField(kTrayHint, sizeof(data.szTip));
  std::memcpy(data.szTip, tip.data(), sizeof(data.szTip));
  // A refused request (the icon there already, no notification area) changes nothing else.
  Shell_NotifyIconA(request, &data);
}

LRESULT TrayIcon::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTrayCallbackMessage) {
    // The mouse message the icon received; the others (a single click, the middle button, a
    // right double-click beyond its first press) have no effect.
    switch (static_cast<UINT>(lParam)) {
      case WM_LBUTTONDBLCLK:
        handlers_.show();
        break;
      case WM_RBUTTONDOWN:
        PopupTrayMenu();
        break;
    }
    return 0;
  }
  if (taskbarCreated_ && message == taskbarCreated_) {
    AddTrayIcon();  // Explorer restarted: its new taskbar knows no icons
    return 0;
  }
  if (message == WM_QUERYENDSESSION) return 1;  // the icon never holds up a log-off
  if (recordSizeQuery_ && message == recordSizeQuery_) return kTrayRecordSize;
  if (menuItemQuery_ && message == menuItemQuery_)
    return DescribeMenuItem(static_cast<UINT>(wParam), reinterpret_cast<HWND>(lParam));
  return Window::HandleMessage(message, wParam, lParam);
}

void TrayIcon::PopupTrayMenu() {
  POINT at;
  if (!menu_ || !GetCursorPos(&at)) return;
  RefreshStatusItem();
  // A menu closes on a click elsewhere only when a window of its program is in the foreground.
  SetForegroundWindow(IsWindowVisible(mainWindow_) ? mainWindow_ : Handle());
  UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu_.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  PostMessageA(mainWindow_, WM_NULL, 0, 0);
  if (chosen == kShowItem) handlers_.show();
  if (chosen == kCloseItem) handlers_.close();
}

void TrayIcon::RefreshStatusItem() {
  ModifyMenuA(menu_.get(), kStatusItem, MF_BYCOMMAND | MF_STRING, kStatusItem, handlers_.statusCaption().c_str());
}

LRESULT TrayIcon::DescribeMenuItem(UINT index, HWND asker) {
  if (!menu_ || !IsWindow(asker) || index >= static_cast<UINT>(GetMenuItemCount(menu_.get()))) return 0;
  RefreshStatusItem();
  char caption[256] = "";
  MENUITEMINFOA item{sizeof(item)};
  item.fMask = MIIM_FTYPE | MIIM_STRING;
  item.dwTypeData = caption;
  item.cch = sizeof(caption);
  if (!GetMenuItemInfoA(menu_.get(), index, TRUE, &item)) return 0;
  const std::string text = (item.fType & MFT_SEPARATOR) ? "-" : caption;
  COPYDATASTRUCT data{index, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  DWORD_PTR answered = 0;
  SendMessageTimeoutA(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&data),
                      SMTO_ABORTIFHUNG, 2000, &answered);
  return 1;
}
