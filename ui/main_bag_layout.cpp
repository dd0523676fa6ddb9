// Layout of the main window: top bar, and the help, settings and status pages.
#include "ui/main_bag_layout.h"

#include <commctrl.h>
#include <iterator>

#include "ui/container.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr DWORD kLabel = kChild | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = kChild | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kPage = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;  // shown one at a time
constexpr DWORD kBox = kChild | WS_CLIPCHILDREN;
constexpr DWORD kSunken = WS_EX_CLIENTEDGE;
constexpr DWORD kControlParent = WS_EX_CONTROLPARENT;  // Tab moves into its children
constexpr FontKind kWin = FontKind::kWindow;

}  // namespace

const ControlLayout kMainBagLayout[] = {
    // Top bar: state at the left, family at the right.
    {kTopBar, kNoControl, kPanelClass, "", kBox, kControlParent, 0, 0, 0, kTopBarHeight, kWin},
    {kLabel5, kTopBar, "STATIC", "斷線狀態", kLabel | SS_CENTERIMAGE, 0, 6, 0, 240, kTopBarHeight,
     FontKind::kStatusCaption},
    {kLabel8, kTopBar, "STATIC", "JVM", kLabel | SS_RIGHT | SS_CENTERIMAGE, 0, 0, 0, 120,
     kTopBarHeight, FontKind::kFamilyLabel},
    {kPageControl1, kNoControl, WC_TABCONTROLA, "", kChild | WS_TABSTOP, 0, 0, 0, 0, 0, kWin},
    {kTabSheet1, kNoControl, kPanelClass, "", kPage, kControlParent, 0, 0, 0, 0, kWin},
    {kTabSheet2, kNoControl, kPanelClass, "", kPage, kControlParent, 0, 0, 0, 0, kWin},
    {kTabSheet3, kNoControl, kPanelClass, "", kPage, kControlParent, 0, 0, 0, 0, kWin},

    // Help page: the text fills the page (sized with it).
    {kMemo1, kTabSheet1, "EDIT", "", kChild | ES_MULTILINE | ES_READONLY, 0, 0, 0, 0, 0, kWin},

    // Settings page: the unlock bar, then the settings fields under their lock.
    {kPanel5, kTabSheet2, kPanelClass, "", kBox, kControlParent, 0, 0, 364, 30, kWin},
    {kSpeedButton4, kPanel5, "BUTTON", "我要設定連線參數", kButton, 0, 4, 3, 140, 24, kWin},
    {kEdit4, kPanel5, "EDIT", "", kEdit | ES_PASSWORD, kSunken, 150, 4, 90, 22, kWin},
    // Every field lies inside the lock's rectangle at its start place (15, 9, 426 x 201, clipped
    // by the group), so the lock covers all of them whole, and every label is wider than its
    // text (a static control wraps what does not fit onto a line it has no room to show); at its design place (239, 49) it
    // leaves the server field, the kind buttons and the default-account box uncovered.
    {kSettingsGroup, kTabSheet2, kGroupBoxClass, "", kBox, kControlParent, 4, 32, 356, 220, kWin},
    {kLabel1, kSettingsGroup, "STATIC", "KORVA SQL 資料主機:", kLabel, 0, 16, 12, 152, 16, kWin},
    {kEdit1, kSettingsGroup, "EDIT", "", kEdit, kSunken, 16, 28, 144, 22, kWin},
    {kRadioButton1, kSettingsGroup, "BUTTON", "MSSQL", kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
     0, 168, 12, 70, 18, kWin},
    {kRadioButton2, kSettingsGroup, "BUTTON", "tavoDSN", kChild | BS_AUTORADIOBUTTON, 0, 168, 32, 70, 18,
     kWin},
    {kLabel10, kSettingsGroup, "STATIC", "請手動建立以tavoDSN 為名的 ODBC DSN",
     (kLabel | WS_GROUP) & ~WS_VISIBLE, 0, 16, 78, 330, 16, kWin},
    {kCheckBox1, kSettingsGroup, "BUTTON", "以預設帳密存取 SQL",
     kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 16, 56, 200, 20, kWin},
    {kLabel2, kSettingsGroup, "STATIC", "簽入帳號:", kLabel, 0, 16, 100, 74, 16, kWin},
    {kEdit2, kSettingsGroup, "EDIT", "", kEdit, kSunken, 90, 96, 90, 22, kWin},
    {kLabel3, kSettingsGroup, "STATIC", "密碼:", kLabel, 0, 186, 100, 42, 16, kWin},
    {kEdit3, kSettingsGroup, "EDIT", "", kEdit | ES_PASSWORD, kSunken, 228, 96, 118, 22, kWin},
    {kLabel9, kSettingsGroup, "STATIC", "包藥機台號碼:", kLabel, 0, 16, 126, 106, 16, kWin},
    {kComboBox1, kSettingsGroup, "COMBOBOX", "", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, 122,
     122, 62, 120, kWin},
    {kRadioGroup1, kSettingsGroup, kGroupBoxClass, "藥品關連模式", kBox, kControlParent, 16, 146, 208, 40,
     kWin},
    {kRadioGroup1Item0, kRadioGroup1, "BUTTON", "批價序號",
     kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 8, 17, 90, 18, kWin},
    {kRadioGroup1Item1, kRadioGroup1, "BUTTON", "系統流水號", kChild | BS_AUTORADIOBUTTON, 0, 100, 17, 102,
     18, kWin},
    {kSpeedButton1, kSettingsGroup, "BUTTON", "測試連線+儲存", (kButton | WS_DISABLED), 0, 228, 150, 118,
     34, kWin},
    {kLabel6, kSettingsGroup, "STATIC", "輸出位置:", kLabel, 0, 16, 190, 74, 16, kWin},
    {kSpeedButton5, kSettingsGroup, "BUTTON", "...", kButton | BS_OWNERDRAW, 0, 90, 186, 24, 22, kWin},
    {kEdit5, kSettingsGroup, "EDIT", "c:\\mps\\ocdata", kEdit, kSunken, 116, 186, 230, 22, kWin},
    {kPanel7, kSettingsGroup, kPanelClass, "請先驗證 授權碼!!!!", kBox, kSunken, kLockDesignPosition.x,
     kLockDesignPosition.y, 426, 201, kWin},

    // Status page: the waiting list with the last check, and the lower panel of actions.
    {kWaitingGroup, kTabSheet3, kGroupBoxClass, "等待匯出清單", kBox, 0, 0, 0, 364, 193, kWin},
    {kListBox1, kWaitingGroup, "LISTBOX", "",
     kChild | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0, 6, 18, 352, 150, FontKind::kWaitingList},
    {kLabel7, kWaitingGroup, "STATIC", "上次檢查: ****", kLabel | SS_RIGHT, 0, 6, 172, 352, 16, kWin},
    // A child created later lies below the ones before it: the button stays behind the panel.
    {kPanel4, kTabSheet3, kPanelClass, "", kBox, kControlParent, 0, 193, 364, 77, kWin},
    {kSpeedButton6, kTabSheet3, "BUTTON", "改變狀態", kButton, 0, 8, 201, 100, 26, kWin},
    {kSpeedButton3, kPanel4, "BUTTON", "啟用", kButton, 0, 8, 8, 112, 52, FontKind::kStartButton},
    {kSpeedButton2, kPanel4, "BUTTON", "清空以上全部清單", (kChild | WS_TABSTOP | BS_OWNERDRAW | WS_DISABLED), 0, 128, 8, 150, 26,
     kWin},
    {kLabel4, kPanel4, "STATIC", "只會更新等待匯出清單, 不會產生包藥機讀入檔.", kLabel & ~WS_VISIBLE, 0,
     128, 38, 230, 34, kWin},
};

const size_t kMainBagLayoutCount = std::size(kMainBagLayout);

const FontDesign& FontDesignOf(FontKind kind) {
  static const FontDesign kFonts[] = {
      {15, FW_NORMAL, "新細明體"},  // kWindow, the window's own
      {27, FW_BOLD, "標楷體"},      // kStatusCaption
      {35, FW_BOLD, "標楷體"},      // kFamilyLabel
      {21, FW_BOLD, "標楷體"},      // kWaitingList
      {29, FW_BOLD, "標楷體"},      // kStartButton
  };
  static_assert(std::size(kFonts) == std::size(kAllFontKinds));
  return kFonts[static_cast<size_t>(kind)];
}
