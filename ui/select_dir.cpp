// The export folder chooser window.
#include "ui/select_dir.h"

#include "base/text.h"
#include "ui/application.h"
#include "ui/control_ids.h"
#include "ui/owner_draw.h"
#include "win32/folders_win32.h"
#include "win32/message_loop_win32.h"

namespace {

constexpr int kToolBarHeight = 26;
constexpr int kDriveBoxTop = kToolBarHeight + 1;
constexpr int kDriveBoxWidth = 201;
constexpr int kBandHeight = kDriveBoxTop + 26;  // Panel1: the tool bar and the drive box
constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace

void SelectDir::Create(HWND owner) {
  RegisterWindowClass(kSelectDirClass, nullptr);
  font_ = MakeFont(16, FW_BOLD, "Arial");
  labelFont_ = MakeFont(15, FW_NORMAL, "Arial");
  buttonFont_ = MakeFont(15, FW_NORMAL, "新細明體");
  CreateHandle(kSelectDirClass, "Select_DIR", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, CW_USEDEFAULT, CW_USEDEFAULT,
               244, 287, owner);
}

LRESULT SelectDir::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      confirmPicture_ = std::make_unique<Picture>("CONFIRM");
      leavePicture_ = std::make_unique<Picture>("EXITDOOR");
      const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
      confirm_ = CreateWindowExA(0, "BUTTON", "確定", button, 0, 1, 73, 23, Handle(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDirSpeedButton1)),
                                 GetModuleHandleA(nullptr), nullptr);
      // After a spacer of 128 (Bevel1).
      leave_ = CreateWindowExA(0, "BUTTON", "", button, 73 + 128, 1, 30, 23, Handle(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDirBitBtn1)), GetModuleHandleA(nullptr),
                               nullptr);
      driveBox_.Create(Handle(), 0, kDriveBoxTop, kDriveBoxWidth, font_.get(),
                       [this](char letter) { folderList_.ChangeListDrive(letter); });
      folderList_.Create(Handle(), font_.get(), labelFont_.get(), driveBox_);
      // Both lists start where the working directory is (no drive for a share).
      ReportErrors([this] {
        folderList_.StartAtWorkingDirectory();
        driveBox_.BuildDriveList(DriveLetter(folderList_.CurrentDirectory()));
      });
      Layout();
      return 0;
    }
    case WM_SIZE:
      Layout();
      return 0;
    case WM_MEASUREITEM: {
      auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item.CtlID == kDriveComboBox1) driveBox_.Measure(item);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlID == kDriveComboBox1) driveBox_.Draw(item);
      if (item.CtlID == kDirectoryListBox1) folderList_.Draw(item);
      if (item.CtlID == kDirSpeedButton1 || item.CtlID == kDirBitBtn1) DrawButton(item);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kDirSpeedButton1:
          if (HIWORD(wParam) == BN_CLICKED) SpeedButton1Click();
          break;
        case kDirBitBtn1:
          if (HIWORD(wParam) == BN_CLICKED) Close();
          break;
        case IDCANCEL:  // Esc anywhere in the chooser
          Close();
          break;
        case kDriveComboBox1:
          if (HIWORD(wParam) == CBN_SELCHANGE) driveBox_.OnSelectionChange();
          break;
        case kDirectoryListBox1:
          if (HIWORD(wParam) == LBN_DBLCLK) folderList_.OpenSelected();
          break;
      }
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
  }
  return Window::HandleMessage(message, wParam, lParam);
}

void SelectDir::Layout() {
  RECT client;
  GetClientRect(Handle(), &client);
  folderList_.Move(0, kBandHeight, client.right, client.bottom - kBandHeight);
}

bool SelectDir::ShowModal(HWND owner) {
  // Centred over the main window.
  RECT over, own;
  GetWindowRect(owner, &over);
  GetWindowRect(Handle(), &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(Handle(), HWND_TOP, over.left + (over.right - over.left - width) / 2,
               over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE);
  EnableWindow(owner, FALSE);
  owner_ = owner;
  open_ = true;
  // The list moves by moving the program's working directory; once closed, the working directory
  // is put back, so that no folder on a share stays held open by the program, and a relative
  // export folder keeps its meaning.
  const std::string workingDirectory = CurrentDirectory();
  // Positioned before it shows, so it opens on the folder instead of moving there in view.
  FormActivate();
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  SetFocus(folderList_.Handle());

  // The chooser's own loop; every other window's messages (the poll timer's ticks among them)
  // are dispatched as usual.
  MSG message;
  bool closed = true;
  while (open_) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the program's own loop
      closed = false;
      break;
    }
    DispatchQueuedMessage(message);
  }
  open_ = false;
  owner_ = nullptr;
  SetCurrentDirectoryA(workingDirectory.c_str());
  if (!closed || !IsWindow(owner)) return false;
  SetForegroundWindow(owner);
  return true;
}

void SelectDir::FormActivate() {
  // An export folder on a share or without a drive letter leaves the lists where they were.
  if (selectedDir.empty() || !IsAsciiLetter(selectedDir[0])) return;
  // Silently: a folder that is gone or a drive that is not ready leaves the lists partway.
  try {
    driveBox_.SelectDrive(selectedDir[0]);
    folderList_.OpenDirectory(selectedDir);
  } catch (...) {
  }
}

void SelectDir::SpeedButton1Click() {
  selectedDir = folderList_.CurrentDirectory();
  Close();
}

void SelectDir::Close() {
  open_ = false;
  // The owner first: hidden while the owner is still disabled, the chooser would leave the
  // system to activate some other program's window. Both at once, not when the modal loop next
  // looks: a tick's scan may be under way above it.
  if (owner_) EnableWindow(owner_, TRUE);
  ShowWindow(Handle(), SW_HIDE);
}

void SelectDir::DrawButton(const DRAWITEMSTRUCT& item) const {
  RECT face = DrawButtonFace(item);
  if (item.CtlID == kDirBitBtn1) {
    leavePicture_->DrawCentred(item.hDC, face);
  } else {
    // The picture, then the caption in blue.
    face.left += 6;
    RECT picture = face;
    picture.right = picture.left + confirmPicture_->Width();
    confirmPicture_->DrawCentred(item.hDC, picture);
    face.left = picture.right + 2;
    ScopedSelectObject font(item.hDC, buttonFont_.get());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, kBlue);
    DrawTextA(item.hDC, "確定", -1, &face, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  DrawButtonFocus(item);
}
