#pragma once
// The scripts that push a large answer's value into the page, and the runs of
// a long array pushed while its command is still writing it.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::platform {

// A large answer is first pushed into the page as scripts that hand its value
// to the page's receiver. WebKit parses a script of that shape with its JSON
// parser and carries it to the page far faster than a reply or a fetch. The
// reply is then "p" and the key.
//   PUSH_RECEIVER(["key", value])                   the whole value
//   PUSH_RECEIVER(["key", [elements], index, count])  run `index` of `count`
//                                                     of a large array's elements;
//                                                     count 0: more runs follow
//   PUSH_RECEIVER(["key"])                           drop the runs held for the key
// A large array goes in pieces of at least PUSH_PIECE_MIN bytes, so the page
// parses one piece while the next is on its way.
inline constexpr const char* PUSH_RECEIVER = "__zelvoAnswer";
inline constexpr std::size_t PUSH_PIECE_MIN = 4 * 1024 * 1024;
// Runs pushed while the answer is written (EarlyRuns, below).
inline constexpr std::size_t PUSH_FIRST_RUN_MIN = 1024 * 1024;
inline constexpr std::size_t PUSH_RUN_MIN = 2 * 1024 * 1024;

// The value of an encoded answer as it is pushed: its JSON text with every
// character outside ASCII written as a \u escape (WebKit then keeps the script
// in single bytes). Nothing when the answer must not travel as a script: an
// object key "__proto__" would set a prototype there instead of a member, so
// such an answer is fetched.
std::optional<std::string> push_value(const std::string& encoded);

// One script of a push: the whole value, or the elements from..to (the text
// between them, commas included) of an array.
struct PushPiece {
  std::size_t from = 0, to = 0;
  bool elements = false;
  std::size_t index = 0, count = 1;
  bool last() const { return index + 1 == count; }
};
// How a pushed value is cut: whole, or for an array longer than `piece_min`,
// into runs of whole elements of at least `piece_min` bytes each.
std::vector<PushPiece> push_pieces(std::string_view value, std::size_t piece_min = PUSH_PIECE_MIN);
std::string push_script(const std::string& key, std::string_view value, const PushPiece& piece);

// A long array answer pushed in runs while its command still writes it
// (Call::written_so_far), so that the page parses the first saves while the
// query reads the rest. A run is handed to the page's receiver as
//   PUSH_RECEIVER([key, text, index, count])
// with `text` the run's elements as the JSON text of an array, passed as a
// string argument and parsed with JSON.parse: the window's engine takes JSON
// text that way about 1.5 times faster than the same value written as a
// script. written() runs on the command's thread; the rest is asked on the
// main thread once the answer has arrived there, after every written() call.
struct PushRun {
  std::string key;
  std::string text;  // "[" elements "]", all ASCII
  std::size_t index = 0, count = 0;
};
// The function body that hands a run (its members as the arguments key,
// text, index and count) to the receiver.
inline constexpr const char* PUSH_RUN_BODY = "__zelvoAnswer([key, text, index, count]); return true;";

class EarlyRuns {
 public:
  using Send = std::function<void(PushRun run)>;
  // The first run goes once `first_min` bytes of elements are written (0:
  // `run_min`), so the page starts early; the others at `run_min`, so each
  // call carries enough to be worth its cost.
  EarlyRuns(std::string key, Send send, std::size_t run_min = PUSH_RUN_MIN, std::size_t first_min = 0);

  // The answer's text so far ("[" and whole elements): sends the elements
  // not sent yet as one run once there are enough bytes of them.
  void written(std::string_view text);

  const std::string& key() const { return m_key; }
  // Whether a run was sent; the page then holds runs under the key.
  bool started() const { return m_runs > 0; }
  // The last run: the elements after those sent, from the whole value's JSON
  // text, with the count that completes the value. Nothing when a run could
  // not be pushed (an object key "__proto__") or the value is not the array
  // the runs came from.
  std::optional<PushRun> last_run(std::string_view value) const;
  // Makes the page forget the runs it holds for the key.
  std::string drop_script() const;

  // The whole answer, once written (command's thread): its last run is made
  // at once, off the main thread, and its text stays where it was written;
  // `keep` holds that storage. A long answer is not copied again on its way.
  void answered(std::string_view value, std::shared_ptr<const void> keep);
  bool has_answer() const { return m_kept != nullptr; }
  const std::optional<PushRun>& answered_last() const { return m_answered_last; }
  // The kept answer as an encoded answer ("o" and the text), for when it must
  // go another way after all.
  std::string encoded_answer() const;

 private:
  // The next run: `elements` (a leading comma dropped) with `count`;
  // nothing when they hold an object key "__proto__".
  std::optional<PushRun> make_run(std::string_view elements, std::size_t count) const;

  std::string m_key;
  Send m_send;
  std::size_t m_run_min;
  std::size_t m_first_min;
  std::size_t m_sent = 1;  // the value's text up to here is in the page ("[" counts)
  std::size_t m_runs = 0;
  bool m_broken = false;
  std::shared_ptr<const void> m_kept;
  std::string_view m_answer;
  std::optional<PushRun> m_answered_last;
};

}  // namespace zelvo::platform
