// The export folder chooser, TSelect_DIR: created hidden with the main window and kept for the
// whole run; closing it only hides it.
#pragma once

#include <string>

#include "ui/window.h"

inline constexpr const char* kSelectDirClass = "TSelect_DIR";

class SelectDir : public Window {
 public:
  void Create(HWND owner);

  std::string selectedDir;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
