// Owners of Win32 handles and scoped pairs of Win32 calls: each handle is closed, each DC
// released and each selected object put back by a destructor, never by hand.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "base/unique_handle.h"

// What no handle of a kind looks like: most kinds use null, files and searches
// INVALID_HANDLE_VALUE. Each kind's traits add how it is closed.
template <typename H>
struct NullIsNoHandle {
  using Handle = H;
  static Handle Invalid() { return nullptr; }
};
struct InvalidValueIsNoHandle {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
};

struct FileHandleTraits : InvalidValueIsNoHandle {
  static bool Close(Handle h) { return CloseHandle(h) != FALSE; }
};
using UniqueFile = UniqueHandle<FileHandleTraits>;

struct FindHandleTraits : InvalidValueIsNoHandle {
  static bool Close(Handle h) { return FindClose(h) != FALSE; }
};
using UniqueFind = UniqueHandle<FindHandleTraits>;

template <typename T>
struct GdiObjectTraits : NullIsNoHandle<T> {
  static bool Close(T h) { return DeleteObject(h) != FALSE; }
};
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;

// A memory DC made with CreateCompatibleDC (a DC from GetDC is released: ScopedGetDC).
struct MemoryDcTraits : NullIsNoHandle<HDC> {
  static bool Close(Handle h) { return DeleteDC(h) != FALSE; }
};
using UniqueMemoryDC = UniqueHandle<MemoryDcTraits>;

// Kernel objects other than files and searches (mutexes, processes).
struct KernelHandleTraits : NullIsNoHandle<HANDLE> {
  static bool Close(Handle h) { return CloseHandle(h) != FALSE; }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

struct IconTraits : NullIsNoHandle<HICON> {
  static bool Close(Handle h) { return DestroyIcon(h) != FALSE; }
};
using UniqueIcon = UniqueHandle<IconTraits>;

struct MenuTraits : NullIsNoHandle<HMENU> {
  static bool Close(Handle h) { return DestroyMenu(h) != FALSE; }
};
using UniqueMenu = UniqueHandle<MenuTraits>;

struct ImageListTraits : NullIsNoHandle<HIMAGELIST> {
  static bool Close(Handle h) { return ImageList_Destroy(h) != FALSE; }
};
using UniqueImageList = UniqueHandle<ImageListTraits>;

// A window's DC for drawing or measuring outside WM_PAINT, released at the end of the scope.
class ScopedGetDC {
 public:
  explicit ScopedGetDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ScopedGetDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  ScopedGetDC(const ScopedGetDC&) = delete;
  ScopedGetDC& operator=(const ScopedGetDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The painting DC of a WM_PAINT, ended at the end of the scope.
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~ScopedPaint() { EndPaint(window_, &paint_); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_;
  HDC dc_;
};

// An object selected into a DC for the length of a scope; the one it replaced goes back.
class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~ScopedSelectObject() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
