// The main window's control set, built from the layout table: every control with its font, the
// fixed texts and checks, the pages, the layout that follows the window's size, and the colours
// the controls are drawn in. Handlers read and change the controls through it by name.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "ui/control_ids.h"
#include "ui/main_bag_layout.h"
#include "win32/handles_win32.h"

enum class Page { kHelp = 0, kSettings = 1, kStatus = 2 };

class MainBagControls {
 public:
  // Creates the controls inside `window` and shows the settings page, as designed.
  void Build(HWND window);
  bool Built() const { return !controls_.empty(); }

  HWND Get(ControlId id) const;
  std::string Text(ControlId id) const;
  // Only a real change is made: an edit reports every WM_SETTEXT as a change, and a change of
  // the connection fields unlocks "測試連線+儲存".
  void SetText(ControlId id, const std::string& text);
  bool Checked(ControlId id) const;
  // True when the check changed.
  bool SetChecked(ControlId id, bool checked);
  void Show(ControlId id, bool visible);
  void Enable(ControlId id, bool enabled);
  HFONT Font(FontKind kind) const;

  // A tooltip on a control, shown whenever the pointer rests on it.
  void AddTooltip(ControlId id, const char* text);
  void ShowPage(Page page);
  void Move(ControlId id, POINT position);
  // Fits the top bar and the pages to the window's client area.
  void LayoutToClientArea();
  // The brush and colours of a control or container asking with WM_CTLCOLOR*.
  LRESULT Colours(HDC dc, HWND control) const;

  // The last-check line in red (the daily log not being written) or green.
  void SetLastCheckAlert(bool alert) { lastCheckAlert_ = alert; }

 private:
  int TextWidth(ControlId id, FontKind font) const;

  HWND window_ = nullptr;
  std::map<int, HWND> controls_;
  std::map<FontKind, UniqueFont> fonts_;
  UniqueBrush listBrush_;
  // Owned by the main window, which destroys it with itself.
  HWND tooltips_ = nullptr;
  bool lastCheckAlert_ = false;
};
