#pragma once
// Errors are values: a command answers either its value or an error text.
#include <string>
#include <utility>
#include <variant>

namespace zelvo {

struct Error {
  std::string text;
};

inline Error err(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : m_v(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(m_v); }
  const T& value() const& { return std::get<0>(m_v); }
  T&& value() && { return std::get<0>(std::move(m_v)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(m_v); }
  Error take_error() { return std::get<1>(std::move(m_v)); }

 private:
  std::variant<T, Error> m_v;
};

// For operations that give no value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace zelvo

// Propagates the error of a Result-returning expression; evaluates to its value.
#define ZELVO_TRY(expr)                                      \
  ({                                                         \
    auto _zr = (expr);                                       \
    if (!_zr.ok()) return ::zelvo::Error{_zr.error().text};  \
    std::move(_zr).value();                                  \
  })
