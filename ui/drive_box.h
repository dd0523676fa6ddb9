// The drive box TDriveBox (DriveComboBox1): every drive of the system with its picture and its
// text, and the current drive, which the folder list follows.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/pictures.h"
#include "win32/folders_win32.h"

class DriveBox {
 public:
  // `changeListDrive` is the folder list's ChangeListDrive, run on every change of drive.
  void Create(HWND parent, int x, int y, int width, HFONT font, std::function<void(char)> changeListDrive);
  HWND Handle() const { return box_; }

  // Lists the drives once; a drive added later is offered after a restart.
  void BuildDriveList(char currentDrive);
  // Makes `letter` the current drive (0 for none) and moves the folder list to it.
  void SelectDrive(char letter);
  char CurrentDrive() const { return current_; }

  // The parent's notifications for the box.
  void OnSelectionChange();
  void Measure(MEASUREITEMSTRUCT& item) const;
  void Draw(const DRAWITEMSTRUCT& item) const;

 private:
  const Picture& PictureOf(DriveKind kind) const;

  HWND box_ = nullptr;
  HFONT font_ = nullptr;
  std::function<void(char)> changeListDrive_;
  std::vector<DriveEntry> drives_;
  char current_ = 0;
  std::unique_ptr<Picture> floppy_, hard_, network_, cdrom_, ram_;
};
