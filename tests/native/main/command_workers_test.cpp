// Commands that wait for the user (a file dialog left open, a drag being
// read) or run a long import after it hold no task worker: with as many of
// them waiting as there are workers, every other command is still served.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "commands/imports/import_commands.h"
#include "commands/links/link_commands.h"
#include "commands/saves/export.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "platform/dialogs.h"
#include "platform/drag_pasteboard.h"
#include "support/held_workers.h"
#include "support/main_loop.h"
#include "support/temp_library.h"

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;

// Every dialog stays open until the gate opens, then is cancelled.
class OpenDialogs : public platform::Dialogs {
 public:
  explicit OpenDialogs(Gate& gate) : m_gate(gate) {}
  Result<std::optional<fs::path>> choose_folder(const std::string&) override {
    m_gate.wait();
    return std::optional<fs::path>{};
  }
  Result<std::optional<fs::path>> save_file(const std::string&, const std::string&,
                                            const platform::FileFilter&) override {
    m_gate.wait();
    return std::optional<fs::path>{};
  }
  Result<std::vector<std::string>> open_files(const std::string&, const platform::FileFilter&) override {
    m_gate.wait();
    return std::vector<std::string>{};
  }

 private:
  Gate& m_gate;
};

// A drag whose contents come only when the test lets them (main thread).
class SlowDrag : public platform::DragPasteboard {
 public:
  void read(Reply reply) override { replies.push_back(std::move(reply)); }
  std::vector<Reply> replies;
};

TEST(CommandWorkers, DialogsLeftOpenAndDragImportsLeaveTheTaskWorkersFree) {
  struct Case {
    const char* cmd;
    Json args;
    bool drag;
  };
  const Case cases[] = {
      {"pick_and_import", Json::object(), false},
      {"export_items", {{"ids", {"a"}}}, false},
      {"save_text_file", {{"name", "page.html"}, {"contents", "<p>"}}, false},
      {"import_drag_image", Json::object(), true},
  };
  g_main_context_acquire(g_main_context_default());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    TempLibrary lib;
    Runtime runtime;
    Gate gate;
    OpenDialogs dialogs(gate);
    SlowDrag drag;
    lib.services.runtime = &runtime;
    lib.services.dialogs = &dialogs;
    lib.services.drag = &drag;
    CommandTable table;
    register_import_commands(table);
    register_export_commands(table);
    register_link_commands(table);

    const int waiting = runtime.worker_count();
    std::vector<std::future<Answer>> answers;
    for (int i = 0; i < waiting; ++i) {
      auto done = std::make_shared<std::promise<Answer>>();
      answers.push_back(done->get_future());
      ASSERT_TRUE(invoke_handler(table, lib.services, Call{c.cmd, c.args},
                                 [done](Answer a) { done->set_value(std::move(a)); }));
    }
    if (c.drag) {
      ASSERT_TRUE(run_main_until([&] { return drag.replies.size() == std::size_t(waiting); }));
    } else {
      ASSERT_TRUE(gate.held(waiting));
    }

    EXPECT_TRUE(a_task_worker_is_free(runtime, [](std::future<void>& started) {
      return run_main_until([&] { return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }));

    // Let them all end: the dialogs cancelled, the drags with nothing to add.
    gate.open();
    for (auto& reply : drag.replies) reply(DragContents{});
    for (auto& answer : answers) {
      ASSERT_TRUE(run_main_until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
      Answer a = answer.get();
      if (c.drag) EXPECT_FALSE(a.ok());
      else EXPECT_TRUE(a.ok()) << a.error().text;
    }
  }
  g_main_context_release(g_main_context_default());
}

}  // namespace
}  // namespace zelvo::testing
