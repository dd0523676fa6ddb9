// The main window's controls as a table: kind, text, style and pixel rectangle of each, in
// creation order (a container comes before what it holds).
#pragma once

#include <windows.h>

#include "ui/control_ids.h"

enum class FontKind {
  kWindow,         // 新細明體 15 px, the window's font
  kStatusCaption,  // bold 標楷體 27 px
  kFamilyLabel,    // bold 標楷體 35 px
  kWaitingList,    // bold 標楷體 21 px
  kStartButton,    // bold 標楷體 29 px
};

struct ControlLayout {
  ControlId id;
  ControlId parent;  // kNoControl: the main window itself
  const char* className;
  const char* text;
  DWORD style;
  DWORD exStyle;
  int x, y, width, height;  // in the parent's client area; containers on the window are laid
                            // out when it is sized
  FontKind font;
};

extern const ControlLayout kMainBagLayout[];
extern const size_t kMainBagLayoutCount;

// Where the settings lock sits when the window is designed, and where start-up moves it to cover
// the settings fields.
inline constexpr POINT kLockDesignPosition = {239, 49};
inline constexpr POINT kLockStartPosition = {15, 9};

inline constexpr int kTopBarHeight = 33;
inline constexpr int kWaitingListItemHeight = 21;
