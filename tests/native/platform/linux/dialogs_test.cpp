// File dialogs under an X display (run under xvfb-run -a). A double click on
// Export, Add or a whiteboard's web page sends its call twice: the second
// must not stack a second dialog over the first, or the user chooses twice
// and the work is done twice.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "core/runtime.h"
#include "platform/dialogs.h"
#include "support/main_loop.h"

namespace zelvo::platform {
namespace {

using testing::run_main_until;
using Chosen = Result<std::optional<std::filesystem::path>>;

// The file dialogs shown now.
std::vector<GtkWidget*> shown_dialogs() {
  std::vector<GtkWidget*> out;
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      out.push_back(GTK_WIDGET(w->data));
  g_list_free(all);
  return out;
}

bool answered(const std::future<Chosen>& f) {
  return !f.valid() || f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void cancel_shown_dialogs() {
  for (GtkWidget* d : shown_dialogs()) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
}

// At the end, asks still waiting when a check failed are let go (their
// dialogs cancelled, so the futures' ends do not wait forever) and the main
// context this thread holds is released.
struct LetGo {
  std::vector<std::future<Chosen>*> asks;
  ~LetGo() {
    run_main_until([&] {
      cancel_shown_dialogs();
      for (auto* f : asks)
        if (!answered(*f)) return false;
      return true;
    });
    g_main_context_release(g_main_context_default());
  }
};

TEST(DialogsXvfb, ARepeatedAskWhileADialogIsOpenShowsNoSecondDialog) {
  // The chooser stores its last folder in the settings: kept in memory here.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X display";
  // This thread is the main thread: dialogs are shown here, never on the asking thread.
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  auto dialogs = make_dialogs();
  auto ask = [&] { return std::async(std::launch::async, [&] { return dialogs->choose_folder("Export to folder"); }); };

  std::future<Chosen> first, second, later;
  LetGo let_go{{&first, &second, &later}};
  first = ask();
  ASSERT_TRUE(run_main_until([] { return shown_dialogs().size() == 1; }));
  second = ask();
  // Either the repeat is answered, or its dialog comes up over the first.
  ASSERT_TRUE(run_main_until([&] { return answered(second) || shown_dialogs().size() > 1; }));
  ASSERT_EQ(shown_dialogs().size(), 1u) << "a second dialog over the first";
  ASSERT_TRUE(run_main_until([&] { return answered(second); }));
  const Chosen repeat = second.get();
  ASSERT_TRUE(repeat.ok()) << repeat.error().text;
  EXPECT_EQ(*repeat, std::nullopt) << "the repeat chose a folder of its own";
  EXPECT_FALSE(answered(first));

  // The user's own answer still reaches the first ask.
  cancel_shown_dialogs();
  ASSERT_TRUE(run_main_until([&] { return answered(first); }));
  EXPECT_TRUE(first.get().ok());

  // Once it is closed, the next ask shows its dialog again.
  ASSERT_TRUE(run_main_until([] { return shown_dialogs().empty(); }));
  later = ask();
  ASSERT_TRUE(run_main_until([&] { return shown_dialogs().size() == 1 || answered(later); }));
  EXPECT_FALSE(answered(later));
  cancel_shown_dialogs();
  ASSERT_TRUE(run_main_until([&] { return answered(later); }));
  EXPECT_TRUE(later.get().ok());
}

}  // namespace
}  // namespace zelvo::platform
