// Owning wrappers for Win32 handles: the close function and the invalid value are part of the
// type, so no handle is ever closed by hand.
#pragma once

#include <windows.h>

#include <utility>

// Owns one handle at a time. Traits gives the handle type, the value that means "no handle" and
// the call that closes it. Copying is deleted and moving hands the handle over, so only one owner
// ever closes it.
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::Invalid(); }
  // The handle is handed back and this owner is left empty, so the caller must close it from now
  // on.
  Handle release() { return std::exchange(handle_, Traits::Invalid()); }
  // Any handle held now is closed before the new one is taken, and an empty owner closes nothing.
  void reset(Handle handle = Traits::Invalid()) {
    if (handle_ != Traits::Invalid()) Traits::Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::Invalid();
};

struct FileHandleTraits {
  using Handle = HANDLE;
  // CreateFile reports failure with INVALID_HANDLE_VALUE rather than null, so that value is the
  // empty state here.
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { CloseHandle(h); }
};
using UniqueFile = UniqueHandle<FileHandleTraits>;

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  // A search handle from FindFirstFile has to be closed with FindClose, which is why it has its
  // own traits type.
  static void Close(Handle h) { FindClose(h); }
};
using UniqueFind = UniqueHandle<FindHandleTraits>;

template <typename T>
struct GdiObjectTraits {
  using Handle = T;
  // GDI objects use null as their empty state.
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { DeleteObject(h); }
};
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;

struct WindowTraits {
  using Handle = HWND;
  static Handle Invalid() { return nullptr; }
  // Closing a window means destroying it.
  static void Close(Handle h) { DestroyWindow(h); }
};
using UniqueWindow = UniqueHandle<WindowTraits>;
