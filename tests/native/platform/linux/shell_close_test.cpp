// Closing the window while a long command holds the library: the shell runs
// until the page's last saves and every command already sent have ended, so
// their work is stored before the process may end; a second close meanwhile
// changes nothing, and a second launch brings the window back with the close
// called off. A real window and page under an X display (run under xvfb-run).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "commands/saves/items.h"
#include "commands/saves/trash.h"
#include "core/command_table.h"
#include "platform/shell.h"
#include "support/temp_library.h"

namespace zelvo::platform {
namespace {

using testing::ItemRow;
using testing::TempLibrary;

constexpr int TRASHED = 300;

// The page sends Empty Trash, which waits for the library, and asks for the
// close; its flush then saves a note and says what that save answered. The
// page that hangs never finishes its flush. Once its first flush is over, a
// page whose program was launched again asks for a close of its own.
constexpr const char* PAGE = R"html(<!doctype html><html><body><script>
const call = (cmd, args) => window.__ZELVO__.invoke(cmd, args || {});
let flushes = 0;
window.__zelvoBeforeClose = HANGS ? () => new Promise(() => {}) : async () => {
  const answer = await call('update_item', { id: ID, patch: { note: 'Last words' } });
  await call('flushed', { answer });
  if (AGAIN && ++flushes === 1) setTimeout(() => call('after_flush'), 0);
};
call('empty_trash');
call('close_now');
</script></body></html>)html";

struct Case {
  const char* name;
  bool page_hangs;
  // The program is launched again once the window has left the screen.
  bool launch_again = false;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What one close came to.
struct Closed {
  // Noted the moment run() returned.
  bool trash_answered = false;
  bool note_answered = false;
  std::string flush_heard;         // the answer the page's flush got, as JSON text
  int flushes = 0;                 // flushes of the page that ended
  int shown_again = 0;             // times the window came back on the screen
  bool shown_after_flush = false;  // on the screen when the page's first flush was over
  // Read from the library afterwards.
  std::int64_t trashed_left = -1;
  std::string note;
};

std::string page_for(const Case& c, const std::string& id) {
  std::string page = PAGE;
  auto put = [&](std::string_view mark, const std::string& text) { page.replace(page.find(mark), mark.size(), text); };
  put("HANGS", c.page_hangs ? "true" : "false");
  put("AGAIN", c.launch_again ? "true" : "false");
  put("ID", "'" + id + "'");
  return page;
}

std::int64_t trashed_in(AppState& state) {
  auto db = lock_db(state);
  auto stmt = db->conn().prepare("SELECT COUNT(*) FROM items WHERE deleted_at IS NOT NULL");
  return stmt->step().ok() ? stmt->get_int(0) : -1;
}

std::string note_of(AppState& state, const std::string& id) {
  auto db = lock_db(state);
  auto stmt = db->conn().prepare("SELECT note FROM items WHERE id = ?1");
  stmt->bind(1, id);
  return stmt->step().ok() ? stmt->get_text(0) : "(no row)";
}

// Holds the library from a thread of its own until the window leaves the
// screen: the commands the page sent wait for it meanwhile.
class LibraryHold {
 public:
  explicit LibraryHold(AppState& state) {
    std::promise<void> held;
    m_thread = std::thread([&state, &held, gone = m_gone.get_future()] {
      auto db = lock_db(state);
      held.set_value();
      gone.wait();
    });
    held.get_future().wait();
  }
  ~LibraryHold() {
    let_go();
    m_thread.join();
  }
  void let_go() { std::call_once(m_once, [this] { m_gone.set_value(); }); }

 private:
  std::promise<void> m_gone;
  std::once_flag m_once;
  std::thread m_thread;
};

// The window the shell shows, and what the test does when it leaves the
// screen: lets the library go, closes it a second time, and, for a launch
// again, activates the program as a second launch does.
struct Watch {
  LibraryHold& hold;
  bool launch_again;
  Closed& closed;
  int hidden = 0;
};

GtkWindow* shell_window() {
  GList* windows = gtk_application_get_windows(GTK_APPLICATION(g_application_get_default()));
  return windows ? GTK_WINDOW(windows->data) : nullptr;
}

// Closed as its close button does.
void close_window(Watch& watch) {
  GtkWindow* window = shell_window();
  ASSERT_NE(window, nullptr);
  g_signal_connect(window, "map",
                   G_CALLBACK(+[](GtkWidget*, gpointer w) { ++static_cast<Watch*>(w)->closed.shown_again; }), &watch);
  g_signal_connect(window, "unmap", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                     auto& watch = *static_cast<Watch*>(data);
                     watch.hold.let_go();
                     gtk_window_close(GTK_WINDOW(w));
                     // The launch comes after that close has been seen to.
                     if (watch.launch_again && ++watch.hidden == 1)
                       g_idle_add(
                           +[](gpointer) -> gboolean {
                             g_application_activate(g_application_get_default());
                             return G_SOURCE_REMOVE;
                           },
                           nullptr);
                   }),
                   &watch);
  gtk_window_close(window);
}

Closed close_while_held(const Case& c) {
  ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  ShellBuilder builder(ShellOptions{.automation = false, .unique = false});
  TempLibrary lib;
  // The web view keeps its own data under the temporary folder.
  ::setenv("XDG_DATA_HOME", (lib.root() / "share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (lib.root() / "cache").c_str(), 1);
  for (int i = 0; i < TRASHED; ++i) lib.insert_item(ItemRow{.deleted_at = 1'700'000'000'000});
  const std::string kept = lib.insert_item();
  LibraryHold hold(*lib.state);

  Closed closed;
  Watch watch{hold, c.launch_again, closed};
  std::atomic<bool> trash_answered{false}, note_answered{false};
  CommandTable table;
  register_trash_commands(table);
  register_item_commands(table);
  table.add({"close_now", Runs::AtOnce, NeedsState::No, [&](CommandContext&) -> Answer {
               close_window(watch);
               return Json(nullptr);
             }});
  table.add({"flushed", Runs::AtOnce, NeedsState::No, [&](CommandContext& ctx) -> Answer {
               closed.flush_heard = ctx.call.args.value("answer", Json("missing")).dump();
               ++closed.flushes;
               return Json(nullptr);
             }});
  table.add({"after_flush", Runs::AtOnce, NeedsState::No, [&](CommandContext&) -> Answer {
               // The launch brought the window back and called the close off:
               // this close is a new one, and the page flushes again.
               closed.shown_after_flush = gtk_widget_get_visible(GTK_WIDGET(shell_window()));
               gtk_window_close(shell_window());
               return Json(nullptr);
             }});
  builder.setup([&]() -> Result<std::shared_ptr<AppState>> { return lib.state; });
  builder.invoke_handler([&](Services& services, Call call, Resolver resolve) {
    std::atomic<bool>* noted = call.cmd == "empty_trash" ? &trash_answered
                               : call.cmd == "update_item" ? &note_answered
                                                           : nullptr;
    return invoke_handler(table, services, std::move(call), [noted, resolve](Answer a) {
      if (noted) *noted = true;
      resolve(std::move(a));
    });
  });
  const std::string page = page_for(c, kept);
  ShellConfig config{{"zelvo", "1.0.0", "org.zelvo.ShellCloseTest", ""},
                     {.label = "main", .page = "index.html", .title = "zelvo", .width = 480, .height = 320},
                     {},
                     [page](std::string_view path) -> Result<std::optional<PageFile>> {
                       if (path != "/" && path != "/index.html") return std::optional<PageFile>{};
                       return std::optional<PageFile>{PageFile{"text/html", page}};
                     }};
  auto shell = builder.build(std::move(config));
  if (!shell) throw std::runtime_error(shell.error().text);
  (*shell)->run();

  closed.trash_answered = trash_answered;
  closed.note_answered = note_answered;
  hold.let_go();
  closed.trashed_left = trashed_in(*lib.state);
  closed.note = note_of(*lib.state, kept);
  return closed;
}

class ShellClose : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

TEST_P(ShellClose, RunsUntilTheCommandsAlreadySentHaveEnded) {
  const Case& c = GetParam();
  Closed closed = close_while_held(c);
  // Empty Trash had started before the close: it ended before run() did.
  EXPECT_TRUE(closed.trash_answered);
  EXPECT_EQ(closed.trashed_left, 0);
  EXPECT_EQ(closed.shown_again, c.launch_again ? 1 : 0);
  EXPECT_EQ(closed.shown_after_flush, c.launch_again);
  if (c.page_hangs) {
    // A page that never answers still lets the window go; it sent nothing.
    EXPECT_FALSE(closed.note_answered);
    EXPECT_EQ(closed.note, "");
    EXPECT_EQ(closed.flush_heard, "");
    EXPECT_EQ(closed.flushes, 0);
  } else {
    // The note the flush sent once the window was off the screen was stored,
    // and the page heard its answer.
    EXPECT_TRUE(closed.note_answered);
    EXPECT_EQ(closed.note, "Last words");
    EXPECT_EQ(closed.flush_heard, "null");
    EXPECT_EQ(closed.flushes, c.launch_again ? 2 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ShellClose,
                         ::testing::Values(Case{"FlushingPage", false}, Case{"HangingPage", true},
                                           Case{"LaunchedAgainWhileWaiting", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo::platform
