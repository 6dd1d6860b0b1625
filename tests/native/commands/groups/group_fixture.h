#pragma once
// A fresh library with the group commands, called through the command table
// as the page calls them, plus direct SQL for setting up and checking rows.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "commands/groups/register.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "support/temp_library.h"

namespace zelvo::testing {

// Dispatch numbers keep growing across every test of the process, as they do
// in the running program.
inline std::uint64_t next_seq() {
  static std::atomic<std::uint64_t> seq{1000};
  return ++seq;
}

class GroupTest : public ::testing::Test {
 protected:
  GroupTest() {
    register_groups_commands(table);
    lib.services.runtime = &runtime;
  }

  Answer call(const char* cmd, Json args = Json::object(), std::uint64_t seq = 0) {
    Call c{cmd, std::move(args)};
    c.seq = seq ? seq : next_seq();
    auto done = std::make_shared<std::promise<Answer>>();
    auto answer = done->get_future();
    bool known = invoke_handler(table, lib.services, std::move(c), [done](Answer a) { done->set_value(std::move(a)); });
    if (!known) return err(std::string("unknown command ") + cmd);
    return answer.get();
  }

  // The answer's value; fails the test on an error.
  Json ok(const char* cmd, Json args = Json::object(), std::uint64_t seq = 0) {
    auto a = call(cmd, std::move(args), seq);
    EXPECT_TRUE(a.ok()) << cmd << ": " << a.error().text;
    return a.ok() ? *a : Json();
  }

  std::string fails(const char* cmd, Json args = Json::object()) {
    auto a = call(cmd, std::move(args));
    EXPECT_FALSE(a.ok()) << cmd << " answered " << (a.ok() ? a->dump() : "");
    return a.ok() ? "" : a.error().text;
  }

  void exec(const std::string& sql) {
    auto db = lock_db(*lib.state);
    ASSERT_TRUE(db.ok());
    auto done = db->conn().exec(sql.c_str());
    ASSERT_TRUE(done.ok()) << done.error().text;
  }

  // The first column of the first row as an integer (or -1 when NULL / no row).
  std::int64_t scalar(const std::string& sql) {
    auto db = lock_db(*lib.state);
    if (!db) return -2;
    auto stmt = db->conn().prepare(sql);
    if (!stmt) return -2;
    auto row = stmt->step();
    if (!row || !*row || stmt->is_null(0)) return -1;
    return stmt->get_int(0);
  }

  std::string text(const std::string& sql) {
    auto db = lock_db(*lib.state);
    auto stmt = db->conn().prepare(sql);
    auto row = stmt->step();
    return row.ok() && *row ? stmt->get_text(0) : "<none>";
  }

  std::string item(std::int64_t width = 640, std::int64_t height = 480, std::string palette = "[]",
                   std::int64_t created_at = 1'700'000'000'000) {
    ItemRow row;
    row.width = width;
    row.height = height;
    row.palette = std::move(palette);
    row.created_at = created_at;
    return lib.insert_item(row);
  }

  Runtime runtime;
  TempLibrary lib;
  CommandTable table;
};

}  // namespace zelvo::testing
