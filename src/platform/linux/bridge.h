#pragma once
// The page's calls into the command table: JSON calls arrive as script
// messages with a reply, raw calls as POSTs to our page scheme. Both are
// stamped in arrival order on the main thread, started through the invoke
// handler, and answered on the main thread whatever thread finishes them.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/answer_store.h"
#include "platform/linux/push_scripts.h"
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

class Bridge {
 public:
  // Delivered on the main thread, exactly once.
  using Done = std::function<void(std::string encoded_answer)>;

  Bridge(InvokeHandler invoke, Services& services);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Listens for JSON calls on the view's content manager (before the page loads).
  void attach(WebKitUserContentManager* manager, WebKitWebView* view);

  // A JSON call: the text {"cmd": name, "args": value}. With `runs`, a long
  // array answer may be pushed in runs while its command writes it.
  void call_json(std::string text, Done done, std::shared_ptr<EarlyRuns> runs = nullptr);
  // A raw call; headers with names lower case.
  void call_raw(std::string cmd, std::string body, std::vector<std::pair<std::string, std::string>> headers,
                std::uint64_t seq, Done done);
  // Stamps the next call in arrival order (main thread).
  std::uint64_t next_seq() { return ++m_seq; }
  // A large answer kept for the page, once (main thread): the encoded answer, "o" first.
  std::optional<std::string> take_answer(const std::string& token) { return m_answers.take(token); }

  // A page call counts as running from its arrival until its answer has been
  // handed over: while any copy of what this answers is held (main thread;
  // the copies may be let go on any thread). JSON and raw calls hold one.
  std::shared_ptr<const void> hold_call();
  bool calls_running() const { return m_calls->running > 0; }
  // Runs `then` on the main thread once no page call is running: at once
  // when none is.
  void when_calls_end(std::function<void()> then);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  // Answers a large value: pushed into the page when it can be, else kept
  // for the page to fetch; `reply` gets what the script-message reply says.
  void send_large(std::string encoded, std::function<void(std::string)> reply);
  // Answers a call whose runs were pushed early: the last run and then the
  // reply "p" and the key, or, when that cannot be, the runs dropped and the
  // answer sent as any other.
  // `encoded` is empty when the runs keep the answer (EarlyRuns::answered).
  void finish_runs(std::string encoded, std::shared_ptr<EarlyRuns> runs, std::function<void(std::string)> reply);
  // A push's last script or run, waiting to have run: the reply is then "p"
  // and the key, and if it cannot run the answer (`text`, "o" first when
  // `tagged`) is kept for the page to fetch instead.
  struct Last {
    Bridge* self;
    std::string key;
    std::string text;
    bool tagged;
    std::function<void(std::string)> reply;
    std::shared_ptr<EarlyRuns> runs;  // holds the answer instead of `text`, if it kept it
  };
  static void on_last_script(GObject* view, GAsyncResult* result, gpointer last);
  static void on_last_run(GObject* view, GAsyncResult* result, gpointer last);
  static void last_ran(JSCValue* value, GError* error, gpointer last);
  // Runs a push's last script (see Last).
  void push_last(const std::string& script, std::string key, std::string text, bool tagged,
                 std::function<void(std::string)> reply);
  // Runs a script in the page, if the view still shows our own page.
  bool evaluate(const std::string& script);
  // Hands a run to the page's receiver, if the view still shows our own page;
  // `done`, when set, is called once it has run (or failed).
  bool push_run(const PushRun& run, GAsyncReadyCallback done, gpointer data);
  void dispatch(Call call, Done done, std::shared_ptr<EarlyRuns> runs = nullptr);

  // The calls running, shared with their holds, which may outlive the bridge.
  struct Calls {
    std::size_t running = 0;
    std::vector<std::function<void()>> waiting;
  };

  InvokeHandler m_invoke;
  Services& m_services;
  std::shared_ptr<Calls> m_calls = std::make_shared<Calls>();
  WebKitWebView* m_view = nullptr;
  std::uint64_t m_seq = 0;
  std::uint64_t m_pushed = 0;
  std::uint64_t m_page_loads = 0;  // page loads started (main thread)
  AnswerStore m_answers;
};

// Whether a page address belongs to our own page's origin.
bool is_own_page(const char* uri);

}  // namespace zelvo::platform
