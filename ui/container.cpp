// Container windows: panels and group frames.
#include "ui/container.h"

#include <windows.h>

#include "win32/handles_win32.h"

namespace {

// The font a container was given with WM_SETFONT, kept as a window property.
constexpr const char* kFontProperty = "KorvaFont";

// Every message a child sends up to its parent (notifications, owner-draw requests and colour
// queries) is passed on unchanged, so a control inside a group inside a panel still reaches the
// top window, one level at a time.
bool IsForwarded(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      return true;
    default:
      return false;
  }
}

// Asks the parent for this container's colours, as a static control would.
HBRUSH PrepareColours(HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  // The parent answers as it would for a static control: it may set the text colour and background
  // on `dc` and returns a brush. A zero answer means the parent does not handle the query, and the
  // container then paints with the button face.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

void Paint(HWND hwnd, bool group) {
  ScopedPaint paint(hwnd);
  HDC dc = paint.get();
  // The fill and the caption's own rectangle supply the background, so text drawn afterwards must
  // not paint a second one over them.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  HBRUSH brush = PrepareColours(hwnd, dc);
  RECT rect;
  GetClientRect(hwnd, &rect);
  FillRect(dc, &rect, brush);
  ScopedSelectObject font(dc, GetPropA(hwnd, kFontProperty));
  char text[256];
  // Text longer than 255 characters is cut off, since the buffer keeps room for the terminating
  // zero.
  int length = GetWindowTextA(hwnd, text, sizeof(text));
  if (group) {
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    RECT frame = rect;
    // The etched frame starts half a text line down, so its top edge runs through the middle of
    // the caption.
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (length > 0) {
      SIZE size;
      GetTextExtentPoint32A(dc, text, length, &size);
      // The frame line behind the caption is covered with the background brush, with 2 pixels to
      // spare on each side. For text 40 pixels wide the rectangle spans x=8..52 and the text
      // x=10..50.
      RECT caption = {8, 0, 8 + size.cx + 4, metrics.tmHeight};
      FillRect(dc, &caption, brush);
      TextOutA(dc, 10, 0, text, length);
    }
  } else if (length > 0) {
    // DT_NOPREFIX shows '&' as it is instead of underlining the next letter.
    DrawTextA(dc, text, length, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool group) {
  // Forwarding comes before every other case, and the parent's answer goes back to the child
  // unchanged.
  if (IsForwarded(message)) return SendMessageA(GetParent(hwnd), message, wParam, lParam);
  switch (message) {
    case WM_SETFONT:
      // Only the handle is kept. The container does not own the font and never deletes it.
      // LOWORD(lParam) is the sender's request to redraw.
      SetPropA(hwnd, kFontProperty, reinterpret_cast<HANDLE>(wParam));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetPropA(hwnd, kFontProperty));
    case WM_SETTEXT: {
      // The default handling stores the new text but does not repaint this class, so the window is
      // invalidated once the text is in place.
      LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole area
    case WM_PAINT:
      Paint(hwnd, group);
      return 0;
    case WM_NCDESTROY:
      // The font property is removed on the window's last message, because properties must not
      // outlive the window.
      RemovePropA(hwnd, kFontProperty);
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ContainerProc(hwnd, message, wParam, lParam, false);
}

LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ContainerProc(hwnd, message, wParam, lParam, true);
}

void Register(const char* name, WNDPROC proc) {
  WNDCLASSEXA wc{sizeof(wc)};
  // A class that is already registered is left alone, so RegisterContainerClasses may run more
  // than once.
  if (GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc)) return;
  wc = WNDCLASSEXA{sizeof(wc)};
  // Both the centred text and the frame depend on the window's size, so any resize repaints the
  // whole area.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

}  // namespace

void RegisterContainerClasses() {
  Register(kPanelClass, PanelProc);
  Register(kGroupBoxClass, GroupBoxProc);
}
