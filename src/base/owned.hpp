// A move-only owner of one handle value of a C library (a texture, a render
// target, a shader, a sound): it releases the value exactly once, when the
// owner goes, and an empty owner releases nothing.
#pragma once

#include <utility>

namespace owned {

// `Release` is a stateless callable with `void operator()(T&)` and
// `static bool holds(const T&)` telling a live value from an empty one.
template <class T, class Release>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T value) : value_(value) {}
  Handle(Handle&& o) noexcept : value_(std::exchange(o.value_, T{})) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      value_ = std::exchange(o.value_, T{});
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  explicit operator bool() const { return Release::holds(value_); }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }
  // For the fields a library lets its caller set on a live value (a stream's
  // looping flag); the value itself is never replaced through this.
  T* operator->() { return &value_; }

  void reset() {
    if (Release::holds(value_)) Release{}(value_);
    value_ = T{};
  }

 private:
  T value_{};
};

}  // namespace owned
