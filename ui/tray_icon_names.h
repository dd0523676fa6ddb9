// How the tray icon's hidden window is found and spoken to from outside: by a second start of
// the same installation, and by the test driver, as the notification area speaks to it.
#pragma once

inline constexpr const char* kTrayIconClass = "TTrayIcon";
inline constexpr unsigned kTrayCallbackMessage = 0x800;
inline constexpr unsigned kTrayIconId = 1;

// Registered message: the menu item at index wParam is sent back to the window lParam names as a
// WM_COPYDATA holding its caption ("-" for a separator), and the answer is 1; 0 past the last.
// Wine does not let another process read a menu, so this is how the test driver reads it; only
// the asker hears the answer, and nothing is left behind in the system.
inline constexpr const char* kTrayMenuItemQuery = "KORVAvsTrayMenuItem";

// Registered message: the answer is the size of the record the icon gives the notification area
// (its cbSize). The 32-bit program gives the 88-byte record that every shell since Windows 95
// takes; a mix-up of the build's kind would show here first.
inline constexpr const char* kTrayRecordSizeQuery = "KORVAvsTrayRecordSize";
