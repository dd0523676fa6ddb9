// The status page, the poll timer and the boxes the bridge opens.
#include "ui/status_view.h"

#include "base/error.h"
#include "ui/application.h"
#include "ui/owner_draw.h"

void StatusView::ShowMessage(const std::string& text) { ShowMessageDialog(text); }

void StatusView::ShowNotice(const std::string& topic, const std::string& text, bool error) {
  if (error)
    ShowErrorBox(text, topic);
  else
    ShowMessageDialog(text, topic);
}

void StatusView::CloseNotices(const std::string& topic, const std::string& why) { CloseBoxesAbout(topic, why); }

void StatusView::SetLastCheck(const std::string& text) {
  lastCheck_ = text;
  ShowLastCheck();
}

void StatusView::ShowLastCheck() {
  // The log never holds the bridge up; while it cannot be written, the status page says so in
  // red on the line every scan renews.
  const bool failing = log_ && log_->Failing();
  logFailingShown_ = failing;
  controls_.SetLastCheckAlert(failing);
  controls_.SetText(kLabel7, failing ? kLogFailingNote + lastCheck_ : lastCheck_);
}

bool StatusView::ErrorBoxOpen() const { return ::ErrorBoxOpen(); }

void StatusView::StartTimer() {
  // A running timer keeps its beat: SetTimer again would restart the interval.
  if (timerRunning_) return;
  if (!SetTimer(window_.Handle(), kTimer1Id, kPollIntervalMs, nullptr)) throw Error("Not enough timers available");
  timerRunning_ = true;
}

void StatusView::StartTimerSoon(int ms) {
  StopTimer();
  if (!SetTimer(window_.Handle(), kTimer1Id, static_cast<UINT>(ms), nullptr)) throw Error("Not enough timers available");
  timerRunning_ = true;
}

void StatusView::StopTimer() {
  if (timerRunning_) KillTimer(window_.Handle(), kTimer1Id);
  timerRunning_ = false;
}

void StatusView::ClearWaitingList() {
  // The last scan's list stays until this one has a line of its own (or ends without any): the
  // window answers while the header query waits, and a list emptied for that long would say
  // nothing is waiting.
  clearDue_ = true;
  lastAnswer_ = listDrawn_ = GetTickCount();
}

void StatusView::ClearNow() {
  if (!clearDue_) return;
  clearDue_ = false;
  // Not drawn line by line: a visible list box repaints its scroll bar with every line added,
  // which under Wine costs more than an order's statements and file together.
  HWND list = controls_.Get(kListBox1);
  listHadLines_ = SendMessageA(list, LB_GETCOUNT, 0, 0) > 0;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

void StatusView::EndWaitingList() {
  ClearNow();
  // A log that failed during the scan (its disk filled) is said now, not a scan later.
  if (log_ && log_->Failing() != logFailingShown_) ShowLastCheck();
  HWND list = controls_.Get(kListBox1);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // An empty list that stays empty (the bridge idle, every 5 seconds for days) is not drawn again.
  if (listHadLines_ || SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) InvalidateRect(list, nullptr, TRUE);
}

void StatusView::BetweenOrders() {
  if (clearDue_) return;  // the last scan's list, drawn as it is
  const DWORD now = GetTickCount();
  if (now - lastAnswer_ < kAnswerEveryMs) return;
  lastAnswer_ = now;
  // Now and then the lines so far are drawn with the rest of the window, so staff see the scan
  // move on and a list uncovered meanwhile is drawn again.
  HWND list = controls_.Get(kListBox1);
  const bool drawList = now - listDrawn_ >= kDrawListEveryMs;
  if (drawList) {
    listDrawn_ = now;
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  if (drawList) {
    UpdateWindow(list);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  }
}

void StatusView::AddWaitingLine(const std::string& line) {
  ClearNow();
  SendMessageA(controls_.Get(kListBox1), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void StatusView::DrawClearAllButton(const DRAWITEMSTRUCT& item) const {
  HDC dc = item.hDC;
  RECT face = DrawButtonFace(item);
  ScopedSelectObject font(dc, controls_.Font(FontKind::kWindow));
  SetBkMode(dc, TRANSPARENT);
  const std::string caption = controls_.Text(kSpeedButton2);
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
  DrawButtonFocus(item);
}
