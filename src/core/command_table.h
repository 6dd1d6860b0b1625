#pragma once
// The page's named commands: how each runs and the handler that answers it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/args.h"
#include "core/json.h"
#include "core/result.h"
#include "core/services.h"

namespace zelvo {

// Where a command runs.
enum class Runs {
  Task,      // a task on a worker thread; it may wait there for a dialog or a main-thread job
  TaskPool,  // a task whose work runs on the blocking pool
  AtOnce,    // answered on the main thread before the handler returns (a main-thread
             // job reads its arguments, hands its work to the main loop, answers null)
};

enum class NeedsState { No, Yes };

// Which workspace a command's rows belong to. The db lock refuses a call of
// the workspace it was asked in once a switch asked after it has run: calls
// run side by side, and a large one is parsed before it starts.
enum class Workspace {
  OfCall,  // acts on the rows of the workspace open when it was asked
  Own,     // of no workspace (the workspaces themselves), or one that carries
           // its call's workspace and tells a switch itself (the imports)
};

// One call from the page.
struct Call {
  std::string cmd;
  Json args;          // the JSON arguments (an object, normally)
  bool raw = false;   // the call carried a raw byte body instead of JSON
  std::string body;   // the raw bytes
  std::vector<std::pair<std::string, std::string>> headers;  // raw calls only, names lower case
  std::uint64_t seq = 0;  // stamped in call order on the main thread
  // Arguments whose value is an object that gave a key more than once, each
  // with the first such key: the JSON reader keeps only the last value, and
  // some records refuse a repeated key. Filled in by the bridge's reader.
  std::vector<std::pair<std::string, std::string>> repeated_fields;
  bool takes_written = false;  // the caller takes a value written as JSON text (core/json_text.h)
  // Set by a caller that can carry a long array ahead of its answer: a command
  // that writes one may call it after each element with all the text written
  // so far ("[" and whole elements, commas between). The answer still holds
  // the whole array. Called on the command's own thread.
  std::function<void(std::string_view written)> written_so_far;
};

using Answer = Result<Json>;
// Delivers the answer; may be called from any thread, exactly once.
using Resolver = std::function<void(Answer)>;

struct CommandContext {
  const Call& call;
  Args args;
  std::shared_ptr<AppState> state;  // set for commands that take the shared state
  Services& services;

  // A raw-call header counts only when it is visible ASCII or tab.
  std::optional<std::string> header(std::string_view name) const;
};

using Handler = std::function<Answer(CommandContext&)>;

struct CommandSpec {
  std::string name;
  Runs runs;
  NeedsState needs_state;
  Handler handler;
  Workspace workspace = Workspace::OfCall;
};

class CommandTable {
 public:
  void add(CommandSpec spec);
  const CommandSpec* find(std::string_view name) const;
  std::size_t size() const { return m_specs.size(); }
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, CommandSpec> m_specs;
};

// Starts one call. Returns false, answering nothing, when the name is not in
// the table (the shell then answers "Command X not found"). Never blocks.
bool invoke_handler(const CommandTable& table, Services& services, Call call, Resolver resolve);

// The call of Workspace::OfCall this thread is running, while its handler
// runs (seq 0 and no name otherwise).
struct RunningCall {
  std::uint64_t seq = 0;
  std::string_view cmd;
};
RunningCall running_call();

// "Command X not found"
std::string command_not_found_text(std::string_view name);
// The error text of a call whose shared state is not in place yet.
std::string state_not_managed_text(std::string_view cmd);

}  // namespace zelvo
