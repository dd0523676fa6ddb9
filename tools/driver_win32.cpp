// korva-driver: a console program, run in the same Wine prefix as the program under test, that
// finds the program's windows and works them the way a user would: reads controls, types into
// edits, clicks buttons, reads list boxes and answers message boxes. Output is the controls' own
// code page 950 bytes.
//
//   korva-driver wait CLASS [ms]          wait until a visible window of CLASS exists
//   korva-driver dump CLASS               the window and every control under it, one per line:
//                                         name, class, id, shown, visible, enabled, checked,
//                                         x,y,w,h, text (\\ \r \n \t escaped)
//   korva-driver text CLASS NAME          one control's text, raw
//   korva-driver settext CLASS NAME TEXT  set an edit's text (the program sees a change)
//   korva-driver click CLASS NAME         click a button (posted, so a box it opens cannot
//                                         block the driver); refused when hidden or disabled,
//                                         or while a modal box disables the window
//   korva-driver key CLASS NAME VK        press a key (virtual-key code) in a control
//   korva-driver focus CLASS              the name of the control that has the keyboard focus
//                                         ("-" for none of the window's)
//   korva-driver clickat CLASS NAME       a real mouse click, through the system's input, at the
//                                         centre of the control as it lies on screen: whatever
//                                         is on top at that point gets it, as for a user
//   korva-driver press CLASS VK...        real key presses (down, then up) through the system's
//                                         input, into the window brought to the front; CLASS
//                                         "-" leaves the front as it is (an open menu)
//   korva-driver clickcaption CLASS min|close   a real click on a caption button
//   korva-driver combo CLASS NAME         a combo box's items, one per line, the selected one
//                                         marked with "*" in front
//   korva-driver dblclickitem CLASS NAME INDEX   a real double-click on a list box's item
//   korva-driver attrib PATH +h|+s        mark a file or folder hidden or system
//   korva-driver list CLASS NAME          a list box's items, one per line
//   korva-driver tab CLASS                index of the page shown
//   korva-driver page CLASS INDEX         click the tab of a page
//   korva-driver rect CLASS               left top width height of the window
//   korva-driver resize CLASS W H         give the window a new size, as dragging its border does
//   KORVA_DRIVER_PROGRAM in the environment: only windows of the program whose path holds it.
//   korva-driver msgbox [ms]              wait for a message box of the program: caption, text,
//                                         icon (stop/none/other), buttons
//   korva-driver answer [ms] [BUTTON]     press a message box's button (the first one if none
//                                         is named)
//   korva-driver close CLASS              ask the window to close, as its close box does
//   korva-driver gone CLASS [ms]          wait until no window of CLASS exists
//   korva-driver hidden CLASS [ms]        wait until no window of CLASS is visible
//   korva-driver boxes                    how many message boxes of the program are open
//   korva-driver hold MS FILE...          open the files with no sharing for MS milliseconds,
//                                         as another program reading them would; prints
//                                         "held" once they are all open
//   korva-driver holdnew PATTERN MS [RELEASE]   as a virus scanner does with a new file: prints
//                                         "watching", waits for a file matching PATTERN
//                                         (wildcards in its name) to appear, opens it with no
//                                         sharing the moment the program has closed it (a file
//                                         renamed first is passed over for the next one),
//                                         prints "held NAME", holds it MS milliseconds (or,
//                                         with RELEASE, until a file of that path exists),
//                                         closes it and prints "released"
//   korva-driver tray MSG                 post the tray icon's callback message, carrying the
//                                         mouse message MSG, to the program's icon window, as
//                                         the notification area does
//   korva-driver trayicon                 1 when the program's icon is in the notification
//                                         area, else 0
//   korva-driver traydelete               take the program's icon out of the notification area,
//                                         as a shell that restarts loses it
//   korva-driver broadcast NAME           post the registered message NAME to every top-level
//                                         window ("TaskbarCreated", as a new shell does)
//   korva-driver menu [ms]                wait for an open popup menu; prints "open"
//   korva-driver trayrecord               the size of the record the program's icon gives the
//                                         notification area
//   korva-driver menuitems                the tray menu's items, one per line: "-" for a
//                                         separator, else the caption
//   korva-driver foreground               the class of the foreground window
//   korva-driver toplevels                the classes of the program's visible top-level windows
//   korva-driver endsession               send the log-off query to the main window and the icon
//   korva-driver logoff                   the log-off's query, then its end, to the main window:
//                                         the answer to the query, as for endsession
//                                         window; prints both answers
// Exit code 0 on success, 1 when something was not found, 2 on bad usage.
#include <windows.h>

#include <algorithm>

#include <commctrl.h>
#include <fcntl.h>
#include <shellapi.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/control_ids.h"
#include "ui/tray_icon_names.h"

namespace {

constexpr DWORD kDefaultWaitMs = 10000;

void Print(const std::string& text) { fwrite(text.data(), 1, text.size(), stdout); }

int Fail(const std::string& text) {
  fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsDBCSLeadByteEx(950, static_cast<BYTE>(c)) && i + 1 < text.size()) {
      out += c;
      out += text[++i];  // a trail byte may be '\\' and is not escaped
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string WindowText(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return "";
  std::vector<char> buffer(length + 2);
  DWORD_PTR got = 0;
  SendMessageTimeoutA(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                      SMTO_ABORTIFHUNG, 5000, &got);
  return std::string(buffer.data(), got);
}

std::string ClassName(HWND hwnd) {
  char name[256] = "";
  GetClassNameA(hwnd, name, sizeof(name));
  return name;
}

// The tray menu's item last told to the driver's listener window.
std::string menuAnswer;

LRESULT CALLBACK MenuListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    menuAnswer.assign(static_cast<const char*>(data->lpData), data->cbData);
    return TRUE;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The first top-level window of the class, as FindWindow finds it; with KORVA_DRIVER_PROGRAM
// set, only a window of a process whose program path holds that text (any case): with two
// copies of the program running, the test names the one it works.
HWND FindTopLevel(const char* className) {
  char wanted[MAX_PATH] = "";
  GetEnvironmentVariableA("KORVA_DRIVER_PROGRAM", wanted, sizeof(wanted));
  if (!wanted[0]) return FindWindowA(className, nullptr);
  struct Search {
    const char* className;
    std::string wanted;
    HWND found = nullptr;
  } search{className, CharUpperA(wanted)};
  EnumWindows(
      [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (ClassName(hwnd) != s->className) return TRUE;
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
        if (!handle) return TRUE;
        char path[MAX_PATH * 2];
        DWORD length = sizeof(path);
        const bool known = QueryFullProcessImageNameA(handle, 0, path, &length);
        CloseHandle(handle);
        if (known && std::string(CharUpperA(path)).find(s->wanted) != std::string::npos) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

const char* ControlNameOf(int id) {
  for (const ControlName& c : kControlNames)
    if (c.id == id) return c.name;
  return "-";
}

int ControlIdOf(const std::string& name) {
  for (const ControlName& c : kControlNames)
    if (name == c.name) return c.id;
  return -1;
}

HWND WaitForWindow(const char* className, DWORD waitMs) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND hwnd = FindTopLevel(className);
    if (hwnd && IsWindowVisible(hwnd)) return hwnd;
    if (GetTickCount() - start >= waitMs) return nullptr;
    Sleep(50);
  }
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM list) CALLBACK -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND FindControl(HWND window, const std::string& name) {
  int id = ControlIdOf(name);
  if (id < 0) return nullptr;
  for (HWND child : Descendants(window))
    if (GetDlgCtrlID(child) == id) return child;
  return nullptr;
}

std::string CheckState(HWND hwnd) {
  if (ClassName(hwnd) != "Button") return "-";
  LONG type = GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK;
  bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                   type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
  if (!checkable) return "-";
  return SendMessageA(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? "1" : "0";
}

std::string DumpLine(const std::string& name, HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  HWND parent = GetParent(hwnd);
  if (parent && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  char geometry[64];
  snprintf(geometry, sizeof(geometry), "%ld,%ld,%ld,%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  bool shown = GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE;
  return name + "\t" + ClassName(hwnd) + "\t" + std::to_string(GetDlgCtrlID(hwnd)) + "\t" +
         (shown ? "1" : "0") + "\t" + (IsWindowVisible(hwnd) ? "1" : "0") + "\t" +
         (IsWindowEnabled(hwnd) ? "1" : "0") + "\t" + CheckState(hwnd) + "\t" + geometry + "\t" +
         Escaped(WindowText(hwnd)) + "\n";
}

// Message boxes of the program: dialogs of the program's process (or any, before its main
// window exists).
std::vector<HWND> MessageBoxes() {
  struct Search {
    DWORD process = 0;
    std::vector<HWND> found;
  } search;
  if (HWND main = FindTopLevel("Tmain_BAG")) GetWindowThreadProcessId(main, &search.process);
  EnumWindows(
      [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (ClassName(hwnd) == "#32770" && IsWindowVisible(hwnd) && (!s->process || process == s->process))
          s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForMessageBox(DWORD waitMs) {
  DWORD start = GetTickCount();
  for (;;) {
    std::vector<HWND> boxes = MessageBoxes();
    if (!boxes.empty()) return boxes.front();
    if (GetTickCount() - start >= waitMs) return nullptr;
    Sleep(50);
  }
}

std::vector<HWND> BoxButtons(HWND box) {
  std::vector<HWND> buttons;
  for (HWND child : Descendants(box))
    if (ClassName(child) == "Button" && IsWindowVisible(child)) buttons.push_back(child);
  return buttons;
}

// The 32x32 pixels of a screen area, or of an icon drawn on a given background.
std::vector<COLORREF> Pixels(HDC source, int x, int y) {
  std::vector<COLORREF> pixels;
  for (int row = 0; row < 32; ++row)
    for (int column = 0; column < 32; ++column) pixels.push_back(GetPixel(source, x + column, y + row));
  return pixels;
}

// Which icon a box shows: the screen under the icon control is compared with the stop icon drawn
// here, since the program's icon handles mean nothing in this process.
std::string IconOnScreen(HWND iconControl) {
  RECT r;
  GetWindowRect(iconControl, &r);
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> shown = Pixels(screen, r.left, r.top);
  ReleaseDC(nullptr, screen);

  HDC memory = CreateCompatibleDC(nullptr);
  HDC reference = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(reference, 32, 32);
  ReleaseDC(nullptr, reference);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all = {0, 0, 32, 32};
  HBRUSH background = CreateSolidBrush(shown.front());  // a corner shows the box's face colour
  FillRect(memory, &all, background);
  DeleteObject(background);
  DrawIconEx(memory, 0, 0, LoadIconA(nullptr, IDI_HAND), 32, 32, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> stop = Pixels(memory, 0, 0);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);

  int differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != stop[i];
  return differing < 32 ? "stop" : "other";
}

std::string BoxIcon(HWND box) {
  for (HWND child : Descendants(box)) {
    if (ClassName(child) != "Static" || !IsWindowVisible(child)) continue;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    if (!SendMessageA(child, STM_GETICON, 0, 0)) continue;
    return IconOnScreen(child);
  }
  return "none";
}

std::string BoxText(HWND box) {
  // The message is the box's static text control (id 0xFFFF on Windows and Wine alike).
  HWND text = GetDlgItem(box, 0xFFFF);
  return text ? WindowText(text) : "";
}

// The control a window of the program belongs to, by name: an edit inside a combo box counts as
// the combo box.
std::string ControlNameOwning(HWND window, HWND hwnd) {
  for (; hwnd && hwnd != window; hwnd = GetParent(hwnd)) {
    const char* name = ControlNameOf(GetDlgCtrlID(hwnd));
    if (std::strcmp(name, "-") != 0) return name;
  }
  return "-";
}

// Input as the hardware gives it: the window comes to the front, then the events go through
// the system's queue, which delivers them by pointer position and keyboard focus.
void SendInputs(HWND window, std::vector<INPUT> inputs) {
  if (window) {
    SetForegroundWindow(window);
    Sleep(100);
  }
  for (INPUT& input : inputs) {
    SendInput(1, &input, sizeof(INPUT));
    Sleep(30);
  }
  Sleep(300);  // time for the program to handle them
}

INPUT MouseInput(DWORD flags, POINT at) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute positions run from 0 to 65535 across the primary screen.
  input.mi.dx = static_cast<LONG>((at.x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = static_cast<LONG>((at.y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return input;
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// A list or combo box item's text. Read as UTF-16 and turned back into code page 950: Wine hands
// a list's strings to another process as UTF-16 whatever was asked.
std::string ItemText(HWND control, bool combo, LRESULT index) {
  std::vector<wchar_t> item(SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0) + 2);
  LRESULT length = SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, index, reinterpret_cast<LPARAM>(item.data()));
  if (length < 0) length = 0;
  int bytes = WideCharToMultiByte(950, 0, item.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(950, 0, item.data(), static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
  return text;
}

// A rectangle a common control writes through a pointer (TCM_GETITEMRECT): the system does not
// carry its messages across processes, so the buffer has to be in the program's own memory.
bool RemoteRect(HWND control, UINT message, WPARAM index, RECT& rect) {
  DWORD process = 0;
  GetWindowThreadProcessId(control, &process);
  HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
  if (!target) return false;
  void* remote = VirtualAllocEx(target, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  bool got = remote && SendMessageA(control, message, index, reinterpret_cast<LPARAM>(remote)) &&
             ReadProcessMemory(target, remote, &rect, sizeof(rect), nullptr);
  if (remote) VirtualFreeEx(target, remote, 0, MEM_RELEASE);
  CloseHandle(target);
  return got;
}

// Each virtual-key code from argv[first] on, pressed and released.
std::vector<INPUT> KeyPresses(int argc, char** argv, int first) {
  std::vector<INPUT> inputs;
  for (int i = first; i < argc; ++i) {
    WORD key = static_cast<WORD>(strtoul(argv[i], nullptr, 0));
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
  }
  return inputs;
}

DWORD WaitArg(int argc, char** argv, int index) {
  return argc > index ? static_cast<DWORD>(strtoul(argv[index], nullptr, 10)) : kDefaultWaitMs;
}

// The holdnew command. The program writes each file shared with no one, so every open is
// refused until it has closed it; the open is tried without a pause, so that the file is caught
// between its close and its rename.
int HoldNew(const std::string& pattern, DWORD holdMs, const std::string& release) {
  const std::string folder = pattern.substr(0, pattern.find_last_of('\\') + 1);  // the tests' paths are ASCII
  Print("watching\n");
  fflush(stdout);
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
      Sleep(0);
      continue;
    }
    FindClose(find);
    const std::string path = folder + entry.cFileName;
    HANDLE file;
    while ((file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr)) == INVALID_HANDLE_VALUE &&
           GetLastError() == ERROR_SHARING_VIOLATION) {
    }
    if (file == INVALID_HANDLE_VALUE) continue;  // renamed or removed before it was caught
    Print(std::string("held ") + entry.cFileName + "\n");
    fflush(stdout);
    if (release.empty())
      Sleep(holdMs);
    else
      while (GetFileAttributesA(release.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(50);
    CloseHandle(file);
    Print("released\n");
    return 0;
  }
  return Fail("no file matched " + pattern);
}

int Run(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string command = argv[1];

  if (command == "msgbox" || command == "answer") {
    HWND box = WaitForMessageBox(WaitArg(argc, argv, 2));
    if (!box) return Fail("no message box");
    std::vector<HWND> buttons = BoxButtons(box);
    if (command == "msgbox") {
      std::string names;
      for (HWND b : buttons) names += (names.empty() ? "" : ",") + WindowText(b);
      Print("caption\t" + Escaped(WindowText(box)) + "\ntext\t" + Escaped(BoxText(box)) + "\nicon\t" +
            BoxIcon(box) + "\nbuttons\t" + Escaped(names) + "\n");
      return 0;
    }
    HWND chosen = buttons.empty() ? nullptr : buttons.front();
    if (argc > 3) {
      chosen = nullptr;
      for (HWND b : buttons)
        if (WindowText(b) == argv[3]) chosen = b;
    }
    if (!chosen) return Fail("no such button");
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(chosen), BN_CLICKED), reinterpret_cast<LPARAM>(chosen));
    // Wait for the box to go, so the next step sees what its answer caused.
    for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(25);
    return 0;
  }

  if (command == "tray" || command == "trayicon" || command == "traydelete") {
    HWND icon = FindWindowA(kTrayIconClass, nullptr);
    if (!icon) return Fail("no tray icon window");
    if (command == "tray" && argc >= 3) {
      PostMessageA(icon, kTrayCallbackMessage, kTrayIconId, static_cast<LPARAM>(strtoul(argv[2], nullptr, 0)));
      return 0;
    }
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = icon;
    data.uID = kTrayIconId;
    // Changing nothing succeeds only for an icon that is there.
    BOOL done = Shell_NotifyIconA(command == "trayicon" ? NIM_MODIFY : NIM_DELETE, &data);
    if (command == "trayicon") Print(done ? "1\n" : "0\n");
    return 0;
  }
  if (command == "broadcast" && argc >= 3) {
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA(argv[2]), 0, 0);
    return 0;
  }
  if (command == "menu") {
    DWORD start = GetTickCount(), waitMs = WaitArg(argc, argv, 2);
    for (;;) {
      HWND menuWindow = FindWindowA("#32768", nullptr);
      if (menuWindow && IsWindowVisible(menuWindow)) break;
      if (GetTickCount() - start >= waitMs) return Fail("no menu open");
      Sleep(50);
    }
    Print("open\n");
    return 0;
  }
  if (command == "trayrecord") {
    HWND icon = FindWindowA(kTrayIconClass, nullptr);
    if (!icon) return Fail("no tray icon window");
    DWORD_PTR size = 0;
    if (!SendMessageTimeoutA(icon, RegisterWindowMessageA(kTrayRecordSizeQuery), 0, 0, SMTO_ABORTIFHUNG, 5000, &size))
      return Fail("the icon's window does not answer");
    Print(std::to_string(size) + "\n");
    return 0;
  }
  if (command == "menuitems") {
    HWND icon = FindWindowA(kTrayIconClass, nullptr);
    if (!icon) return Fail("no tray icon window");
    // The answers come as WM_COPYDATA to a window of the driver's own, while it waits in
    // SendMessageTimeout (which takes in messages sent to its thread meanwhile).
    WNDCLASSA listener{};
    listener.lpfnWndProc = MenuListenerProc;
    listener.hInstance = GetModuleHandleA(nullptr);
    listener.lpszClassName = "KorvaDriverMenuListener";
    RegisterClassA(&listener);
    HWND window = CreateWindowA("KorvaDriverMenuListener", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                listener.hInstance, nullptr);
    if (!window) return Fail("no listener window");
    UINT query = RegisterWindowMessageA(kTrayMenuItemQuery);
    for (WPARAM index = 0;; ++index) {
      DWORD_PTR described = 0;
      menuAnswer.clear();
      if (!SendMessageTimeoutA(icon, query, index, reinterpret_cast<LPARAM>(window), SMTO_ABORTIFHUNG, 5000,
                               &described) ||
          !described)
        break;
      Print(Escaped(menuAnswer) + "\n");
    }
    DestroyWindow(window);
    return 0;
  }
  if (command == "foreground") {
    Print(ClassName(GetForegroundWindow()) + "\n");
    return 0;
  }
  if (command == "toplevels" || command == "endsession" || command == "logoff") {
    HWND main = FindTopLevel("Tmain_BAG");
    if (!main) return Fail("no main window");
    if (command == "logoff") {
      DWORD_PTR answer = 0;
      SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
      Print(std::to_string(answer) + "\n");
      SendMessageTimeoutA(main, WM_ENDSESSION, answer != 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
      return 0;
    }
    if (command == "endsession") {
      for (HWND target : {main, FindWindowA(kTrayIconClass, nullptr)}) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(target, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
        Print(std::to_string(answer) + "\n");
      }
      return 0;
    }
    struct Search {
      DWORD process = 0;
      std::string classes;
    } search;
    GetWindowThreadProcessId(main, &search.process);
    EnumWindows(
        [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
          auto* s = reinterpret_cast<Search*>(param);
          DWORD process = 0;
          GetWindowThreadProcessId(hwnd, &process);
          if (process == s->process && IsWindowVisible(hwnd)) s->classes += ClassName(hwnd) + "\n";
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    Print(search.classes);
    return 0;
  }
  if (command == "attrib" && argc >= 4) {
    DWORD attributes = GetFileAttributesA(argv[2]);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(std::string("no ") + argv[2]);
    attributes |= std::string(argv[3]) == "+h" ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
    return SetFileAttributesA(argv[2], attributes) ? 0 : Fail("the attributes were refused");
  }
  if (command == "boxes") {
    Print(std::to_string(MessageBoxes().size()) + "\n");
    return 0;
  }
  if (command == "hold" && argc >= 4) {
    std::vector<HANDLE> held;
    for (int i = 3; i < argc; ++i) {
      HANDLE file = CreateFileA(argv[i], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return Fail(std::string("cannot open ") + argv[i]);
      held.push_back(file);
    }
    Print("held\n");
    fflush(stdout);
    Sleep(WaitArg(argc, argv, 2));
    for (HANDLE file : held) CloseHandle(file);
    return 0;
  }

  if (command == "holdnew" && argc >= 4) return HoldNew(argv[2], WaitArg(argc, argv, 3), argc > 4 ? argv[4] : "");
  // An on-access scanner: every new file matching the pattern is opened without sharing as soon
  // as it can be, and held for a random 1 to 3 s (the range given in ms), until the stop file
  // appears; how many it held, as "held=<n>".
  if (command == "holdall" && argc >= 6) {
    const std::string pattern = argv[2];
    const std::string folder = pattern.substr(0, pattern.find_last_of('\\') + 1);
    const DWORD least = WaitArg(argc, argv, 3), most = WaitArg(argc, argv, 4);
    const std::string stop = argv[5];
    struct Held {
      HANDLE file;
      DWORD until;
    };
    std::vector<Held> held;
    std::vector<std::string> seen;
    unsigned long count = 0;
    Print("watching\n");
    fflush(stdout);
    srand(GetTickCount());
    while (GetFileAttributesA(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
      const DWORD now = GetTickCount();
      for (size_t i = 0; i < held.size();)
        if (static_cast<LONG>(now - held[i].until) >= 0) {
          CloseHandle(held[i].file);
          held.erase(held.begin() + static_cast<long>(i));
        } else {
          ++i;
        }
      WIN32_FIND_DATAA entry;
      HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
      if (find == INVALID_HANDLE_VALUE) continue;
      do {
        const std::string name = entry.cFileName;
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
          if (GetLastError() != ERROR_SHARING_VIOLATION) seen.push_back(name);  // gone already
          continue;  // still being written: tried again at once
        }
        seen.push_back(name);
        held.push_back({file, GetTickCount() + least + static_cast<DWORD>(rand()) % (most - least + 1)});
        ++count;
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
    for (const Held& h : held) CloseHandle(h.file);
    Print("held=" + std::to_string(count) + "\n");
    return 0;
  }
  // How long the main window leaves a message unanswered: WM_NULL sent every 100 ms until the
  // stop file appears (or the time given has passed); the longest wait for an answer and the
  // number of answers, as "longest=<ms> answers=<n>".
  if (command == "responsive" && argc >= 4) {
    HWND main = FindTopLevel("Tmain_BAG");
    if (!main) return Fail("no main window");
    const std::string stop = argv[2];
    const DWORD limit = WaitArg(argc, argv, 3), start = GetTickCount();
    DWORD longest = 0, answers = 0;
    Print("probing\n");
    fflush(stdout);
    while (GetTickCount() - start < limit && GetFileAttributesA(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
      const DWORD sent = GetTickCount();
      DWORD_PTR answer = 0;
      if (!SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &answer) && !IsWindow(main)) break;
      const DWORD waited = GetTickCount() - sent;
      longest = waited > longest ? waited : longest;
      ++answers;
      Sleep(100);
    }
    Print("longest=" + std::to_string(longest) + " answers=" + std::to_string(answers) + "\n");
    return 0;
  }

  if (argc < 3) return 2;
  const char* className = argv[2];
  if (command == "gone") {
    DWORD waitMs = WaitArg(argc, argv, 3), start = GetTickCount();
    while (FindTopLevel(className)) {
      if (GetTickCount() - start >= waitMs) return Fail("still there");
      Sleep(50);
    }
    return 0;
  }
  if (command == "hidden") {
    DWORD waitMs = WaitArg(argc, argv, 3), start = GetTickCount();
    for (HWND hwnd; (hwnd = FindTopLevel(className)) && IsWindowVisible(hwnd);) {
      if (GetTickCount() - start >= waitMs) return Fail("still shown");
      Sleep(50);
    }
    return 0;
  }
  if (command == "wait") return WaitForWindow(className, WaitArg(argc, argv, 3)) ? 0 : Fail("not found");

  // Keys for whatever has the keyboard now (an open menu, a box), without bringing a window up.
  if (command == "press" && std::string(className) == "-") {
    SendInputs(nullptr, KeyPresses(argc, argv, 3));
    return 0;
  }

  HWND window = FindTopLevel(className);
  if (!window) return Fail(std::string("no window of class ") + className);

  if (command == "dump") {
    Print(DumpLine("window", window));
    for (HWND child : Descendants(window)) Print(DumpLine(ControlNameOf(GetDlgCtrlID(child)), child));
    return 0;
  }
  if (command == "rect") {
    RECT r;
    GetWindowRect(window, &r);
    Print(std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
          " " + std::to_string(r.bottom - r.top) + "\n");
    return 0;
  }
  if (command == "resize" && argc >= 5) {
    SetWindowPos(window, nullptr, 0, 0, atoi(argv[3]), atoi(argv[4]), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  if (command == "close") {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == "page" && argc >= 4) {
    // Click the page's tab.
    HWND tabs = FindControl(window, "PageControl1");
    if (!tabs) return Fail("no page control");
    RECT r{};
    if (!RemoteRect(tabs, TCM_GETITEMRECT, atoi(argv[3]), r)) return Fail("no such page");
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(tabs, WM_LBUTTONUP, 0, at);
    return 0;
  }
  if (command == "focus") {
    GUITHREADINFO info{sizeof(info)};
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return Fail("no thread information");
    Print(ControlNameOwning(window, info.hwndFocus) + "\n");
    return 0;
  }
  if (command == "clickcaption" && argc >= 4) {
    // The button is found where the window itself says it is, as the pointer would find it.
    const LRESULT wanted = std::string(argv[3]) == "min" ? HTMINBUTTON : HTCLOSE;
    RECT r;
    GetWindowRect(window, &r);
    for (LONG y = r.top; y < r.top + 40; y += 2)
      for (LONG x = r.right - 1; x > r.left; x -= 2)
        if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == wanted) {
          POINT at = {x, y};
          SendInputs(window, {MouseInput(MOUSEEVENTF_MOVE, at), MouseInput(MOUSEEVENTF_LEFTDOWN, at),
                              MouseInput(MOUSEEVENTF_LEFTUP, at)});
          return 0;
        }
    return Fail("no such caption button");
  }
  if (command == "press" && argc >= 4) {
    SendInputs(window, KeyPresses(argc, argv, 3));
    return 0;
  }
  if (command == "tab") {
    HWND tabs = FindControl(window, "PageControl1");
    if (!tabs) return Fail("no page control");
    Print(std::to_string(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)) + "\n");
    return 0;
  }

  if (argc < 4) return 2;
  HWND control = FindControl(window, argv[3]);
  if (!control) return Fail(std::string("no control ") + argv[3]);
  if (command == "text") {
    Print(WindowText(control));
    return 0;
  }
  if (command == "settext" && argc >= 5) {
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
    return 0;
  }
  if (command == "click") {
    if (!IsWindowVisible(control)) return Fail(std::string(argv[3]) + " is not visible");
    if (!IsWindowEnabled(control)) return Fail(std::string(argv[3]) + " is disabled");
    // A modal box disables the window it belongs to; a user cannot click behind it.
    if (!IsWindowEnabled(window)) return Fail("the window is disabled by a modal box");
    PostMessageA(control, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "clickat") {
    RECT r;
    GetWindowRect(control, &r);
    POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SendInputs(window, {MouseInput(MOUSEEVENTF_MOVE, centre), MouseInput(MOUSEEVENTF_LEFTDOWN, centre),
                        MouseInput(MOUSEEVENTF_LEFTUP, centre)});
    return 0;
  }
  if (command == "key" && argc >= 5) {
    PostMessageA(control, WM_KEYDOWN, strtoul(argv[4], nullptr, 0), 1);
    return 0;
  }
  if (command == "list" || command == "combo") {
    const bool combo = command == "combo";
    LRESULT count = SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    LRESULT selected = combo ? SendMessageA(control, CB_GETCURSEL, 0, 0) : -1;
    for (LRESULT i = 0; i < count; ++i)
      Print(std::string(combo && i == selected ? "*" : "") + Escaped(ItemText(control, combo, i)) + "\n");
    return 0;
  }
  if (command == "dblclickitem" && argc >= 5) {
    // A system control's message below WM_USER: the system carries the rectangle across.
    RECT r{};
    if (SendMessageA(control, LB_GETITEMRECT, strtoul(argv[4], nullptr, 10), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
      return Fail("no such item");
    POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(control, &at);
    INPUT move = MouseInput(MOUSEEVENTF_MOVE, at);
    INPUT down = MouseInput(MOUSEEVENTF_LEFTDOWN, at), up = MouseInput(MOUSEEVENTF_LEFTUP, at);
    SendInputs(window, {move, down, up, down, up});
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // bytes as they are: no CR added before LF
  int code = Run(argc, argv);
  if (code == 2) fprintf(stderr, "usage: see the comment at the top of tools/driver_win32.cpp\n");
  fflush(stdout);
  return code;
}
