// The main window's controls as a table: kind, text, style and pixel rectangle of each, in
// creation order (a container comes before what it holds).
#pragma once

#include <windows.h>

#include "ui/control_ids.h"

enum class FontKind { kWindow, kStatusCaption, kFamilyLabel, kWaitingList, kStartButton };
inline constexpr FontKind kAllFontKinds[] = {FontKind::kWindow, FontKind::kStatusCaption, FontKind::kFamilyLabel,
                                             FontKind::kWaitingList, FontKind::kStartButton};

// A font as the window is designed with it: character height in pixels, weight and face.
struct FontDesign {
  int height;
  int weight;
  const char* face;
};
const FontDesign& FontDesignOf(FontKind kind);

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

// The colours of the design: the waiting list is white on green; the lock and the clear-all
// button speak in red.
inline constexpr COLORREF kGreen = RGB(0, 128, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);

inline constexpr int kTopBarHeight = 33;
inline constexpr int kWaitingListItemHeight = 21;
