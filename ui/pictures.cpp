// Resource bitmaps with a transparent colour.
#include "ui/pictures.h"

// Loads a resource bitmap into a one-image list, masked by its bottom-left pixel's colour, which
// Draw then leaves transparent. A missing resource leaves the size 0 and nothing drawn.
Picture::Picture(const char* resourceName) {
  UniqueBitmap bitmap(
      static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap.get(), sizeof(info), &info);
  width_ = info.bmWidth;
  height_ = info.bmHeight;
  // The transparent colour is whatever the bottom-left pixel holds.
  COLORREF transparent = 0;
  {
    // The block ends the selection, so the bitmap is out of the memory DC before
    // ImageList_AddMasked uses it.
    UniqueMemoryDC memory(CreateCompatibleDC(nullptr));
    ScopedSelectObject selected(memory.get(), bitmap.get());
    transparent = GetPixel(memory.get(), 0, height_ - 1);
  }
  images_.reset(ImageList_Create(width_, height_, ILC_COLOR24 | ILC_MASK, 1, 0));
  ImageList_AddMasked(images_.get(), bitmap.get(), transparent);
}

void Picture::Draw(HDC dc, int x, int y) const {
  if (images_) ImageList_Draw(images_.get(), 0, dc, x, y, ILD_TRANSPARENT);
}
