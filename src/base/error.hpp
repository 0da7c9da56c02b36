// The one error type of every fallible operation, and the Result that carries it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// Error::Lua holds the interpreter layer's text exactly as the user sees it
// ("syntax error: ...", "runtime error: ...", "bad argument #1 to ..." and so on);
// Error::Message holds a text written at the place of failure.
class Error {
 public:
  enum class Kind { Lua, Message };

  static Error lua(std::string text) { return Error(Kind::Lua, std::move(text)); }
  static Error message(std::string text) { return Error(Kind::Message, std::move(text)); }

  bool is_lua() const { return kind_ == Kind::Lua; }
  // Both variants display their text unchanged, with no prefix.
  const std::string& display() const { return text_; }

 private:
  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// A value or an Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success or an Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : e_(std::move(error)) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *e_; }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;
