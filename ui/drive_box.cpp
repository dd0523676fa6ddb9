// The drive box.
#include "ui/drive_box.h"

#include "base/text.h"
#include "ui/control_ids.h"
#include "ui/owner_draw.h"
#include "win32/handles_win32.h"

void DriveBox::Create(HWND parent, int x, int y, int width, HFONT font, std::function<void(char)> changeListDrive) {
  font_ = font;
  changeListDrive_ = std::move(changeListDrive);
  // The pictures are loaded by resource name, one for each drive kind. `hard_` also serves as the
  // picture for any kind not listed in PictureOf.
  floppy_ = std::make_unique<Picture>("FLOPPY");
  hard_ = std::make_unique<Picture>("HARD");
  network_ = std::make_unique<Picture>("NETWORK");
  cdrom_ = std::make_unique<Picture>("CDROM");
  ram_ = std::make_unique<Picture>("RAM");
  // For a drop-down combo box, the height of 300 is the height of the open list. CBS_HASSTRINGS
  // keeps the texts in the box even though the items are owner-drawn.
  box_ = CreateWindowExA(0, "COMBOBOX", "",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                             CBS_HASSTRINGS,
                         x, y, width, 300, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDriveComboBox1)),
                         GetModuleHandleA(nullptr), nullptr);
  SendMessageA(box_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void DriveBox::BuildDriveList(char currentDrive) {
  // After a rebuild, position i in the box is entry i of `drives_`. Draw and OnSelectionChange
  // rely on this.
  SendMessageA(box_, CB_RESETCONTENT, 0, 0);
  drives_ = ListDrives();
  for (const DriveEntry& drive : drives_)
    SendMessageA(box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.text.c_str()));
  SelectDrive(currentDrive);
}

void DriveBox::SelectDrive(char letter) {
  // After CB_RESETCONTENT the box has no selection, so a rebuild selects the current drive again
  // and calls the callback even when the letter is unchanged.
  const bool selected = SendMessageA(box_, CB_GETCURSEL, 0, 0) != CB_ERR;
  if (selected && current_ && LowerAsciiChar(letter) == current_) return;
  // A zero letter clears both the current drive and the box's selection, without calling the
  // callback.
  if (!letter) {
    current_ = 0;
    SendMessageA(box_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  current_ = LowerAsciiChar(letter);
  for (size_t i = 0; i < drives_.size(); ++i)
    if (drives_[i].letter == current_) SendMessageA(box_, CB_SETCURSEL, i, 0);
  // This is the folder list's ChangeListDrive in practice. It runs on every real change of drive,
  // including one chosen by the person in the box.
  changeListDrive_(current_);
}

void DriveBox::OnSelectionChange() {
  LRESULT index = SendMessageA(box_, CB_GETCURSEL, 0, 0);
  // CB_ERR (-1), the value when nothing is selected, fails the first test and is ignored.
  if (index >= 0 && static_cast<size_t>(index) < drives_.size()) SelectDrive(drives_[static_cast<size_t>(index)].letter);
}

void DriveBox::Measure(MEASUREITEMSTRUCT& item) const {
  ScopedGetDC dc(box_);
  ScopedSelectObject font(dc.get(), font_);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc.get(), &metrics);
  // Each row is as tall as the larger of the font height and the hard-disk picture's height, or 11
  // if that picture is missing.
  item.itemHeight = static_cast<UINT>(std::max<LONG>(metrics.tmHeight, hard_ ? hard_->Height() : 11));
}

const Picture& DriveBox::PictureOf(DriveKind kind) const {
  switch (kind) {
    case DriveKind::kRemovable: return *floppy_;
    case DriveKind::kRemote: return *network_;
    case DriveKind::kCdRom: return *cdrom_;
    case DriveKind::kRamDisk: return *ram_;
    case DriveKind::kFixed: break;
  }
  return *hard_;
}

void DriveBox::Draw(const DRAWITEMSTRUCT& item) const {
  // An itemID of -1 is asked for when the box is empty or has no selection. Only the background is
  // filled then.
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= drives_.size()) {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush((item.itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    return;
  }
  const DriveEntry& drive = drives_[item.itemID];
  // The picture sits 2 pixels in from the left edge of the row.
  DrawPictureItem(item, font_, PictureOf(drive.kind), item.rcItem.left + 2, drive.text);
}
