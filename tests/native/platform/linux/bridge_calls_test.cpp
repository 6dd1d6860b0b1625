// The bridge between a call and its command: what the call's reader hands on,
// and on which thread what an answer's callback holds is let go.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/runtime.h"
#include "platform/linux/bridge.h"

namespace zelvo::platform {
namespace {

// Runs the default main context on this thread until `ready` says so.
template <class F>
void run_main_until(F ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready() && std::chrono::steady_clock::now() < give_up) g_main_context_iteration(nullptr, FALSE);
}

class BridgeCalls : public ::testing::Test {
 protected:
  void SetUp() override { g_main_context_acquire(g_main_context_default()); }
  void TearDown() override {
    run_main_until([] { return !g_main_context_pending(nullptr); });
    g_main_context_release(g_main_context_default());
  }
  Runtime runtime;
  Services services{.runtime = &runtime};
};

TEST_F(BridgeCalls, AnArgumentObjectGivingAKeyTwiceIsNotedWithThatKey) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> repeated;
  };
  const Case cases[] = {
      {R"({"cmd":"c","args":{"id":"a","patch":{"title":"x","note":"n","title":"y"}}})", {{"patch", "title"}}},
      {R"({"cmd":"c","args":{"query":{"view":"all","view":"trash","sort":"a","sort":"b"}}})", {{"query", "view"}}},
      {R"({"cmd":"c","args":{"patch":{"title":"x"},"query":{"view":"a","view":"b"}}})", {{"query", "view"}}},
      // Not the argument's own object: the call itself, the args, deeper objects, arrays.
      {R"({"cmd":"c","cmd":"c","args":{"id":"a","id":"b"}})", {}},
      {R"({"cmd":"c","args":{"patch":{"inner":{"k":1,"k":2}}}})", {}},
      {R"({"cmd":"c","args":{"updates":[{"id":1,"id":2}]}})", {}},
      {R"({"cmd":"c","args":{"patch":{"title":"x","note":"y"}}})", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> seen{{"not", "called"}};
    Bridge bridge(
        [&](Services&, Call call, Resolver resolve) {
          seen = call.repeated_fields;
          resolve(Json(nullptr));
          return true;
        },
        services);
    bool answered = false;
    bridge.call_json(c.text, [&](std::string) { answered = true; });
    run_main_until([&] { return answered; });
    EXPECT_EQ(seen, c.repeated) << c.text;
  }
}

// Holds nothing but notes on which thread it was let go.
struct ReleaseProbe {
  std::promise<bool> on_main;
  ~ReleaseProbe() { on_main.set_value(Runtime::on_main_thread()); }
};

TEST_F(BridgeCalls, WhatAnAnswersCallbackHoldsIsLetGoOnTheMainThread) {
  // The command answers on its own thread and keeps its resolver until the
  // main thread has delivered the answer: the order in which the last
  // reference used to stay behind on the command's thread.
  std::promise<void> delivered;
  std::thread command;
  Bridge bridge(
      [&](Services&, Call, Resolver resolve) {
        command = std::thread([resolve = std::move(resolve), &delivered]() mutable {
          resolve(Json(1));
          delivered.get_future().wait();
          resolve = nullptr;
        });
        return true;
      },
      services);
  auto probe = std::make_shared<ReleaseProbe>();
  auto released = probe->on_main.get_future();
  std::string answer;
  bridge.call_raw("c", "", {}, bridge.next_seq(), [probe = std::move(probe), &answer](std::string text) {
    answer = std::move(text);
  });
  run_main_until([&] { return !answer.empty(); });
  EXPECT_EQ(answer, "o1");
  delivered.set_value();
  command.join();
  run_main_until([&] { return released.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  ASSERT_EQ(released.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(released.get());
}

}  // namespace
}  // namespace zelvo::platform
