#include "commands/saves/listing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/command_table.h"
#include "core/json_text.h"
#include "core/unicode.h"
#include "store/app_state.h"
#include "store/row_reader.h"

namespace zelvo {
namespace {

constexpr const char* NOT_TRASHED = "i.deleted_at IS NULL";
constexpr const char* TRASHED = "i.deleted_at IS NOT NULL";
constexpr const char* FAVORITES_CONDITION = "i.favorite = 1";
constexpr const char* UNTAGGED_CONDITION = "NOT EXISTS (SELECT 1 FROM item_tags it WHERE it.item_id = i.id)";
constexpr const char* UNSORTED_CONDITION =
    "NOT EXISTS (SELECT 1 FROM collection_items ci WHERE ci.item_id = i.id)";
constexpr const char* COLLECTION_CONDITION =
    "i.id IN (SELECT item_id FROM collection_items WHERE collection_id = ?)";
constexpr const char* TAG_CONDITION =
    "EXISTS (SELECT 1 FROM item_tags it JOIN tags t ON t.id = it.tag_id WHERE it.item_id = i.id AND t.name = ?)";
// Searches compare composed text (nfc, a function of every connection) with
// the typed word composed too: names made on some systems arrive decomposed.
// The extension is always ASCII.
constexpr const char* TAG_PREFIX_CONDITION =
    "EXISTS (SELECT 1 FROM item_tags it JOIN tags t ON t.id = it.tag_id WHERE it.item_id = i.id AND nfc(t.name) "
    "LIKE ? ESCAPE '\\')";
constexpr const char* WORD_CONDITION =
    "(nfc(i.title) LIKE ? ESCAPE '\\' OR nfc(i.note) LIKE ? ESCAPE '\\' OR nfc(i.source_url) LIKE ? ESCAPE '\\' "
    "OR i.ext LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 FROM item_tags it JOIN tags t ON t.id = it.tag_id WHERE "
    "it.item_id = i.id AND nfc(t.name) LIKE ? ESCAPE '\\'))";

constexpr float COLOR_SCORE_LIMIT = 90.0f;
constexpr std::size_t LISTING_RESERVE = std::size_t(64) << 20;

const char* order_by(const ListQuery& q) {
  if (q.view == "trash") return "i.deleted_at DESC";
  const std::string sort = q.sort.value_or("");
  if (sort == "oldest") return "i.created_at ASC";
  if (sort == "size") return "(i.width * i.height) DESC";
  if (sort == "viewed") return "i.view_count DESC, i.created_at DESC";
  if (sort == "title") return "i.title COLLATE NOCASE ASC, i.created_at DESC";
  if (sort == "title_desc") return "i.title COLLATE NOCASE DESC, i.created_at DESC";
  if (sort == "random") return "RANDOM()";
  return "i.created_at DESC";
}

// Reads one optional member of the query object.
template <class T>
Result<std::optional<T>> member(const Args& args, const char* key, const Json& obj, const char* field,
                                const char* expected) {
  auto it = obj.find(field);
  if (it == obj.end() || it->is_null()) return std::optional<T>{};
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string())
      return args.invalid(key, json_type_message(*it, expected) + " for field `" + field + "`");
    return std::optional<T>{it->template get<std::string>()};
  } else {
    auto n = json_to_i64(*it);
    if (!n) return args.invalid(key, n.error().text + " for field `" + field + "`");
    return std::optional<T>{*n};
  }
}

}  // namespace

Result<ListQuery> read_list_query(const Args& args, const char* key) {
  Json obj = ZELVO_TRY(args.value(key));
  if (!obj.is_object()) return args.invalid(key, json_type_message(obj, "struct ListQuery"));
  if (auto repeated = args.repeated_field(key)) return args.invalid(key, "duplicate field `" + *repeated + "`");
  ListQuery q;
  auto view = obj.find("view");
  if (view == obj.end()) return args.invalid(key, "missing field `view`");
  if (!view->is_string()) return args.invalid(key, json_type_message(*view, "a string") + " for field `view`");
  q.view = view->get<std::string>();
  q.tag = ZELVO_TRY(member<std::string>(args, key, obj, "tag", "a string"));
  q.collection_id = ZELVO_TRY(member<std::int64_t>(args, key, obj, "collectionId", "i64"));
  q.search = ZELVO_TRY(member<std::string>(args, key, obj, "search", "a string"));
  q.color = ZELVO_TRY(member<std::string>(args, key, obj, "color", "a string"));
  q.sort = ZELVO_TRY(member<std::string>(args, key, obj, "sort", "a string"));
  return q;
}

std::string escape_like(std::string_view word) {
  std::string out;
  out.reserve(word.size() + 4);
  for (char c : word) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "\\%";
    else if (c == '_') out += "\\_";
    else out += c;
  }
  return out;
}

ListStatement build_list_statement(const ListQuery& q) {
  ListStatement st;
  std::vector<std::string> conditions;
  if (q.view == "trash") {
    conditions.emplace_back(TRASHED);
  } else {
    conditions.emplace_back(NOT_TRASHED);
    if (q.view == "favorites") {
      conditions.emplace_back(FAVORITES_CONDITION);
    } else if (q.view == "untagged") {
      conditions.emplace_back(UNTAGGED_CONDITION);
    } else if (q.view == "unsorted") {
      conditions.emplace_back(UNSORTED_CONDITION);
    } else if (q.view == "collection") {
      conditions.emplace_back(COLLECTION_CONDITION);
      st.values.emplace_back(q.collection_id.value_or(-1));  // -1 matches no collection
    } else if (q.view == "tag") {
      conditions.emplace_back(TAG_CONDITION);
      st.values.emplace_back(q.tag.value_or(""));
    }
  }
  if (q.search) {
    const std::string search = unicode_nfc(*q.search);
    for (std::string_view word : split_words(search)) {
      if (word.front() == '#') {
        if (word.size() == 1) continue;
        conditions.emplace_back(TAG_PREFIX_CONDITION);
        st.values.emplace_back(escape_like(word.substr(1)) + "%");
      } else {
        conditions.emplace_back(WORD_CONDITION);
        std::string pattern = "%" + escape_like(word) + "%";
        for (int k = 0; k < 5; ++k) st.values.emplace_back(pattern);
      }
    }
  }
  st.sql = "SELECT ";
  st.sql += ITEM_COLUMNS;
  st.sql += " FROM items i WHERE ";
  for (std::size_t k = 0; k < conditions.size(); ++k) {
    if (k) st.sql += " AND ";
    st.sql += conditions[k];
  }
  st.sql += " ORDER BY ";
  st.sql += order_by(q);
  return st;
}

std::optional<std::uint32_t> parse_hex_color(std::string_view text) {
  std::string_view t = trim_white_space(text);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  if (t.size() != 6) return std::nullopt;
  std::size_t i = 0;
  if (t.front() == '+') i = 1;  // a sign, then five digits
  std::uint32_t n = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    std::uint32_t d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    n = n * 16 + d;
  }
  return n;
}

std::vector<std::pair<float, Item>> filter_by_color(std::vector<Item> items, std::uint32_t target) {
  const float r = static_cast<float>((target >> 16) & 0xFF);
  const float g = static_cast<float>((target >> 8) & 0xFF);
  const float b = static_cast<float>(target & 0xFF);
  std::vector<std::pair<float, Item>> kept;
  for (auto& item : items) {
    if (item.palette.empty()) continue;
    float best = FLT_MAX;
    for (std::size_t i = 0; i < item.palette.size(); ++i) {
      auto c = parse_hex_color(item.palette[i]);
      if (!c) continue;
      const float R = static_cast<float>((*c >> 16) & 0xFF);
      const float G = static_cast<float>((*c >> 8) & 0xFF);
      const float B = static_cast<float>(*c & 0xFF);
      const float rmean = (r + R) * 0.5f;
      const float dr = R - r;
      const float dg = G - g;
      const float db = B - b;
      const float distance = std::sqrt(dr * dr * (rmean + 512.0f) * (1.0f / 256.0f) + 4.0f * dg * dg +
                                       db * db * (767.0f - rmean) * (1.0f / 256.0f));
      const float score = distance / 3.0f + 4.0f * static_cast<float>(i);
      best = std::min(best, score);
    }
    if (best < COLOR_SCORE_LIMIT) kept.emplace_back(best, std::move(item));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return kept;
}

namespace {

// Prepares the listing statement with its values bound.
Result<db::Statement> prepare_listing(db::Connection& conn, const ListQuery& query) {
  ListStatement st = build_list_statement(query);
  auto stmt = ZELVO_TRY(conn.prepare(st.sql));
  for (std::size_t k = 0; k < st.values.size(); ++k) {
    const int index = static_cast<int>(k + 1);
    std::visit([&](const auto& v) { stmt.bind(index, v); }, st.values[k]);
  }
  return stmt;
}

}  // namespace

Result<std::vector<Item>> query_items(AppState& state, const ListQuery& query) {
  auto db = ZELVO_TRY(lock_db(state));
  auto stmt = ZELVO_TRY(prepare_listing(db.conn(), query));
  std::vector<Item> items;
  while (ZELVO_TRY(stmt.step())) items.push_back(ZELVO_TRY(map_item_row(stmt)));
  if (!query.color) return items;
  auto target = parse_hex_color(*query.color);
  if (!target) return items;
  auto scored = filter_by_color(std::move(items), *target);
  std::vector<Item> out;
  out.reserve(scored.size());
  for (auto& [score, item] : scored) out.push_back(std::move(item));
  return out;
}

namespace {

// Reserves room for a long text. Each fresh page of it costs a fault when
// first written, which here made a third of the writing (about 3 ms a
// megabyte); in pages of 2 MB, where the system allows them, it costs a
// fraction of that.
void reserve_text(JsonText& out, std::size_t size) {
  out.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(out.data());
  const std::uintptr_t from = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t to = (start + out.capacity()) & ~(HUGE_PAGE - 1);
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // only advice
#endif
}

// Batches of copied rows, from the thread that steps the listing statement to
// the one that writes the answer: SQLite's stepping and the reading and
// writing of the rows as JSON each take hundreds of milliseconds at 100,000
// saves, and so run side by side. Batches come out
// in the order they went in; emptied ones go back to be filled again.
class RowPipe {
 public:
  static constexpr std::size_t BATCH_BYTES = std::size_t(128) << 10;
  static constexpr std::size_t MAX_WAITING = 32;  // batches written but not read yet

  // Stepping side.
  RowCopies take_empty() {
    std::lock_guard lock(m_mutex);
    if (m_empty.empty()) return {};
    RowCopies batch = std::move(m_empty.back());
    m_empty.pop_back();
    return batch;
  }
  // False once the reader has stopped.
  bool push(RowCopies batch) {
    std::unique_lock lock(m_mutex);
    m_space.wait(lock, [&] { return m_stopped || m_full.size() < MAX_WAITING; });
    if (m_stopped) return false;
    m_full.push_back(std::move(batch));
    m_ready.notify_one();
    return true;
  }
  // After the last batch: the stepping's end, its error or what it threw.
  void finish(Status end, std::exception_ptr thrown) {
    std::lock_guard lock(m_mutex);
    m_end = std::move(end);
    m_thrown = std::move(thrown);
    m_finished = true;
    m_ready.notify_one();
  }
  // Writing side. The next batch; false once every batch has been read.
  bool pop(RowCopies& batch) {
    std::unique_lock lock(m_mutex);
    if (!batch.data().empty() || batch.rows()) {
      batch.clear();
      m_empty.push_back(std::move(batch));
    }
    m_ready.wait(lock, [&] { return m_finished || !m_full.empty(); });
    if (m_full.empty()) return false;
    batch = std::move(m_full.front());
    m_full.pop_front();
    m_space.notify_one();
    return true;
  }
  // The reader needs no more rows.
  void stop() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_space.notify_one();
  }
  Status end() { return std::move(m_end); }
  std::exception_ptr thrown() const { return m_thrown; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::condition_variable m_space;
  std::deque<RowCopies> m_full;
  std::vector<RowCopies> m_empty;
  bool m_finished = false;
  bool m_stopped = false;
  Status m_end = ok_status();
  std::exception_ptr m_thrown;
};

// Steps `stmt` to its end on a thread of its own, copying each row into the
// pipe. The caller holds the database lock throughout and does not touch the
// connection until the thread is joined.
class Stepper {
 public:
  Stepper(db::Statement& stmt, RowPipe& pipe) : m_pipe(pipe), m_thread([&stmt, &pipe] { run(stmt, pipe); }) {}
  Stepper(const Stepper&) = delete;
  Stepper& operator=(const Stepper&) = delete;
  ~Stepper() { join(); }
  void join() {
    if (!m_thread.joinable()) return;
    m_pipe.stop();
    m_thread.join();
  }

 private:
  static void run(db::Statement& stmt, RowPipe& pipe) {
    Status end = ok_status();
    std::exception_ptr thrown;
    try {
      RowCopies batch = pipe.take_empty();
      for (;;) {
        auto more = stmt.step();
        if (!more) {
          end = more.take_error();
          break;
        }
        if (!*more) break;
        batch.add(stmt.raw(), ITEM_COLUMN_COUNT);
        if (batch.bytes() >= RowPipe::BATCH_BYTES) {
          if (!pipe.push(std::move(batch))) break;
          batch = pipe.take_empty();
        }
      }
      // Rows before a failed step are still read: an earlier row that fails
      // to read is the command's error.
      if (batch.rows()) pipe.push(std::move(batch));
    } catch (...) {
      thrown = std::current_exception();
    }
    pipe.finish(std::move(end), std::move(thrown));
  }

  RowPipe& m_pipe;
  std::thread m_thread;
};

}  // namespace

Result<JsonText> write_listing(AppState& state, const ListQuery& query,
                               const std::function<void(std::string_view)>& so_far) {
  JsonText out;
  // Growing the text by copies cost a third of the writing; a generous
  // reserve is cheap, since only the pages written are ever touched.
  reserve_text(out, LISTING_RESERVE);
  out.push_back('[');
  bool first = true;
  auto add = [&](const Item& item) {
    if (!first) out.push_back(',');
    first = false;
    write_item_json(out, item);
    if (so_far) so_far(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
  };
  if (query.color) {
    // A colour orders the saves by their scores: every row is read first.
    for (const auto& item : ZELVO_TRY(query_items(state, query))) add(item);
  } else {
    auto db = ZELVO_TRY(lock_db(state));
    auto stmt = ZELVO_TRY(prepare_listing(db.conn(), query));
    std::vector<std::string> names;
    names.reserve(ITEM_COLUMN_COUNT);
    for (int col = 0; col < ITEM_COLUMN_COUNT; ++col) {
      const char* name = sqlite3_column_name(stmt.raw(), col);
      names.emplace_back(name ? name : "");
    }
    RowCopyReader row(std::move(names));
    Item item;  // one item, its strings reused row after row
    RowPipe pipe;
    Stepper stepper(stmt, pipe);
    RowCopies batch;
    while (pipe.pop(batch)) {
      std::size_t at = 0;
      while (row.next(batch.data(), at)) {
        ZELVO_TRY(read_item_row_into(row, 0, item));  // the stepper stops as it is joined
        add(item);
      }
    }
    stepper.join();
    if (pipe.thrown()) std::rethrow_exception(pipe.thrown());
    ZELVO_TRY(pipe.end());
  }
  out.push_back(']');
  return out;
}

void register_listing_commands(CommandTable& table) {
  table.add({"list_items", Runs::Task, NeedsState::Yes, [](CommandContext& ctx) -> Answer {
               ListQuery query = ZELVO_TRY(read_list_query(ctx.args, "query"));
               JsonText text = ZELVO_TRY(write_listing(*ctx.state, query, ctx.call.written_so_far));
               if (ctx.call.takes_written) return written_json(std::move(text));
               return Json::parse(text);
             }});
}

}  // namespace zelvo
