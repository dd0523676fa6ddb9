// The main window: creating its controls, start-up, loading and saving the settings, closing.
#include "ui/main_bag.h"

#include <commctrl.h>

#include <algorithm>

#include "app/clock_win32.h"
#include "app/file_system_win32.h"
#include "app/help_text.h"
#include "app/profile_store_win32.h"
#include "app/setting_values.h"
#include "app/text.h"
#include "ui/application.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

constexpr UINT_PTR kTimer1Id = 1;

// The design-time place and size, kept when start-up fails before the settings are applied.
constexpr RECT kDesignBounds = {465, 168, 465 + 380, 168 + 358};

UniqueFont MakeFont(FontKind kind) {
  struct FontSpec {
    int height;
    int weight;
    const char* face;
  };
  FontSpec spec{15, FW_NORMAL, "新細明體"};
  switch (kind) {
    case FontKind::kWindow: break;
    case FontKind::kStatusCaption: spec = {27, FW_BOLD, "標楷體"}; break;
    case FontKind::kFamilyLabel: spec = {35, FW_BOLD, "標楷體"}; break;
    case FontKind::kWaitingList: spec = {21, FW_BOLD, "標楷體"}; break;
    case FontKind::kStartButton: spec = {29, FW_BOLD, "標楷體"}; break;
  }
  // A negative height asks for the character height in pixels, as the design gives it.
  return UniqueFont(CreateFontA(-spec.height, 0, 0, 0, spec.weight, FALSE, FALSE, FALSE,
                                CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, spec.face));
}

}  // namespace

MainBag::MainBag() { InitConnection(database_); }

void MainBag::Create() {
  RegisterClass(kMainBagClass, LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  CreateHandle(kMainBagClass, "Ornel資訊 (Build 2022.01.21)", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0,
               kDesignBounds.left, kDesignBounds.top, kDesignBounds.right - kDesignBounds.left,
               kDesignBounds.bottom - kDesignBounds.top, nullptr);
}

LRESULT MainBag::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      BuildControls();
      // An error while starting up is shown, the rest of start-up is skipped, and the window
      // opens all the same with whatever was set before the failure.
      try {
        FormCreate();
      } catch (const std::exception& error) {
        ShowErrorBox(error);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) FormActivate();
      break;
    case WM_SIZE:
      LayoutToClientArea();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_TIMER:
      // A tick already queued when the timer was stopped is not a tick.
      if (wParam == kTimer1Id && timerRunning_) Timer1Timer();
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlID == kSpeedButton2) {
        DrawRedCaptionButton(item);
        return TRUE;
      }
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->idFrom == kPageControl1 && header->code == TCN_SELCHANGE)
        ShowPage(static_cast<Page>(TabCtrl_GetCurSel(Control(kPageControl1))));
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      return ControlColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
      FormCloseQuery();  // a failed save throws past this and the window stays
      DestroyWindow(Handle());
      return 0;
    case WM_QUERYENDSESSION:
      // Log-off or shutdown: the settings are saved as on a close; a failed save says no.
      try {
        FormCloseQuery();
        return TRUE;
      } catch (const std::exception& error) {
        ShowErrorBox(error);
        return FALSE;
      }
    case WM_DESTROY:
      StopTimer();
      PostQuitMessage(0);
      return 0;
  }
  return Window::HandleMessage(message, wParam, lParam);
}

void MainBag::BuildControls() {
  for (FontKind kind : {FontKind::kWindow, FontKind::kStatusCaption, FontKind::kFamilyLabel,
                        FontKind::kWaitingList, FontKind::kStartButton})
    fonts_[kind] = MakeFont(kind);
  listBrush_.reset(CreateSolidBrush(kGreen));

  for (size_t i = 0; i < kMainBagLayoutCount; ++i) {
    const ControlLayout& c = kMainBagLayout[i];
    HWND parent = c.parent == kNoControl ? Handle() : Control(c.parent);
    HWND control = CreateWindowExA(c.exStyle, c.className, c.text, c.style, c.x, c.y, c.width,
                                   c.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                   GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[c.font].get()), FALSE);
    controls_[c.id] = control;
  }

  HWND tabs = Control(kPageControl1);
  const char* const pageTitles[] = {"說明", "參數", "狀態"};
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(pageTitles[i]);
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  for (const char* number : {"1", "2", "3"})
    SendMessageA(Control(kComboBox1), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
  SetWindowTextA(Control(kComboBox1), "1");
  SendMessageA(Control(kEdit3), EM_SETPASSWORDCHAR, '*', 0);
  SendMessageA(Control(kEdit4), EM_SETPASSWORDCHAR, '*', 0);
  SetWindowSubclass(Control(kEdit4), Edit4Proc, 0, reinterpret_cast<DWORD_PTR>(this));
  SendMessageA(Control(kListBox1), LB_SETITEMHEIGHT, 0, kWaitingListItemHeight);
  SendMessageA(Control(kRadioButton1), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(Control(kCheckBox1), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(Control(kRadioGroup1Item0), BM_SETCHECK, BST_CHECKED, 0);
  AddTooltip(kSpeedButton4, kServiceCodePattern);
  PlaceSettingsLock(kLockDesignPosition);
  ShowPage(kSettingsPage);
  LayoutToClientArea();
}

void MainBag::AddTooltip(ControlId id, const char* text) {
  if (!tooltips_)
    tooltips_.reset(CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                    GetModuleHandleA(nullptr), nullptr));
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;  // the size every comctl32 version accepts
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(Control(id));
  tool.lpszText = const_cast<char*>(text);
  SendMessageA(tooltips_.get(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainBag::LayoutToClientArea() {
  if (controls_.empty()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  int width = client.right;
  MoveWindow(Control(kTopBar), 0, 0, width, kTopBarHeight, TRUE);
  // The family label takes the width of its text at the right; the status caption, whose
  // longest text is "請先設定存取KORVA參數", gets all the rest.
  int familyWidth = TextWidth(kLabel8, FontKind::kFamilyLabel) + 4;
  MoveWindow(Control(kLabel8), width - familyWidth - 6, 0, familyWidth, kTopBarHeight, TRUE);
  MoveWindow(Control(kLabel5), 6, 0, std::max(0, width - familyWidth - 12), kTopBarHeight, TRUE);

  HWND tabs = Control(kPageControl1);
  MoveWindow(tabs, 0, kTopBarHeight, width, client.bottom - kTopBarHeight, TRUE);
  RECT page = {0, 0, width, client.bottom - kTopBarHeight};
  TabCtrl_AdjustRect(tabs, FALSE, &page);
  OffsetRect(&page, 0, kTopBarHeight);
  for (ControlId sheet : {kTabSheet1, kTabSheet2, kTabSheet3})
    SetWindowPos(Control(sheet), HWND_TOP, page.left, page.top, page.right - page.left,
                 page.bottom - page.top, 0);
  MoveWindow(Control(kMemo1), 0, 0, page.right - page.left, page.bottom - page.top, TRUE);
}

int MainBag::TextWidth(ControlId id, FontKind font) {
  HDC dc = GetDC(Control(id));
  HGDIOBJ old = SelectObject(dc, fonts_[font].get());
  const std::string text = Text(id);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(Control(id), dc);
  return size.cx;
}

void MainBag::PlaceSettingsLock(POINT position) {
  SetWindowPos(Control(kPanel7), HWND_TOP, position.x, position.y, 0, 0, SWP_NOSIZE);
}

void MainBag::ShowPage(Page page) {
  TabCtrl_SetCurSel(Control(kPageControl1), page);
  const ControlId sheets[] = {kTabSheet1, kTabSheet2, kTabSheet3};
  for (int i = 0; i < 3; ++i) ShowWindow(Control(sheets[i]), i == page ? SW_SHOW : SW_HIDE);
}

void MainBag::FormCreate() {
  PathParts exe = SplitPath(ExecutablePath());
  programDir_ = exe.directory;
  exeName_ = UpperAscii(exe.fileName);

  try {
    SelectFamily(exeName_, programDir_, family_, EnsureDirectory);
  } catch (...) {
    SetText(kLabel8, family_.label);
    LayoutToClientArea();
    throw;
  }
  SetText(kLabel8, family_.label);
  LayoutToClientArea();

  ClearWaitingList();
  firstActivation_ = false;
  PlaceSettingsLock(kLockStartPosition);

  Settings settings = LoadSettings(PrivateProfileStore(SettingsPath()), family_);
  ApplySettings(settings);
  SetText(kMemo1, HelpText(Text(kEdit5)));
  linkField_ = LinkFieldFor(LinkModeIndex());
  MoveWindow(Handle(), settings.left, settings.top, settings.width, settings.height, TRUE);
}

void MainBag::FormActivate() {
  if (firstActivation_) return;
  firstActivation_ = true;
  if (!Text(kEdit1).empty()) {
    ApplyConnectionParams(database_, ConnectionFieldsFromWindow());
    ShowPage(kStatusPage);
  } else {
    ShowPage(kHelpPage);
    SetText(kLabel5, "請先設定存取KORVA參數");
  }
}

void MainBag::FormCloseQuery() { SaveSettings(); }

void MainBag::OnCommand(int id, int code) {
  switch (id) {
    case kEdit1:
    case kEdit2:
    case kEdit3:
      if (code == EN_CHANGE) EnableWindow(Control(kSpeedButton1), TRUE);
      break;
    case kCheckBox1:
      if (code == BN_CLICKED) CheckBox1Click();
      break;
    case kRadioButton1:
      if (code == BN_CLICKED) ShowWindow(Control(kLabel10), SW_HIDE);
      break;
    case kRadioButton2:
      if (code == BN_CLICKED) ShowWindow(Control(kLabel10), SW_SHOW);
      break;
    case kSpeedButton1:
      if (code == BN_CLICKED) ConnectAndSave(ConnectOrigin::kTestButton);
      break;
    case kSpeedButton4:
      if (code == BN_CLICKED) SpeedButton4Click();
      break;
    case kSpeedButton3:
      if (code == BN_CLICKED) bridge_.StartPause();
      break;
    case kSpeedButton2:
      if (code == BN_CLICKED) bridge_.ClearAll();
      break;
    case kSpeedButton6:
      if (code == BN_CLICKED) bridge_.ShowControls();
      break;
  }
}

LRESULT CALLBACK MainBag::Edit4Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR self) {
  // Enter in the service code box confirms the code; without this the dialog navigation of the
  // message loop would take the key.
  if (message == WM_GETDLGCODE && wParam == VK_RETURN) return DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN) {
    try {
      reinterpret_cast<MainBag*>(self)->Edit4KeyDown(wParam);
    } catch (const std::exception& error) {
      ShowErrorBox(error);
    }
    if (wParam == VK_RETURN) return 0;
  }
  if (message == WM_CHAR && wParam == '\r') return 0;  // no beep for the Enter just handled
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void MainBag::Edit4KeyDown(WPARAM key) {
  if (key == VK_RETURN) SpeedButton4Click();
}

void MainBag::SpeedButton4Click() {
  std::string typed = Text(kEdit4);
  if (typed == kServiceCodeReminderKeyword) {
    SetText(kEdit4, kServiceCodeReminder);
    return;
  }
  if (typed != ServiceCode(Now())) {
    ShowMessageDialog("不正確!!!");
    SetFocus(Control(kEdit4));
    return;
  }
  LiftSettingsLock();
}

void MainBag::LiftSettingsLock() {
  ShowWindow(Control(kPanel7), SW_HIDE);
  ShowWindow(Control(kPanel5), SW_HIDE);
}

ConnectionFields MainBag::ConnectionFieldsFromWindow() const {
  return {Checked(kRadioButton1), Text(kEdit1), Checked(kCheckBox1), Text(kEdit2), Text(kEdit3)};
}

bool MainBag::ConnectAndSave(ConnectOrigin origin) {
  if (Text(kEdit1).empty()) {
    // A first installation: the settings can be entered without the service code.
    LiftSettingsLock();
    SetText(kLabel5, "請先設定存取KORVA參數");
    ShowPage(kSettingsPage);
    return false;
  }
  ApplyConnectionParams(database_, ConnectionFieldsFromWindow());
  try {
    database_.SetConnected(true);
  } catch (const Error& error) {
    ShowMessageDialog(error.what());  // nothing saved, the state as it was
    return false;
  }
  SaveSettings();
  if (origin == ConnectOrigin::kTestButton) ShowMessageDialog("連線成功!!!\r\n簽入帳密已記錄!");
  return true;  // the start button goes on to Paused
}

void MainBag::Timer1Timer() { bridge_.Tick(); }

void MainBag::StartTimer() {
  // A running timer keeps its beat: SetTimer again would restart the interval.
  if (timerRunning_) return;
  if (!SetTimer(Handle(), kTimer1Id, kPollIntervalMs, nullptr))
    throw Error("Not enough timers available");
  timerRunning_ = true;
}

void MainBag::StopTimer() {
  if (timerRunning_) KillTimer(Handle(), kTimer1Id);
  timerRunning_ = false;
}

bool MainBag::DirectoryExists(const std::string& path) const { return ::DirectoryExists(path); }
LocalTime MainBag::Now() const { return ::Now(); }
std::string MainBag::TimeSeparator() const { return ::TimeSeparator(); }
void MainBag::ShowMessage(const std::string& text) { ShowMessageDialog(text); }
bool MainBag::ErrorBoxOpen() const { return ::ErrorBoxOpen(); }

void MainBag::ClearWaitingList() { SendMessageA(Control(kListBox1), LB_RESETCONTENT, 0, 0); }

void MainBag::AddWaitingLine(const std::string& line) {
  SendMessageA(Control(kListBox1), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void MainBag::DrawRedCaptionButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT face = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  if (pushed) OffsetRect(&face, 1, 1);
  HGDIOBJ oldFont = SelectObject(dc, fonts_[FontKind::kWindow].get());
  SetBkMode(dc, TRANSPARENT);
  const std::string caption = Text(kSpeedButton2);
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  if (item.itemState & ODS_DISABLED) {
    // Greyed the way the system greys a button caption: a light copy under a grey one.
    RECT etch = face;
    OffsetRect(&etch, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(dc, caption.c_str(), -1, &etch, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, kRed);
  }
  DrawTextA(dc, caption.c_str(), -1, &face, format);
  if (item.itemState & ODS_FOCUS) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, oldFont);
}

void MainBag::CheckBox1Click() { EnableWindow(Control(kSpeedButton1), TRUE); }

Settings MainBag::SettingsFromWindow() const {
  Settings s;
  s.server = Text(kEdit1);
  s.account = Text(kEdit2);
  s.password = Text(kEdit3);
  s.useDefaultAccount = Checked(kCheckBox1);
  s.machineNumber = Text(kComboBox1);
  s.exportDir = Text(kEdit5);
  s.linkModeIndex = LinkModeIndex();
  // A minimised window reports the icon's place; the settings keep the window's own.
  WINDOWPLACEMENT placement{sizeof(placement)};
  RECT bounds;
  if (IsIconic(Handle()) && GetWindowPlacement(Handle(), &placement))
    bounds = placement.rcNormalPosition;
  else
    GetWindowRect(Handle(), &bounds);
  s.top = bounds.top;
  s.left = bounds.left;
  s.width = bounds.right - bounds.left;
  s.height = bounds.bottom - bounds.top;
  return s;
}

void MainBag::ApplySettings(const Settings& s) {
  SetText(kEdit1, s.server);
  SetText(kEdit2, s.account);
  SetText(kEdit3, s.password);
  SetChecked(kCheckBox1, s.useDefaultAccount);
  SetText(kComboBox1, s.machineNumber);
  if (s.exportDir) SetText(kEdit5, *s.exportDir);
  int index = ClampRadioIndex(s.linkModeIndex, 2);
  SetChecked(kRadioGroup1Item0, index == 0);
  SetChecked(kRadioGroup1Item1, index == 1);
}

void MainBag::SaveSettings() const {
  PrivateProfileStore store(SettingsPath());
  ::SaveSettings(store, SettingsFromWindow());
}

HWND MainBag::Control(ControlId id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

std::string MainBag::Text(ControlId id) const {
  HWND control = Control(id);
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void MainBag::SetText(ControlId id, const std::string& text) {
  // Only a real change counts as one: an edit reports every WM_SETTEXT as a change, and a
  // change of the connection fields unlocks "測試連線+儲存".
  if (Text(id) != text) SetWindowTextA(Control(id), text.c_str());
}

bool MainBag::Checked(ControlId id) const {
  return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainBag::SetChecked(ControlId id, bool checked) {
  if (Checked(id) == checked) return;
  SendMessageA(Control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (id == kCheckBox1) CheckBox1Click();  // a change made in code counts as a click
}

int MainBag::LinkModeIndex() const {
  if (Checked(kRadioGroup1Item0)) return 0;
  if (Checked(kRadioGroup1Item1)) return 1;
  return -1;
}

LRESULT MainBag::ControlColours(HDC dc, HWND control) {
  switch (GetDlgCtrlID(control)) {
    case kListBox1:
      SetTextColor(dc, kWhite);
      SetBkColor(dc, kGreen);
      return reinterpret_cast<LRESULT>(listBrush_.get());
    case kLabel10:
    case kLabel7:
      SetTextColor(dc, kGreen);
      break;
    case kPanel7:
    case kLabel4:
      SetTextColor(dc, kRed);
      break;
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}
