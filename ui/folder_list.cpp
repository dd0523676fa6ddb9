// The folder list and its path label.
#include "ui/folder_list.h"

#include <commctrl.h>

#include "base/text.h"
#include "ui/application.h"
#include "ui/control_ids.h"
#include "ui/drive_box.h"
#include "ui/owner_draw.h"
#include "win32/handles_win32.h"

namespace {

// This is the pixel height of every row in the owner-drawn list, set through LB_SETITEMHEIGHT.
constexpr int kItemHeight = 19;

// The folder a path's own folders lead to: C:\a\b for C:\a\b\c, the root C:\ for C:\a.
std::string ParentOf(const PathPieces& p) {
  if (p.folders.empty()) return p.drive;
  if (p.folders == "\\") return p.drive + "\\";
  // The last character of `folders` is dropped. For drive "C:" and folders "\a\b\" the result is
  // "C:\a\b". A root, "\", keeps its separator, and empty folders give "C:" alone.
  return p.drive + p.folders.substr(0, p.folders.size() - 1);
}

// Puts the working directory back as it was, whatever happens in between.
class WorkingDirectoryKept {
 public:
  // The directory is captured at construction and restored in the destructor, so it comes back
  // even when ChangeDirectory throws. The result of SetCurrentDirectoryA is ignored.
  WorkingDirectoryKept() : before_(::CurrentDirectory()) {}
  ~WorkingDirectoryKept() { SetCurrentDirectoryA(before_.c_str()); }
  WorkingDirectoryKept(const WorkingDirectoryKept&) = delete;
  WorkingDirectoryKept& operator=(const WorkingDirectoryKept&) = delete;

 private:
  std::string before_;
};

// A flag raised for the length of a scope.
class FlagSet {
 public:
  explicit FlagSet(bool& flag) : flag_(flag) { flag_ = true; }
  // The flag is lowered to false on exit instead of being returned to its earlier value.
  ~FlagSet() { flag_ = false; }
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void FolderList::Create(HWND parent, HFONT font, HFONT labelFont, DriveBox& driveBox) {
  font_ = font;
  labelFont_ = labelFont;
  driveBox_ = &driveBox;
  open_ = std::make_unique<Picture>("OPENFOLDER");
  currentFolder_ = std::make_unique<Picture>("CURRENTFOLDER");
  closed_ = std::make_unique<Picture>("CLOSEDFOLDER");
  // The label and the list are created with zero size, and Move gives them their places.
  label_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDirLabel1)), GetModuleHandleA(nullptr),
                           nullptr);
  SendMessageA(label_, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont), FALSE);
  list_ = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                              LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                          0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDirectoryListBox1)),
                          GetModuleHandleA(nullptr), nullptr);
  SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(list_, LB_SETITEMHEIGHT, 0, kItemHeight);
  // The list is subclassed so that Enter reaches ListProc instead of the dialog navigation.
  listSubclass_.Attach(list_, ListProc, this);
}

void FolderList::Move(int x, int y, int width, int height) {
  // The label takes a fixed 17 pixels at the top. For a height of 200 the list starts 17 pixels
  // lower and is 183 high.
  MoveWindow(label_, x, y, width, 17, TRUE);
  MoveWindow(list_, x, y + 17, width, height - 17, TRUE);
  // The label's width has changed, so the path is shortened again.
  UpdateLabel();
}

void FolderList::StartAtWorkingDirectory() {
  current_ = ::CurrentDirectory();
  BuildDirectoryList();
  UpdateLabel();
}

void FolderList::ChangeListDrive(char letter) {
  // A letter on the current drive changes nothing. Otherwise the working directory moves, and
  // `current_` is read back from the system.
  if (LowerAsciiChar(letter) == DriveLetter(current_)) return;
  // The system's remembered directory on that drive, normally its root.
  ChangeDirectory(std::string(1, letter) + ":");
  current_ = ::CurrentDirectory();
  // While OpenDirectory moves the drive box, it rebuilds the list itself once it reaches its
  // target. A rebuild here would briefly list the new drive's remembered folder instead.
  if (changingDirectory_) return;
  BuildDirectoryList();
  UpdateLabel();
}

bool FolderList::SameDirectory(const std::string& a, const std::string& b) const {
  return volumeCase_.sensitive ? a == b : UpperAscii(a) == UpperAscii(b);
}

void FolderList::OpenDirectory(const std::string& path) {
  // Comparing with `current_` follows the case rules of the current volume, so on a
  // case-insensitive volume "C:\A" and "c:\a" count as the same directory.
  if (path.empty() || SameDirectory(path, current_)) return;
  PathPieces pieces = SplitPathPieces(path);
  // A path without a drive is taken to be on the working directory's drive.
  if (pieces.drive.empty()) pieces.drive = SplitPathPieces(::CurrentDirectory()).drive;
  std::string target = ParentOf(pieces);
  // The last part is entered as a folder only when it is present, has no wildcard and is not an
  // existing file. "C:\a\b" with b a folder ends at C:\a\b, while "C:\a\*.txt" ends at C:\a.
  const bool lastIsFolder = !pieces.name.empty() && pieces.name.find_first_of("*?") == std::string::npos &&
                            !(PathExists(JoinPath(target, pieces.name)) && !IsFolder(JoinPath(target, pieces.name)));
  {
    // The target is tried, the parent and then its last part, with the working directory put
    // back afterwards: a folder that is not there raises its error before anything has moved.
    const WorkingDirectoryKept kept;
    ChangeDirectory(target);
    if (lastIsFolder) {
      ChangeDirectory(pieces.name);
      target = JoinPath(target, pieces.name);
    }
  }

  const char drive = DriveLetter(target);
  // Selecting the new drive calls back into ChangeListDrive, which moves the working directory.
  // The flag stops that call from rebuilding the list.
  if (drive && drive != DriveLetter(current_)) {
    const FlagSet changing(changingDirectory_);
    driveBox_->SelectDrive(drive);
  }
  if (IsFolder(current_)) ChangeDirectory(current_);
  ChangeDirectory(target);
  // `current_` is read back from the system, so it holds the system's own form of the path rather
  // than the text that was passed in.
  current_ = ::CurrentDirectory();
  BuildDirectoryList();
  UpdateLabel();
}

void FolderList::BuildDirectoryList() {
  // The volume's case rules are read again for each directory. On a volume that neither preserves
  // nor distinguishes case, names are shown in lowercase.
  volumeCase_ = VolumeCaseOf(current_);
  items_ = FolderListItems(current_, SubfolderNames(current_));
  const bool asStored = volumeCase_.preserving || volumeCase_.sensitive;
  // Redrawing is held off while the list is emptied and refilled, and the invalidation afterwards
  // paints it once.
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list_, LB_RESETCONTENT, 0, 0);
  for (const FolderItem& item : items_) {
    const std::string text = asStored ? item.text : LowerAscii(item.text);
    SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // The selection goes to the current directory's own row.
  SendMessageA(list_, LB_SETCURSEL, CurrentFolderIndex(items_), 0);
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

void FolderList::OpenSelected() {
  LRESULT index = SendMessageA(list_, LB_GETCURSEL, 0, 0);
  // LB_ERR (-1), the value when nothing is selected, is skipped.
  if (index >= 0) OpenDirectory(ItemPath(static_cast<size_t>(index)));
}

void FolderList::UpdateLabel() {
  if (!label_) return;
  // The list's whole width, its edge and scroll bar included: the label spans it.
  RECT list;
  GetWindowRect(list_, &list);
  // The width includes the list's edge and scroll bar, so the label spans the list's full outer
  // width.
  const int width = list.right - list.left;
  ScopedGetDC dc(label_);
  ScopedSelectObject font(dc.get(), labelFont_);
  auto measure = [&dc](const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  // The path is shortened until its width, measured in the label's font, fits within `width`.
  SetWindowTextA(label_, ShortenPath(current_, width, measure).c_str());
}

void FolderList::Draw(const DRAWITEMSTRUCT& item) const {
  // An empty list asks with itemID -1, which as an unsigned value is never less than the size, so
  // the same branch handles it.
  if (item.itemID >= items_.size()) {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush((item.itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    return;
  }
  const FolderItem& folder = items_[item.itemID];
  const Picture& picture = folder.image == FolderImage::kOpen      ? *open_
                           : folder.image == FolderImage::kCurrent ? *currentFolder_
                                                                    : *closed_;
  // The text comes from the list, not from `items_`, so a lowercased name is drawn as it is shown.
  char text[MAX_PATH * 2] = "";
  SendMessageA(list_, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
  // The item's indent moves its picture and text to the right, giving the rows a tree-like layout.
  DrawPictureItem(item, font_, picture, item.rcItem.left + folder.indent, text);
}

LRESULT FolderList::ListProc(void* self, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC original) {
  // Enter opens the selected folder; the dialog navigation of the message loop would take it.
  if (message == WM_GETDLGCODE && wParam == VK_RETURN) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    // An error from opening the selected folder stops in the error box and never leaves the window
    // procedure.
    ReportErrors([self] { static_cast<FolderList*>(self)->OpenSelected(); });
    return 0;
  }
  // The character that follows Enter is swallowed, so the list does not process it as well.
  if (message == WM_CHAR && wParam == '\r') return 0;
  return CallWindowProcA(original, hwnd, message, wParam, lParam);
}
