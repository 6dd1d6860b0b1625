/*
 * Wires a temporary library to fake services and the saves command table, then runs commands the
 * ways the app does. SetUp points the library's services at the fixture's own fakes and runtime
 * and registers the commands. `call` goes through invoke_handler and blocks on a promise until the
 * callback answers. `run_here` calls the handler directly on this thread. `ok`, `failure` and
 * `written_text` wrap `call` with the expectation each test needs. The builder methods write rows
 * with raw SQL while holding the database lock.
 */
#pragma once
// A real library (temporary folder, real setup step) with the saves commands
// registered, a builder for saves, tags and collections, and fakes standing in
// for the dialogs, the clipboard and the desktop opener.
#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "commands/saves/items.h"
#include "commands/saves/register.h"
#include "core/command_table.h"
#include "core/json_text.h"
#include "core/runtime.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/opener.h"
#include "support/temp_library.h"

namespace zelvo::testing {

// Answers dialogs with what the test queued (nullopt: the user cancelled).
class FakeDialogs : public platform::Dialogs {
 public:
  // Each dialog takes the front answer.
  std::deque<std::optional<std::filesystem::path>> answers;
  struct Shown {
    std::string kind, title, suggested;
    platform::FileFilter filter;
  };
  // Every dialog shown, in call order, tagged "folder", "save" or "open".
  std::vector<Shown> shown;

  Result<std::optional<std::filesystem::path>> choose_folder(const std::string& title) override {
    shown.push_back({"folder", title, "", {}});
    return next();
  }
  Result<std::optional<std::filesystem::path>> save_file(const std::string& title, const std::string& suggested,
                                                         const platform::FileFilter& filter) override {
    shown.push_back({"save", title, suggested, filter});
    return next();
  }
  Result<std::vector<std::string>> open_files(const std::string& title, const platform::FileFilter& filter) override {
    shown.push_back({"open", title, "", filter});
    auto a = next();
    if (!a->has_value()) return std::vector<std::string>{};
    return std::vector<std::string>{"file://" + (*a)->string()};
  }

 private:
  Result<std::optional<std::filesystem::path>> next() {
    // An empty queue acts as a cancel, so tests that queue nothing still get an answer.
    if (answers.empty()) return std::optional<std::filesystem::path>{};
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

class FakeClipboard : public platform::Clipboard {
 public:
  // `text` and `image` stand for one clipboard: each write clears the other field.
  std::optional<std::string> text;
  std::optional<platform::RgbaImage> image;
  // When set, writes return this error and leave the contents unchanged; reads ignore it.
  std::optional<ClipboardError> fail_with;

  platform::ClipboardResult<Unit> write_text(std::string_view t) override {
    if (fail_with) return *fail_with;
    image.reset();
    text = std::string(t);
    return Unit{};
  }
  platform::ClipboardResult<Unit> write_image(const platform::RgbaImage& i) override {
    if (fail_with) return *fail_with;
    text.reset();
    image = i;
    return Unit{};
  }
  platform::ClipboardResult<std::string> read_text() override {
    // With no text written, reading reports the content as not available.
    if (!text) return ClipboardError{ClipboardErrorKind::ContentNotAvailable, {}};
    return *text;
  }
  platform::ClipboardResult<std::vector<std::filesystem::path>> read_file_uris() override {
    return std::vector<std::filesystem::path>{};
  }
  // The saves commands only put pictures on the clipboard; they never read one.
  platform::ClipboardResult<platform::ClipboardImageData> read_image_data() override {
    return ClipboardError{ClipboardErrorKind::ContentNotAvailable, {}};
  }
};

class FakeOpener : public platform::Opener {
 public:
  std::vector<std::string> calls;  // "path:<p>", "uri:<u>", "reveal:<p>"
  // Each opener method records its call with a prefix and always succeeds.
  Status open_path(const std::filesystem::path& p) override {
    calls.push_back("path:" + p.string());
    return ok_status();
  }
  Status open_uri(std::string_view u) override {
    calls.push_back("uri:" + std::string(u));
    return ok_status();
  }
  Status reveal(const std::filesystem::path& p) override {
    calls.push_back("reveal:" + p.string());
    return ok_status();
  }
};

class SavesTest : public ::testing::Test {
 protected:
  // The services hold pointers to members of this same fixture, so they stay valid for the whole
  // test.
  void SetUp() override {
    lib.services.runtime = &runtime;
    lib.services.dialogs = &dialogs;
    lib.services.clipboard = &clipboard;
    lib.services.opener = &opener;
    register_saves_commands(table);
  }

  // Runs one command the way the page's call would, and waits for its answer.
  // With `written`, the answer may come as JSON text, as the bridge takes it.
  Answer call(const std::string& cmd, Json args = Json::object(), bool written = false) {
    Call c{cmd, std::move(args)};
    c.takes_written = written;
    return call(std::move(c));
  }
  // The promise is shared because the callback may run on another thread and outlive this frame.
  Answer call(Call c) {
    const std::string cmd = c.cmd;
    auto done = std::make_shared<std::promise<Answer>>();
    auto answer = done->get_future();
    bool known = invoke_handler(table, lib.services, std::move(c), [done](Answer a) { done->set_value(std::move(a)); });
    // An unknown command never calls back, so returning here avoids waiting forever on the future.
    if (!known) return err("unknown command " + cmd);
    return answer.get();
  }
  // The JSON text that a command which must succeed writes for the bridge.
  std::string written_text(const std::string& cmd, Json args = Json::object()) {
    auto a = call(cmd, std::move(args), true);
    EXPECT_TRUE(a.ok()) << cmd << ": " << a.error().text;
    if (!a.ok()) return {};
    // A command asked for written text may still answer a JSON tree; that is recorded as a
    // failure.
    EXPECT_TRUE(is_written_json(*a)) << cmd << " answered a tree";
    return is_written_json(*a) ? std::string(written_json_text(*a)) : std::string();
  }
  // Runs one command's handler on this thread, as a forked child must
  // (in_child): "done", or the error text.
  std::string run_here(const std::string& cmd, Json args) {
    Call c{cmd, std::move(args)};
    // Runs without the callback or threads, so the command must be registered: the result of
    // `find` is dereferenced unchecked.
    CommandContext ctx{c, Args(c.cmd, c.args, false), lib.state, lib.services};
    Answer a = table.find(c.cmd)->handler(ctx);
    return a.ok() ? "done" : a.error().text;
  }
  // The answer of a command that must succeed.
  Json ok(const std::string& cmd, Json args = Json::object()) {
    auto a = call(cmd, std::move(args));
    EXPECT_TRUE(a.ok()) << cmd << ": " << a.error().text;
    // A failure is recorded and null returned, so the test goes on to its later checks.
    return a.ok() ? *a : Json();
  }
  std::string failure(const std::string& cmd, Json args = Json::object()) {
    auto a = call(cmd, std::move(args));
    EXPECT_FALSE(a.ok()) << cmd << " answered " << (a.ok() ? a->dump() : "");
    // An unexpected success gives an empty string, which later comparisons then fail on.
    return a.ok() ? std::string() : a.error().text;
  }

  // --- builder: rows written straight into the library's database ---
  std::string save(ItemRow row = {}) { return lib.insert_item(std::move(row)); }
  std::string save_titled(const std::string& title, std::int64_t created_at) {
    ItemRow r;
    r.title = title;
    r.created_at = created_at;
    return save(r);
  }
  void exec(const std::string& sql) {
    // The lock is held for the statement only. A failed ASSERT returns from this void helper, not
    // from the test.
    auto db = lock_db(*lib.state);
    ASSERT_TRUE(db.ok()) << db.error().text;
    auto r = db->conn().exec(sql.c_str());
    ASSERT_TRUE(r.ok()) << r.error().text;
  }
  std::int64_t scalar(const std::string& sql) {
    auto db = lock_db(*lib.state);
    auto st = db->conn().prepare(sql);
    EXPECT_TRUE(st.ok()) << st.error().text;
    auto row = st->step();
    EXPECT_TRUE(row.ok() && *row) << sql;
    // Reads column 0 of the first row as an integer.
    return st->get_int(0);
  }
  static std::string quoted(const std::string& s) {
    std::string out = "'";
    // Doubles single quotes for an SQL literal: `it's` becomes `'it''s'`.
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }
  std::int64_t tag(const std::string& item_id, const std::string& name) {
    // Adds the tag only if no tag has that name, so tagging twice with one name reuses one id.
    exec("INSERT INTO tags (name) SELECT " + quoted(name) + " WHERE NOT EXISTS (SELECT 1 FROM tags WHERE name = " +
         quoted(name) + ")");
    auto id = scalar("SELECT id FROM tags WHERE name = " + quoted(name));
    exec("INSERT OR IGNORE INTO item_tags (item_id, tag_id) VALUES (" + quoted(item_id) + ", " + std::to_string(id) +
         ")");
    return id;
  }
  std::int64_t collection(const std::string& name) {
    exec("INSERT INTO collections (name, created_at) VALUES (" + quoted(name) + ", 1)");
    // Takes the highest id as the new collection's id.
    return scalar("SELECT max(id) FROM collections");
  }
  void put_in(std::int64_t collection_id, const std::string& item_id) {
    exec("INSERT INTO collection_items (collection_id, item_id, added_at) VALUES (" + std::to_string(collection_id) +
         ", " + quoted(item_id) + ", 1)");
  }
  // Ids of a list_items answer, in order.
  static std::vector<std::string> ids_of(const Json& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i["id"].get<std::string>());
    return out;
  }
  std::vector<std::string> list(Json query) { return ids_of(ok("list_items", {{"query", std::move(query)}})); }

  // Declared first; SetUp then hands its services pointers to the members below.
  TempLibrary lib;
  Runtime runtime;
  CommandTable table;
  FakeDialogs dialogs;
  FakeClipboard clipboard;
  FakeOpener opener;
};

}  // namespace zelvo::testing
