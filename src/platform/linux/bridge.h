#pragma once
// The page's calls into the command table: JSON calls arrive as script
// messages with a reply, raw calls as POSTs to our page scheme. Both are
// stamped in arrival order on the main thread, started through the invoke
// handler, and answered on the main thread whatever thread finishes them.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/answer_store.h"
#include "platform/shell.h"

namespace zelvo::platform {

// What goes back to the page: "o" and the answer's JSON text, or "e" and the
// error text. The page script turns it into a resolved or rejected promise.
std::string encode_answer(const Answer& answer);

// Encoded values at least this long are not put in the script-message reply:
// they are pushed into the page (below), or, when they cannot be, the reply is
// "t" and a token, and the page fetches the value's JSON text (the encoded
// answer without its "o") from ANSWER_PATH followed by the token. Errors
// always come in the reply.
inline constexpr std::size_t LARGE_ANSWER_MIN = 64 * 1024;
inline constexpr const char* ANSWER_PATH = "/__zelvo__/answer/";
inline bool is_large_answer(const std::string& encoded) {
  return encoded.size() >= LARGE_ANSWER_MIN && encoded[0] == 'o';
}

// A large answer is first pushed into the page as scripts that hand its value
// to the page's receiver. WebKit parses a script of that shape with its JSON
// parser and carries it to the page far faster than a reply or a fetch. The
// reply is then "p" and the key.
//   PUSH_RECEIVER(["key", value])                   the whole value
//   PUSH_RECEIVER(["key", [elements], index, count])  run `index` of `count`
//                                                     of a large array's elements
// A large array goes in pieces of at least PUSH_PIECE_MIN bytes, so the page
// parses one piece while the next is on its way.
inline constexpr const char* PUSH_RECEIVER = "__zelvoAnswer";
inline constexpr std::size_t PUSH_PIECE_MIN = 4 * 1024 * 1024;

// The value of an encoded answer as it is pushed: its JSON text with every
// character outside ASCII written as a \u escape (WebKit then keeps the script
// in single bytes). Nothing when the answer must not travel as a script: an
// object key "__proto__" would set a prototype there instead of a member, so
// such an answer is fetched.
std::optional<std::string> push_value(const std::string& encoded);

// One script of a push: the whole value, or the elements from..to (the text
// between them, commas included) of an array.
struct PushPiece {
  std::size_t from = 0, to = 0;
  bool elements = false;
  std::size_t index = 0, count = 1;
  bool last() const { return index + 1 == count; }
};
// How a pushed value is cut: whole, or for an array longer than `piece_min`,
// into runs of whole elements of at least `piece_min` bytes each.
std::vector<PushPiece> push_pieces(std::string_view value, std::size_t piece_min = PUSH_PIECE_MIN);
std::string push_script(const std::string& key, std::string_view value, const PushPiece& piece);

class Bridge {
 public:
  // Delivered on the main thread, exactly once.
  using Done = std::function<void(std::string encoded_answer)>;

  Bridge(InvokeHandler invoke, Services& services);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Listens for JSON calls on the view's content manager (before the page loads).
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);

  // A JSON call: the text {"cmd": name, "args": value}.
  void call_json(std::string text, Done done);
  // A raw call; headers with names lower case.
  void call_raw(std::string cmd, std::string body, std::vector<std::pair<std::string, std::string>> headers,
                std::uint64_t seq, Done done);
  // Stamps the next call in arrival order (main thread).
  std::uint64_t next_seq() { return ++m_seq; }
  // A large answer kept for the page, once (main thread): the encoded answer, "o" first.
  std::optional<std::string> take_answer(const std::string& token) { return m_answers.take(token); }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  // Answers a large value: pushed into the page when it can be, else kept
  // for the page to fetch; `reply` gets what the script-message reply says.
  void send_large(std::string encoded, std::function<void(std::string)> reply);
  void dispatch(Call call, Done done);

  InvokeHandler m_invoke;
  Services& m_services;
  WebKitWebView* m_view = nullptr;
  std::uint64_t m_seq = 0;
  std::uint64_t m_pushed = 0;
  AnswerStore m_answers;
};

// Whether a page address belongs to our own page's origin.
bool is_own_page(const char* uri);

}  // namespace zelvo::platform
