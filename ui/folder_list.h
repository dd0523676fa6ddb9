// The folder list TFolderList (DirectoryListBox1): the current directory's ancestors, itself and
// its sub-folders, each with its picture and indent, and the path label (DirLabel) above it.
// The list moves by changing the program's working directory and reading it back.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/control_subclass.h"
#include "app/folder_paths.h"
#include "ui/pictures.h"
#include "win32/folders_win32.h"

class DriveBox;

class FolderList {
 public:
  void Create(HWND parent, HFONT font, HFONT labelFont, DriveBox& driveBox);
  HWND Handle() const { return list_; }
  HWND Label() const { return label_; }
  void Move(int x, int y, int width, int height);

  const std::string& CurrentDirectory() const { return current_; }
  // Takes the working directory as the current directory.
  void StartAtWorkingDirectory();
  void ChangeListDrive(char letter);
  void OpenDirectory(const std::string& path);
  void BuildDirectoryList();
  std::string ItemPath(size_t index) const { return ::ItemPath(current_, items_, index); }
  // A double-click or Enter: the selected item opened.
  void OpenSelected();

  void Draw(const DRAWITEMSTRUCT& item) const;

 private:
  void UpdateLabel();
  bool SameDirectory(const std::string& a, const std::string& b) const;
  static LRESULT ListProc(void* self, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC original);

  HWND list_ = nullptr;
  HWND label_ = nullptr;
  HFONT font_ = nullptr;
  HFONT labelFont_ = nullptr;
  DriveBox* driveBox_ = nullptr;
  std::string current_;
  std::vector<FolderItem> items_;
  VolumeCase volumeCase_;
  bool changingDirectory_ = false;  // OpenDirectory moving the drive box: no rebuild meanwhile
  std::unique_ptr<Picture> open_, currentFolder_, closed_;
  ControlSubclass listSubclass_;
};
