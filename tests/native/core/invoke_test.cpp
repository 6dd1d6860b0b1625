/*
 * Drives invoke_handler against a small command table to check how unknown names, unmanaged state,
 * argument errors, thrown exceptions, immediate commands and raw-call headers are answered. Each
 * test relies on the commands registered in SetUp, sends a Call and waits for the single Answer
 * delivered through the reply callback.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "core/command_table.h"
#include "core/runtime.h"

namespace zelvo {
struct AppState {};  // the commands below only check that one is present

namespace {

// The promise is shared so the reply callback can outlive this frame; when invoke_handler returns
// false no reply is waited for, and a placeholder error is returned instead of blocking on
// f.get().
Answer wait_answer(const CommandTable& table, Services& services, Call call, bool* known = nullptr) {
  auto p = std::make_shared<std::promise<Answer>>();
  auto f = p->get_future();
  bool k = invoke_handler(table, services, std::move(call), [p](Answer a) { p->set_value(std::move(a)); });
  if (known) *known = k;
  if (!k) return err("unanswered");
  return f.get();
}

class InvokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Services only points at the slot and runtime owned by the fixture, so both must outlive
    // every call a test makes.
    services.state = &slot;
    services.runtime = &runtime;
    table.add({"echo_id", Runs::Task, NeedsState::No, [](CommandContext& c) -> Answer {
                 auto id = ZELVO_TRY(c.args.string("id"));
                 return Json(id);
               }});
    table.add({"counts", Runs::Task, NeedsState::Yes, [](CommandContext&) -> Answer { return Json::object(); }});
    table.add({"boom", Runs::TaskPool, NeedsState::No,
               [](CommandContext&) -> Answer { throw std::runtime_error("kaput"); }});
    table.add({"now", Runs::AtOnce, NeedsState::No, [](CommandContext&) -> Answer { return Json(nullptr); }});
  }
  StateSlot slot;
  Runtime runtime;
  Services services;
  CommandTable table;
};

TEST_F(InvokeTest, UnknownNamesAreNotHandledAndMatchExactly) {
  bool known = true;
  (void)wait_answer(table, services, Call{"Counts", Json::object()}, &known);
  EXPECT_FALSE(known);
  EXPECT_EQ(command_not_found_text("Counts"), "Command Counts not found");
}

TEST_F(InvokeTest, StateCommandsFailUntilTheStateIsManaged) {
  auto a = wait_answer(table, services, Call{"counts", Json::object()});
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text,
            "state not managed for field `state` on command `counts`. You must call `.manage()` before using this "
            "command");
  // Setting the slot after a failed call shows the state check happens on each call, not once at
  // registration.
  slot.set(std::make_shared<AppState>());
  EXPECT_TRUE(wait_answer(table, services, Call{"counts", Json::object()}).ok());
}

TEST_F(InvokeTest, ArgumentErrorsAndThrownFailuresAreAnswered) {
  auto missing = wait_answer(table, services, Call{"echo_id", Json::object()});
  ASSERT_FALSE(missing.ok());
  // The argument error wraps the inner message with the key and command names: invalid args
  // `<key>` for command `<cmd>`: <inner>.
  EXPECT_EQ(missing.error().text, "invalid args `id` for command `echo_id`: command echo_id missing required key id");

  auto ok = wait_answer(table, services, Call{"echo_id", Json{{"id", "x"}}});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, Json("x"));

  auto boom = wait_answer(table, services, Call{"boom", Json::object()});
  ASSERT_FALSE(boom.ok());
  // The exception thrown by a TaskPool command comes back as an error answer carrying its what()
  // text instead of escaping.
  EXPECT_NE(boom.error().text.find("kaput"), std::string::npos);
}

TEST_F(InvokeTest, AtOnceCommandsAnswerBeforeReturning) {
  bool answered = false;
  // No synchronisation guards answered, because an AtOnce command has already replied by the time
  // invoke_handler returns.
  EXPECT_TRUE(invoke_handler(table, services, Call{"now", Json::object()}, [&](Answer a) { answered = a.ok(); }));
  EXPECT_TRUE(answered);
}

TEST_F(InvokeTest, RawHeadersCountOnlyWhenVisibleAscii) {
  Call call{"import_bytes", nullptr, true};
  call.headers = {{"x-title", "Sunset\tnight"}, {"x-ext", "p\x01ng"}};
  CommandContext ctx{call, Args(call.cmd, call.args, true), nullptr, services};
  // A tab still counts, while the \x01 control byte makes the header read as absent, the same as a
  // header never sent.
  EXPECT_EQ(ctx.header("x-title"), "Sunset\tnight");
  EXPECT_EQ(ctx.header("x-ext"), std::nullopt);
  EXPECT_EQ(ctx.header("x-collection"), std::nullopt);
}

}  // namespace
}  // namespace zelvo
