// The export folder chooser, TSelect_DIR (Select_DIR): the drive box, the path label and the
// folder list, with "確定" and the exit-picture button. Created hidden with the main window and
// kept for the whole run; closing it only hides it, so its lists keep their place.
#pragma once

#include <memory>
#include <string>

#include "ui/drive_box.h"
#include "ui/folder_list.h"
#include "ui/pictures.h"
#include "ui/window.h"
#include "win32/handles_win32.h"

inline constexpr const char* kSelectDirClass = "TSelect_DIR";

class SelectDir : public Window {
 public:
  void Create(HWND owner);

  // Shows the chooser modal to `owner`, centred over it, positioned on `selectedDir`, and
  // returns once it is closed; the poll timer's ticks go on meanwhile. False when the program
  // ended while it was open (the main window closed from the tray, say).
  bool ShowModal(HWND owner);

  // In before the opening; out the chosen folder when "確定" closed it, else unchanged.
  std::string selectedDir;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FormActivate();
  void SpeedButton1Click();  // "確定"
  void Close();              // the exit-picture button, Esc and the close box
  void Layout();
  void DrawButton(const DRAWITEMSTRUCT& item) const;

  UniqueFont font_;        // Arial 16 bold, the chooser's own
  UniqueFont labelFont_;   // Arial 15, the path label
  UniqueFont buttonFont_;  // 新細明體 15, "確定"
  HWND confirm_ = nullptr;
  HWND leave_ = nullptr;
  DriveBox driveBox_;
  FolderList folderList_;
  std::unique_ptr<Picture> confirmPicture_, leavePicture_;
  bool open_ = false;
  HWND owner_ = nullptr;  // disabled while the chooser is open
};
