#include "platform/linux/bridge.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "core/json_text.h"
#include "core/runtime.h"

namespace zelvo::platform {
namespace {

constexpr std::size_t PARSE_INLINE_MAX = 256 * 1024;          // larger calls are parsed off the main thread
constexpr std::size_t JSON_CALL_MAX = 256 * 1024 * 1024;      // the largest JSON call accepted
constexpr int NESTING_MAX = 512;
constexpr const char* PAGE_ORIGIN = "zelvo://localhost";

// Answers exactly once. A resolver that is dropped without being called (a
// handler that lost it) still answers, so the page never waits forever. The
// answer's callback goes to the main thread with the only reference to what it
// holds (a WebKit request, the reply), so that is released there too: this
// object itself dies on whichever thread drops the resolver last.
class OnceAnswer {
 public:
  explicit OnceAnswer(Bridge::Done done) : m_done(std::move(done)) {}
  ~OnceAnswer() {
    if (!m_answered.exchange(true))
      deliver(std::move(m_done), encode_answer(err("the command ended without answering")));
  }
  void answer(const Answer& a) {
    if (!m_answered.exchange(true)) deliver(std::move(m_done), encode_answer(a));
  }
  // An answer already handed over another way (EarlyRuns::answered).
  void answer_kept() {
    if (!m_answered.exchange(true)) deliver(std::move(m_done), std::string());
  }

 private:
  static void deliver(Bridge::Done done, std::string text) {
    Runtime::post_main([done = std::move(done), text = std::move(text)]() mutable { done(std::move(text)); });
  }
  Bridge::Done m_done;
  std::atomic<bool> m_answered{false};
};

// Deep nesting would exhaust a thread's stack in the recursive JSON code after
// the parser; calls nested this deeply are refused before parsing.
bool nesting_within_limit(const std::string& text) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > NESTING_MAX) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Notes, while the call is read, each argument whose object value gives a key
// twice: {"args": {"patch": {"title": 1, "title": 2}}} notes ("patch", "title").
class RepeatWatch {
 public:
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    if (event == E::object_start || event == E::array_start) {
      m_levels.push_back({event == E::object_start, {}, {}});
    } else if (event == E::object_end || event == E::array_end) {
      if (!m_levels.empty()) m_levels.pop_back();
    } else if (event == E::key && !m_levels.empty()) {
      Level& level = m_levels.back();
      level.key = parsed.get<std::string>();
      if (!level.keys.insert(level.key).second && in_an_argument()) note(m_levels[1].key, level.key);
    }
    return true;
  }
  std::vector<std::pair<std::string, std::string>> take() { return std::move(m_repeated); }

 private:
  struct Level {
    bool object;
    std::set<std::string> keys;
    std::string key;  // the key being read
  };
  // The object being read is the value of one of the call's arguments.
  bool in_an_argument() const {
    return m_levels.size() == 3 && m_levels[0].object && m_levels[0].key == "args" && m_levels[1].object &&
           m_levels[2].object;
  }
  void note(const std::string& arg, const std::string& field) {
    for (const auto& seen : m_repeated)
      if (seen.first == arg) return;
    m_repeated.emplace_back(arg, field);
  }
  std::vector<Level> m_levels;
  std::vector<std::pair<std::string, std::string>> m_repeated;
};

Result<Call> parse_call(const std::string& text) {
  if (!nesting_within_limit(text)) return err("malformed call: the arguments are nested too deeply");
  RepeatWatch watch;
  Json message = Json::parse(text, std::ref(watch), false);
  if (message.is_discarded() || !message.is_object()) return err("malformed call: not a JSON object");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return err("malformed call: no command name");
  Call call;
  call.cmd = cmd->get<std::string>();
  auto args = message.find("args");
  call.args = args == message.end() ? Json::object() : std::move(*args);
  call.repeated_fields = watch.take();
  return call;
}

}  // namespace

std::string encode_answer(const Answer& answer) {
  if (!answer) return "e" + answer.error().text;
  // Written straight after the "o": a large answer is not copied once more.
  if (is_written_json(answer.value())) {
    std::string_view written = written_json_text(answer.value());
    std::string text;
    text.reserve(written.size() + 1);
    text += 'o';
    text += written;
    return text;
  }
  std::string text = "o";
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(text), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(answer.value(), false, false, 0);
  return text;
}

bool is_own_page(const char* uri) {
  if (!uri) return false;
  std::size_t n = std::strlen(PAGE_ORIGIN);
  return std::strncmp(uri, PAGE_ORIGIN, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

Bridge::Bridge(InvokeHandler invoke, Services& services) : m_invoke(std::move(invoke)), m_services(services) {}

void Bridge::attach(WebKitUserContentManager* manager, WebKitWebView* view) {
  m_view = view;
  g_signal_connect(manager, "script-message-with-reply-received::__zelvo_invoke", G_CALLBACK(on_message), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "__zelvo_invoke", nullptr);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  // The reply must be made in the message's own context, or WebKit crashes.
  JSCContext* context = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  auto respond = [context, reply](std::string text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    JSCValue* answer = jsc_value_new_string_from_bytes(context, bytes);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    g_bytes_unref(bytes);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
  // Runs sent from the command's thread are run in the page in the order sent.
  // Runs go only to the page that made the call: one loaded meanwhile would
  // keep them with no reply ever naming them.
  const std::uint64_t page = self->m_page_loads;
  auto runs = std::make_shared<EarlyRuns>(
      std::to_string(++self->m_pushed),
      [self, page](PushRun run) {
        Runtime::post_main([self, page, run = std::move(run)] {
          if (self->m_page_loads == page) self->push_run(run, nullptr, nullptr);
        });
      },
      PUSH_RUN_MIN, PUSH_FIRST_RUN_MIN);
  Done done = [self, respond, runs, page](std::string text) {
    if (runs->started() && self->m_page_loads == page) return self->finish_runs(std::move(text), runs, respond);
    // The page that asked is gone: its reply is never read, so it is kept short.
    if (runs->started()) return respond(encode_answer(err("the page that made the call has gone")));
    // WebKit carries a long string in a reply slowly (it grows faster than the
    // text), so a large answer takes another way.
    if (is_large_answer(text)) return self->send_large(std::move(text), respond);
    respond(std::move(text));
  };
  if (!is_own_page(webkit_web_view_get_uri(self->m_view))) {
    done(encode_answer(err("calls are accepted only from zelvo's own page")));
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    done(encode_answer(err("malformed call: not a JSON text")));
    return TRUE;
  }
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const char* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text = size > JSON_CALL_MAX ? std::string() : std::string(chars ? chars : "", size);
  g_bytes_unref(bytes);
  if (size > JSON_CALL_MAX) {
    done(encode_answer(err("the call is too large")));
    return TRUE;
  }
  self->call_json(std::move(text), std::move(done), std::move(runs));
  return TRUE;
}

bool Bridge::push_run(const PushRun& run, GAsyncReadyCallback done, gpointer data) {
  if (!m_view || !is_own_page(webkit_web_view_get_uri(m_view))) return false;
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "key", g_variant_new_string(run.key.c_str()));
  g_variant_builder_add(&args, "{sv}", "text", g_variant_new_string(run.text.c_str()));
  g_variant_builder_add(&args, "{sv}", "index", g_variant_new_double(double(run.index)));
  g_variant_builder_add(&args, "{sv}", "count", g_variant_new_double(double(run.count)));
  webkit_web_view_call_async_javascript_function(m_view, PUSH_RUN_BODY, -1, g_variant_builder_end(&args), nullptr,
                                                 nullptr, nullptr, done, data);
  return true;
}

bool Bridge::evaluate(const std::string& script) {
  if (!m_view || !is_own_page(webkit_web_view_get_uri(m_view))) return false;
  webkit_web_view_evaluate_javascript(m_view, script.data(), gssize(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return true;
}

void Bridge::finish_runs(std::string encoded, std::shared_ptr<EarlyRuns> runs,
                         std::function<void(std::string)> reply) {
  std::optional<PushRun> last;
  if (runs->has_answer()) last = runs->answered_last();
  else if (!encoded.empty() && encoded[0] == 'o') last = runs->last_run(std::string_view(encoded).substr(1));
  if (!last || !m_view || !is_own_page(webkit_web_view_get_uri(m_view))) {
    evaluate(runs->drop_script());
    if (runs->has_answer()) encoded = runs->encoded_answer();
    if (is_large_answer(encoded)) return send_large(std::move(encoded), std::move(reply));
    return reply(std::move(encoded));
  }
  auto* pending = new Last{this, runs->key(), std::move(encoded), true, std::move(reply), runs};
  push_run(*last, on_last_run, pending);
}

void Bridge::on_last_run(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  last_ran(value, error, data);
}

void Bridge::on_last_script(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  last_ran(value, error, data);
}

void Bridge::last_ran(JSCValue* value, GError* error, gpointer data) {
  std::unique_ptr<Last> last(static_cast<Last*>(data));
  if (value) {
    g_object_unref(value);
    return last->reply("p" + last->key);
  }
  g_clear_error(&error);
  if (last->runs && last->runs->has_answer()) last->text = last->runs->encoded_answer();
  std::string encoded = last->tagged ? std::move(last->text) : "o" + std::move(last->text);
  last->reply("t" + last->self->m_answers.put(std::move(encoded)));
}

void Bridge::push_last(const std::string& script, std::string key, std::string text, bool tagged,
                       std::function<void(std::string)> reply) {
  auto* last = new Last{this, std::move(key), std::move(text), tagged, std::move(reply)};
  webkit_web_view_evaluate_javascript(m_view, script.data(), gssize(script.size()), nullptr, nullptr, nullptr,
                                      on_last_script, last);
}

void Bridge::send_large(std::string encoded, std::function<void(std::string)> reply) {
  std::optional<std::string> value;
  if (m_view && is_own_page(webkit_web_view_get_uri(m_view))) value = push_value(encoded);
  if (!value) return reply("t" + m_answers.put(std::move(encoded)));
  std::string().swap(encoded);
  const std::string key = std::to_string(++m_pushed);
  // Scripts run in the order they are sent; the reply goes only once the last
  // has run, so the page holds the value before the reply that names it.
  for (const PushPiece& piece : push_pieces(*value)) {
    std::string script = push_script(key, *value, piece);
    if (piece.last()) return push_last(script, key, std::move(*value), false, std::move(reply));
    evaluate(script);
  }
}

void Bridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A page that loads again can no longer ask for the answers kept for the last one.
  if (event != WEBKIT_LOAD_STARTED) return;
  auto* self = static_cast<Bridge*>(data);
  self->m_answers.clear();
  ++self->m_page_loads;
}

std::shared_ptr<const void> Bridge::hold_call() {
  class Hold {
   public:
    explicit Hold(std::shared_ptr<Calls> calls) : m_calls(std::move(calls)) { ++m_calls->running; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      Runtime::post_main([calls = std::move(m_calls)] {
        if (--calls->running > 0) return;
        for (auto& then : std::exchange(calls->waiting, {})) then();
      });
    }

   private:
    std::shared_ptr<Calls> m_calls;
  };
  return std::make_shared<const Hold>(m_calls);
}

void Bridge::when_calls_end(std::function<void()> then) {
  if (m_calls->running == 0) return then();
  m_calls->waiting.push_back(std::move(then));
}

void Bridge::call_json(std::string text, Done done, std::shared_ptr<EarlyRuns> runs) {
  done = [hold = hold_call(), done = std::move(done)](std::string answer) { done(std::move(answer)); };
  std::uint64_t seq = next_seq();
  auto start = [this, seq, done, runs](Result<Call> parsed) {
    if (!parsed) return done(encode_answer(parsed.take_error()));
    Call call = std::move(parsed).value();
    call.seq = seq;
    dispatch(std::move(call), done, runs);
  };
  if (text.size() <= PARSE_INLINE_MAX) return start(parse_call(text));
  // A big call is parsed on the blocking pool so the window keeps painting.
  m_services.runtime->spawn_blocking([text = std::move(text), start]() mutable {
    auto parsed = std::make_shared<Result<Call>>(parse_call(text));
    Runtime::post_main([parsed, start] { start(std::move(*parsed)); });
  });
}

void Bridge::call_raw(std::string cmd, std::string body, std::vector<std::pair<std::string, std::string>> headers,
                      std::uint64_t seq, Done done) {
  done = [hold = hold_call(), done = std::move(done)](std::string answer) { done(std::move(answer)); };
  Call call;
  call.cmd = std::move(cmd);
  call.args = Json();
  call.raw = true;
  call.body = std::move(body);
  call.headers = std::move(headers);
  call.seq = seq;
  dispatch(std::move(call), std::move(done));
}

void Bridge::dispatch(Call call, Done done, std::shared_ptr<EarlyRuns> runs) {
  std::string name = call.cmd;
  call.takes_written = true;  // encode_answer writes such a value's text as it is
  if (runs) call.written_so_far = [runs](std::string_view written) { runs->written(written); };
  auto once = std::make_shared<OnceAnswer>(std::move(done));
  bool known = m_invoke(m_services, std::move(call), [once, runs](Answer a) {
    if (runs && runs->started() && a && is_written_json(*a)) {
      // Most of it is in the page already: the text is kept, not copied (a
      // fresh copy of tens of megabytes costs more than a run).
      auto kept = std::make_shared<const Json>(std::move(*a));
      runs->answered(written_json_text(*kept), kept);
      return once->answer_kept();
    }
    once->answer(a);
  });
  if (!known) once->answer(err(command_not_found_text(name)));
}

}  // namespace zelvo::platform
