// Commands that exist only in zelvo-e2e, so the real-window tests can drive the
// bridge before the product's own commands exist.
#include <chrono>
#include <thread>

#include "core/command_table.h"
#include "core/events.h"
#include "core/json_text.h"

namespace zelvo {
namespace {

// Texts the large answers repeat: non-ASCII, escapes, and stored bytes that
// are not UTF-8 (the answer's JSON text repairs them).
const char* const ANSWER_TEXTS[] = {
    "", "plain words", "h\xC3\xA9llo \xE2\x9C\x93", "\xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80",
    "quote \" back \\ tab \t nl \n ctl \x01", "\xE2\x80\xA8 separator", "bad \xFF\xFE byte", "cut \xE2\x82",
};

// FNV-1a over bytes: the page hashes its JSON.stringify of the answer the same way.
std::uint32_t fnv1a(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

void register_e2e_commands(CommandTable& table) {
  // Answers its `text` argument.
  table.add({"e2e_echo", Runs::Task, NeedsState::No, [](CommandContext& c) -> Answer {
               auto text = ZELVO_TRY(c.args.string("text"));
               return Json(text);
             }});
  // Answers what arrived of a raw call: body length, a checksum and the headers.
  table.add({"e2e_raw_len", Runs::TaskPool, NeedsState::No, [](CommandContext& c) -> Answer {
               if (!c.call.raw) return err("expected a raw body");
               std::uint32_t sum = 0;
               for (unsigned char b : c.call.body) sum = sum * 31 + b;
               Json headers = Json::object();
               for (const auto& [name, value] : c.call.headers)
                 if (auto v = c.header(name)) headers[name] = *v;
               return Json{{"len", c.call.body.size()}, {"sum", sum}, {"headers", headers}};
             }});
  // Answers the length of a raw body, as cheaply as a command can.
  table.add({"e2e_raw_size", Runs::TaskPool, NeedsState::No,
             [](CommandContext& c) -> Answer { return Json(c.call.body.size()); }});
  // Emits `count` events named `event` with payload {i, note}, in order.
  table.add({"e2e_emit", Runs::Task, NeedsState::No, [](CommandContext& c) -> Answer {
               auto event = ZELVO_TRY(c.args.string("event"));
               auto count = ZELVO_TRY(c.args.integer("count"));
               auto note = ZELVO_TRY(c.args.opt_string("note"));
               for (std::int64_t i = 0; i < count; ++i)
                 c.services.events->emit(event, Json{{"i", i}, {"note", note ? Json(*note) : Json(nullptr)}});
               return Json(nullptr);
             }});
  // Answers `rows` rows {i, t} with t taken in turn from ANSWER_TEXTS (the
  // member named `key` instead of "t" when given), after `delay_ms`. With
  // `digest` true it answers instead the length, FNV-1a hash and dump time of
  // that answer's JSON text, so a test can check the bytes a big answer
  // arrives as. With `early` true the rows are written as text (after the
  // delay) and shown to the caller after each one (as list_items does), and
  // with `fail` the command answers that error once they are all written.
  table.add({"e2e_answer", Runs::Task, NeedsState::No, [](CommandContext& c) -> Answer {
               auto rows = ZELVO_TRY(c.args.integer("rows"));
               auto delay = ZELVO_TRY(c.args.opt_integer("delay_ms"));
               auto digest = ZELVO_TRY(c.args.opt_boolean("digest"));
               auto key = ZELVO_TRY(c.args.opt_string("key"));
               auto early = ZELVO_TRY(c.args.opt_boolean("early"));
               auto fail = ZELVO_TRY(c.args.opt_string("fail"));
               if (rows < 0 || rows > 10'000'000) return err("rows out of range");
               auto row = [&](std::int64_t i) {
                 return Json{{"i", i}, {key ? *key : "t", ANSWER_TEXTS[i % std::size(ANSWER_TEXTS)]}};
               };
               if (early && *early && c.call.takes_written) {
                 if (delay && *delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
                 JsonText text;
                 text.push_back('[');
                 for (std::int64_t i = 0; i < rows; ++i) {
                   if (i) text.push_back(',');
                   append_raw(text, row(i).dump(-1, ' ', false, Json::error_handler_t::replace));
                   if (c.call.written_so_far)
                     c.call.written_so_far(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
                 }
                 text.push_back(']');
                 if (fail) return err(*fail);
                 return written_json(std::move(text));
               }
               Json answer = Json::array();
               for (std::int64_t i = 0; i < rows; ++i) answer.push_back(row(i));
               if (fail) return err(*fail);
               if (delay && *delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
               if (!digest || !*digest) return answer;
               auto t0 = std::chrono::steady_clock::now();
               std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
               double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
               return Json{{"len", text.size()}, {"fnv", fnv1a(text)}, {"dump_ms", ms}};
             }});
  // Answers the order in which the call was stamped on arrival.
  table.add({"e2e_seq", Runs::AtOnce, NeedsState::No,
             [](CommandContext& c) -> Answer { return Json(c.call.seq); }});
}

}  // namespace zelvo
