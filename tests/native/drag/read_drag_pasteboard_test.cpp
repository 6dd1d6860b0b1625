#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <future>

#include "drag/read_drag_pasteboard.h"
#include "platform/drag_pasteboard.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Answers from a main loop of its own: records which thread read it.
class FakePasteboard : public platform::DragPasteboard {
 public:
  enum class Mode { Answer, AnswerLater, Drop };
  explicit FakePasteboard(Mode mode) : m_mode(mode) {}
  void read(Reply reply) override {
    read_on_main = g_main_context_is_owner(g_main_context_default());
    DragContents c;
    c.text = "dragged";
    if (m_mode == Mode::Answer) reply(std::move(c));
    if (m_mode == Mode::AnswerLater) {
      // As the window layer does while a drag's data is still on its way.
      auto* held = new std::pair<Reply, DragContents>(std::move(reply), std::move(c));
      g_timeout_add(30, [](gpointer p) -> gboolean {
        auto* h = static_cast<std::pair<Reply, DragContents>*>(p);
        h->first(std::move(h->second));
        delete h;
        return G_SOURCE_REMOVE;
      }, held);
    }
  }
  bool read_on_main = false;

 private:
  Mode m_mode;
};

// Runs read_drag_pasteboard on another thread while this one owns and runs
// the default main context, as the window's main thread does.
Result<DragContents> read_with_main_loop(Services& services) {
  g_main_context_acquire(g_main_context_default());
  auto answer = std::async(std::launch::async, [&] { return read_drag_pasteboard(services); });
  while (answer.wait_for(0ms) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
  g_main_context_release(g_main_context_default());
  return answer.get();
}

TEST(ReadDragPasteboard, TheMainThreadReadsAndTheWorkerGetsTheAnswer) {
  for (auto mode : {FakePasteboard::Mode::Answer, FakePasteboard::Mode::AnswerLater}) {
    FakePasteboard pasteboard(mode);
    Services services;
    services.drag = &pasteboard;
    auto got = read_with_main_loop(services);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got->text, "dragged");
    EXPECT_TRUE(pasteboard.read_on_main);
  }
}

TEST(ReadDragPasteboard, AReadThatNeverAnswersClosesTheChannel) {
  FakePasteboard dropping(FakePasteboard::Mode::Drop);
  Services services;
  services.drag = &dropping;
  auto got = read_with_main_loop(services);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, "receiving on a closed channel");

  Services without;
  auto none = read_with_main_loop(without);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text, "receiving on a closed channel");
}

}  // namespace
}  // namespace zelvo
