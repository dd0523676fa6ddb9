// Building, reading and laying out the main window's controls.
#include "ui/main_bag_controls.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/owner_draw.h"

namespace {

// Looks up the height, weight and face designed for `kind` and builds the font in the Big5
// character set; the `::` qualifier reaches the global MakeFont that this function's name hides.
UniqueFont MakeFont(FontKind kind) {
  const FontDesign& design = FontDesignOf(kind);
  return ::MakeFont(design.height, design.weight, design.face, CHINESEBIG5_CHARSET);
}

}  // namespace

void MainBagControls::Build(HWND window) {
  window_ = window;
  // Fonts are made before any control, because each control is handed its font with WM_SETFONT as
  // soon as it exists.
  for (FontKind kind : kAllFontKinds) fonts_[kind] = MakeFont(kind);
  listBrush_.reset(CreateSolidBrush(kGreen));

  // A parent is found through Get, which only knows controls already created, so every parent must
  // come before its children in kMainBagLayout.
  for (size_t i = 0; i < kMainBagLayoutCount; ++i) {
    const ControlLayout& c = kMainBagLayout[i];
    HWND parent = c.parent == kNoControl ? window : Get(c.parent);
    // The control ID travels as the HMENU argument; Colours later reads it back with GetDlgCtrlID.
    HWND control = CreateWindowExA(c.exStyle, c.className, c.text, c.style, c.x, c.y, c.width, c.height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), GetModuleHandleA(nullptr),
                                   nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.font)), FALSE);
    controls_[c.id] = control;
  }

  HWND tabs = Get(kPageControl1);
  const char* const pageTitles[] = {"說明", "參數", "狀態"};
  // Tab index i matches the Page values 0 to 2, so ShowPage can pass a Page straight to
  // TabCtrl_SetCurSel.
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(pageTitles[i]);
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  for (const char* number : {"1", "2", "3"})
    SendMessageA(Get(kComboBox1), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
  SetWindowTextA(Get(kComboBox1), "1");
  SendMessageA(Get(kEdit3), EM_SETPASSWORDCHAR, '*', 0);
  SendMessageA(Get(kEdit4), EM_SETPASSWORDCHAR, '*', 0);
  SendMessageA(Get(kListBox1), LB_SETITEMHEIGHT, 0, kWaitingListItemHeight);
  for (ControlId checked : {kRadioButton1, kCheckBox1, kRadioGroup1Item0})
    SendMessageA(Get(checked), BM_SETCHECK, BST_CHECKED, 0);
  // The sheets' style has no WS_VISIBLE, so all three start hidden until ShowPage shows the
  // settings sheet.
  ShowPage(Page::kSettings);
  // Built() is true from here on, so the layout is not skipped.
  LayoutToClientArea();
}

HWND MainBagControls::Get(ControlId id) const {
  auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

std::string MainBagControls::Text(ControlId id) const {
  HWND control = Get(id);
  // One extra char for the terminator; the string is then cut to the count actually copied, and a
  // missing control yields "".
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void MainBagControls::SetText(ControlId id, const std::string& text) {
  if (Text(id) != text) SetWindowTextA(Get(id), text.c_str());
}

bool MainBagControls::Checked(ControlId id) const {
  return SendMessageA(Get(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool MainBagControls::SetChecked(ControlId id, bool checked) {
  // Unchanged checks send nothing and report false.
  if (Checked(id) == checked) return false;
  SendMessageA(Get(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  return true;
}

void MainBagControls::Show(ControlId id, bool visible) { ShowWindow(Get(id), visible ? SW_SHOW : SW_HIDE); }

void MainBagControls::Enable(ControlId id, bool enabled) { EnableWindow(Get(id), enabled); }

HFONT MainBagControls::Font(FontKind kind) const {
  auto found = fonts_.find(kind);
  return found == fonts_.end() ? nullptr : found->second.get();
}

void MainBagControls::AddTooltip(ControlId id, const char* text) {
  // The tooltip window is made on the first call and shared by every later tooltip.
  if (!tooltips_)
    tooltips_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;  // the size every comctl32 version accepts
  // TTF_IDISHWND makes uId the control's handle; TTF_SUBCLASS lets the tooltip watch that
  // control's mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(Get(id));
  tool.lpszText = const_cast<char*>(text);
  SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainBagControls::ShowPage(Page page) {
  TabCtrl_SetCurSel(Get(kPageControl1), static_cast<int>(page));
  const ControlId sheets[] = {kTabSheet1, kTabSheet2, kTabSheet3};
  for (int i = 0; i < 3; ++i) Show(sheets[i], i == static_cast<int>(page));
}

void MainBagControls::Move(ControlId id, POINT position) {
  SetWindowPos(Get(id), HWND_TOP, position.x, position.y, 0, 0, SWP_NOSIZE);
}

void MainBagControls::LayoutToClientArea() {
  if (!Built()) return;
  RECT client;
  GetClientRect(window_, &client);
  int width = client.right;
  MoveWindow(Get(kTopBar), 0, 0, width, kTopBarHeight, TRUE);
  // The family label takes the width of its text at the right; the status caption, whose
  // longest text is "請先設定存取KORVA參數", gets all the rest.
  int familyWidth = TextWidth(kLabel8, FontKind::kFamilyLabel) + 4;
  MoveWindow(Get(kLabel8), width - familyWidth - 6, 0, familyWidth, kTopBarHeight, TRUE);
  // For example, with a client width of 400 and family text 60 wide, familyWidth is 64, so Label8
  // starts at x=330 and Label5 runs from x=6 with width 324, meeting it; std::max keeps a narrow
  // window from giving a negative width.
  MoveWindow(Get(kLabel5), 6, 0, std::max(0, width - familyWidth - 12), kTopBarHeight, TRUE);

  HWND tabs = Get(kPageControl1);
  MoveWindow(tabs, 0, kTopBarHeight, width, client.bottom - kTopBarHeight, TRUE);
  RECT page = {0, 0, width, client.bottom - kTopBarHeight};
  // FALSE turns the tab control's rectangle into its page area in the tab's own coordinates; the
  // sheets are children of the window, so the rectangle is shifted down by the top bar.
  TabCtrl_AdjustRect(tabs, FALSE, &page);
  OffsetRect(&page, 0, kTopBarHeight);
  for (ControlId sheet : {kTabSheet1, kTabSheet2, kTabSheet3})
    SetWindowPos(Get(sheet), HWND_TOP, page.left, page.top, page.right - page.left, page.bottom - page.top, 0);
  // Memo1 is a child of TabSheet1, so it sits at (0, 0) within that sheet.
  MoveWindow(Get(kMemo1), 0, 0, page.right - page.left, page.bottom - page.top, TRUE);
}

int MainBagControls::TextWidth(ControlId id, FontKind font) const {
  ScopedGetDC dc(Get(id));
  // The text is measured with the requested font selected, because a control's DC does not carry
  // the font given by WM_SETFONT.
  ScopedSelectObject selected(dc.get(), Font(font));
  const std::string text = Text(id);
  SIZE size{};
  GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Only the list box gets its own green brush; every other control falls through to the button-face
// background, and Label7 turns red while lastCheckAlert_ is set.
LRESULT MainBagControls::Colours(HDC dc, HWND control) const {
  switch (GetDlgCtrlID(control)) {
    case kListBox1:
      SetTextColor(dc, kWhite);
      SetBkColor(dc, kGreen);
      return reinterpret_cast<LRESULT>(listBrush_.get());
    case kLabel7:
      SetTextColor(dc, lastCheckAlert_ ? kRed : kGreen);
      break;
    case kLabel10:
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
