// Commands that exist only in zelvo-e2e, so the real-window tests can drive the
// bridge before the product's own commands exist.
#include "core/command_table.h"
#include "core/events.h"

namespace zelvo {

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
  // Answers the order in which the call was stamped on arrival.
  table.add({"e2e_seq", Runs::AtOnce, NeedsState::No,
             [](CommandContext& c) -> Answer { return Json(c.call.seq); }});
}

}  // namespace zelvo
