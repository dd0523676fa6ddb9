// How the tray icon's hidden window is found and spoken to from outside: by a second start of
// the same installation, and by the test driver, as the notification area speaks to it.
#pragma once

inline constexpr const char* kTrayIconClass = "TTrayIcon";
inline constexpr unsigned kTrayCallbackMessage = 0x800;
inline constexpr unsigned kTrayIconId = 1;

// Registered message: the menu item at index wParam, as a global atom holding its caption ("-"
// for a separator), 0 past the last. Wine does not let another process read a menu, so this is
// how the test driver reads it; the atom is the asker's to delete.
inline constexpr const char* kTrayMenuItemQuery = "KORVAvsTrayMenuItem";
