#pragma once
// Bytes that several holders share without a copy each: one PNG rendering of
// a large scan handed to every request that waited for it, and on to the web
// view, costs its size once rather than once per request.
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace zelvo {

class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::string bytes) : m_bytes(std::make_shared<const std::string>(std::move(bytes))) {}
  SharedBytes(const char* text) : SharedBytes(std::string(text)) {}

  std::string_view view() const { return m_bytes ? std::string_view(*m_bytes) : std::string_view(); }
  operator std::string_view() const { return view(); }
  const char* data() const { return view().data(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  std::string_view substr(std::size_t pos, std::size_t count = std::string_view::npos) const {
    return view().substr(pos, count);
  }
  // For a holder that keeps the bytes alive on its own terms (a GBytes' free function).
  const std::shared_ptr<const std::string>& holder() const { return m_bytes; }

  friend bool operator==(const SharedBytes& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedBytes& b) { return out << b.view(); }

 private:
  std::shared_ptr<const std::string> m_bytes;
};

}  // namespace zelvo
