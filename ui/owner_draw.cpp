// Owner-drawn buttons and list items.
#include "ui/owner_draw.h"

// Fonts and the drawing steps for owner-drawn push buttons and picture list items, each working on
// the DRAWITEMSTRUCT the owner receives. A button is drawn by DrawButtonFace, then its content in
// the area it returns, then DrawButtonFocus last, so the focus rectangle lies over the content.
UniqueFont MakeFont(int height, int weight, const char* face, BYTE charset) {
  // A negative height asks for the character height in pixels, as the design gives it.
  return UniqueFont(CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
}

RECT DrawButtonFace(const DRAWITEMSTRUCT& item) {
  RECT face = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  DrawFrameControl(item.hDC, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  // While pressed, the content moves one pixel right and down along with the pushed frame.
  if (pushed) OffsetRect(&face, 1, 1);
  return face;
}

void DrawButtonFocus(const DRAWITEMSTRUCT& item) {
  if (!(item.itemState & ODS_FOCUS)) return;
  RECT focus = item.rcItem;
  InflateRect(&focus, -3, -3);
  DrawFocusRect(item.hDC, &focus);
}

void DrawPictureItem(const DRAWITEMSTRUCT& item, HFONT font, const Picture& picture, int pictureX,
                     const std::string& text) {
  const bool selected = item.itemState & ODS_SELECTED;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The picture is centred in the row's height: a row 21 high with a picture 16 high puts it (21 -
  // 16) / 2 = 2 px below the row's top.
  picture.Draw(item.hDC, pictureX, item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - picture.Height()) / 2);
  RECT area = item.rcItem;
  area.left = pictureX + picture.Width() + 4;
  ScopedSelectObject selectedFont(item.hDC, font);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextA(item.hDC, text.c_str(), -1, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}
