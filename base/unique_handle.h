// The owner of one handle of any kind: the close function and the invalid value are part of the
// type (its traits), so no handle is ever closed by hand and none is closed twice.
//
// Traits supply `Handle`, `static Handle Invalid()` and `static bool Close(Handle)`, which
// reports whether the close succeeded: closing a written file can be where a write fails.
#pragma once

#include <utility>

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
  Handle release() { return std::exchange(handle_, Traits::Invalid()); }
  // Closes the handle held, if any, ignoring how the close went, and holds `handle`.
  void reset(Handle handle = Traits::Invalid()) {
    if (handle_ != Traits::Invalid()) Traits::Close(handle_);
    handle_ = handle;
  }
  // Closes the handle held and says whether that succeeded; nothing is held afterwards
  // either way. Closing an empty owner succeeds.
  bool Close() {
    if (handle_ == Traits::Invalid()) return true;
    return Traits::Close(release());
  }

 private:
  Handle handle_ = Traits::Invalid();
};
