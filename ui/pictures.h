// The program's small pictures: 16-colour bitmaps from its resources, drawn with the colour of
// their bottom-left pixel left transparent.
#pragma once

#include <windows.h>

#include "win32/handles_win32.h"

class Picture {
 public:
  explicit Picture(const char* resourceName);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // At (x, y), the top left corner.
  void Draw(HDC dc, int x, int y) const;
  // In the middle of `area`.
  void DrawCentred(HDC dc, const RECT& area) const {
    Draw(dc, area.left + (area.right - area.left - width_) / 2, area.top + (area.bottom - area.top - height_) / 2);
  }

 private:
  UniqueImageList images_;
  int width_ = 0;
  int height_ = 0;
};
