// The one error type of every fallible operation, and the Result that carries it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// An error is its text, displayed unchanged with no prefix. The two makers
// say where the text comes from: Error::lua takes the interpreter layer's text
// exactly as the user sees it ("syntax error: ...", "runtime error: ...",
// "bad argument #1 to ..." and so on); Error::message a text written at the
// place of failure.
class Error {
 public:
  static Error lua(std::string text) { return Error(std::move(text)); }
  static Error message(std::string text) { return Error(std::move(text)); }

  const std::string& display() const { return text_; }

 private:
  explicit Error(std::string text) : text_(std::move(text)) {}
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
