// TIFF renderings through the picture server under many requests at once,
// with a stand-in renderer that notes each rendering and holds it until the
// test lets it finish.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/picture_renders.h"
#include "store/picture_server.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using testing::TempLibrary;

// Polls `done` until it holds, for a few seconds at most.
bool eventually(const std::function<bool()>& done) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

// Renders the bytes "<x>" as "png:<x>", each rendering held until permitted.
class HeldRenderer {
 public:
  Result<media::Bytes> operator()(std::span<const std::uint8_t> tiff) {
    std::unique_lock lock(m_mutex);
    std::string name(tiff.begin(), tiff.end());
    m_started.push_back(name);
    m_peak = std::max(m_peak, ++m_in_flight);
    m_permitted.wait(lock, [&] { return m_permits > 0; });
    --m_permits;
    --m_in_flight;
    std::string png = "png:" + name;
    return media::Bytes(png.begin(), png.end());
  }
  void permit(int n) {
    std::lock_guard lock(m_mutex);
    m_permits += n;
    m_permitted.notify_all();
  }
  std::vector<std::string> started() {
    std::lock_guard lock(m_mutex);
    return m_started;
  }
  int peak() {
    std::lock_guard lock(m_mutex);
    return m_peak;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_permitted;
  std::vector<std::string> m_started;
  int m_in_flight = 0;
  int m_peak = 0;
  int m_permits = 0;
};

class PictureRendersTest : public ::testing::Test {
 protected:
  void use(RenderLimits limits) {
    m_renders = std::make_unique<PictureRenders>(
        limits, [this](std::span<const std::uint8_t> tiff) { return renderer(tiff); }, [this] { return now; });
  }
  // A TIFF original whose bytes are its own name, so renderings tell which file they are of.
  void original(const std::string& name) { lib.write_original(name, name); }
  // Starts a request on a thread of its own, as the shell does.
  PictureResponse& ask(const std::string& rest) {
    PictureResponse& answer = answers.emplace_back();
    threads.emplace_back([this, rest, &answer] { answer = serve_media_file(lib.library_dir(), rest, *m_renders); });
    return answer;
  }
  PictureResponse get(const std::string& rest) {
    renderer.permit(1);
    return serve_media_file(lib.library_dir(), rest, *m_renders);
  }
  // The requests asked so far have each reached the renderer or a queue.
  bool arrived(std::size_t requests) {
    return eventually([&] { return renderer.started().size() + m_renders->waiting() >= requests; });
  }
  void finish_all() {
    renderer.permit(1000);
    for (auto& t : threads) t.join();
    threads.clear();
  }
  void TearDown() override { finish_all(); }
  PictureRenders& renders() { return *m_renders; }

  TempLibrary lib;
  HeldRenderer renderer;
  PictureRenders::Clock::time_point now{};
  std::deque<PictureResponse> answers;
  std::vector<std::thread> threads;

 private:
  std::unique_ptr<PictureRenders> m_renders;
};

TEST_F(PictureRendersTest, AtMostTwoRenderAtOnceAndTheNewestRequestWaitingGoesFirst) {
  use(RenderLimits{.slots = 2});
  for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif", "e.tif"}) original(name);
  lib.write_thumb("t.jpg", "thumb");

  std::size_t asked = 0;
  for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif", "e.tif"}) {
    ask(std::string("orig/") + name);
    ASSERT_TRUE(arrived(++asked)) << name;
  }
  // Plain files pass by while both slots are taken.
  PictureResponse thumb = serve_media_file(lib.library_dir(), "thumb/t.jpg", renders());
  EXPECT_EQ(thumb.status, 200);
  EXPECT_EQ(thumb.body, "thumb");

  // One rendering at a time is let finish: each freed slot goes to the newest waiting.
  for (std::size_t started = 3; started <= 5; ++started) {
    renderer.permit(1);
    ASSERT_TRUE(eventually([&] { return renderer.started().size() >= started; }));
  }
  finish_all();
  EXPECT_EQ(renderer.started(), (std::vector<std::string>{"a.tif", "b.tif", "e.tif", "d.tif", "c.tif"}));
  EXPECT_EQ(renderer.peak(), 2);
  const char* names[] = {"a.tif", "b.tif", "c.tif", "d.tif", "e.tif"};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].status, 200) << names[i];
    EXPECT_EQ(answers[i].content_type, "image/png") << names[i];
    EXPECT_EQ(answers[i].body, std::string("png:") + names[i]);
  }
}

TEST_F(PictureRendersTest, RequestsForOneFileShareOneRenderingUntilTheFileChangesOrItIsOld) {
  use(RenderLimits{.slots = 2, .kept_bytes = 1 << 20, .kept_for = 60s});
  original("x.tif");
  for (int i = 0; i < 8; ++i) ask("orig/x.tif");
  ASSERT_TRUE(arrived(8));
  finish_all();
  EXPECT_EQ(renderer.started().size(), 1u);
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "png:x.tif");
    // The very same bytes, not a copy for each request.
    EXPECT_EQ(answer.body.data(), answers.front().body.data());
  }

  struct Step {
    const char* what;
    std::function<void()> change;
    std::size_t renderings;  // in all, after the request that follows the change
  };
  const Step steps[] = {
      {"asked again soon", [] {}, 1},
      {"asked again just before a minute is over", [&] { now += 59s; }, 1},
      {"rewritten with other bytes", [&] { lib.write_original("x.tif", "x.tif, edited"); }, 2},
      {"asked again a minute later", [&] { now += 60s; }, 3},
      {"its time changed alone", [&] {
         auto path = lib.library_dir() / "originals" / "x.tif";
         std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - 10s);
       }, 4},
  };
  for (const Step& step : steps) {
    step.change();
    PictureResponse answer = get("orig/x.tif");
    EXPECT_EQ(answer.status, 200) << step.what;
    EXPECT_EQ(renderer.started().size(), step.renderings) << step.what;
  }
  EXPECT_EQ(renderer.started().back(), "x.tif, edited");
}

TEST_F(PictureRendersTest, RenderingsKeptAreBoundedByTheirTotalBytes) {
  // Each rendering here is 9 bytes ("png:p.tif").
  struct Case {
    std::size_t kept_bytes;
    std::size_t renderings;  // for p, q, then p again
  };
  for (const Case c : {Case{8, 3}, Case{9, 3}, Case{17, 3}, Case{18, 2}}) {
    SCOPED_TRACE(c.kept_bytes);
    use(RenderLimits{.slots = 2, .kept_bytes = c.kept_bytes, .kept_for = 60s});
    original("p.tif");
    original("q.tif");
    std::size_t before = renderer.started().size();
    for (const char* name : {"p.tif", "q.tif", "p.tif"}) EXPECT_EQ(get(std::string("orig/") + name).body, std::string("png:") + name);
    EXPECT_EQ(renderer.started().size() - before, c.renderings);
  }
}

}  // namespace
}  // namespace zelvo
