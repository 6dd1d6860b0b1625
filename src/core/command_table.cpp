/*
 * Keeps the command specs by name and starts calls. invoke_handler finds the spec and, by its
 * Runs, answers on the spot or hands the work to the runtime. Each path passes run_command's
 * answer to the resolver. run_command fetches the shared state when a command needs it, builds the
 * context, and marks the call as this thread's running call while the handler runs. It turns any
 * exception into an error answer.
 */
#include "core/command_table.h"

#include <new>
#include <utility>

#include "core/runtime.h"

namespace zelvo {

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string state_not_managed_text(std::string_view cmd) {
  return "state not managed for field `state` on command `" + std::string(cmd) +
         "`. You must call `.manage()` before using this command";
}

// The first header with this name decides the result, and names are compared exactly. A value with
// any control byte other than tab, or any non-ASCII byte, counts as absent rather than as an
// error.
std::optional<std::string> CommandContext::header(std::string_view name) const {
  for (const auto& [key, value] : call.headers) {
    if (key != name) continue;
    for (unsigned char c : value)
      if (c != '\t' && (c < 32 || c > 126)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

void CommandTable::add(CommandSpec spec) {
  // The name is copied before the spec is moved, so it is never read from a moved-from spec.
  // Adding a name a second time replaces the earlier spec.
  std::string name = spec.name;
  m_specs.insert_or_assign(std::move(name), std::move(spec));
}

const CommandSpec* CommandTable::find(std::string_view name) const {
  auto it = m_specs.find(std::string(name));
  return it == m_specs.end() ? nullptr : &it->second;
}

// The names come out in hash-map order, not sorted.
std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, spec] : m_specs) out.push_back(name);
  return out;
}

namespace {

// This is per thread, so calls running side by side never see each other's marker.
thread_local RunningCall t_running_call;

// Names the call as this thread's for as long as it runs.
class RunningCallScope {
 public:
  // Saving the outer value and restoring it in the destructor keeps nested scopes correct. An
  // empty RunningCall hides any outer one.
  explicit RunningCallScope(RunningCall call) : m_outer(std::exchange(t_running_call, call)) {}
  ~RunningCallScope() { t_running_call = m_outer; }
  RunningCallScope(const RunningCallScope&) = delete;
  RunningCallScope& operator=(const RunningCallScope&) = delete;

 private:
  RunningCall m_outer;
};

// Runs one command to its answer. Nothing escapes: a handler that throws
// answers an error text instead of leaving the page waiting forever.
Answer run_command(const CommandSpec& spec, Services& services, const Call& call) {
  try {
    std::shared_ptr<AppState> state;
    if (spec.needs_state == NeedsState::Yes) {
      // A missing state holder and a holder with no state yet both give the state-not-managed
      // error.
      state = services.state ? services.state->get() : nullptr;
      if (!state) return err(state_not_managed_text(spec.name));
    }
    CommandContext ctx{call, Args(call.cmd, call.args, call.raw, &call.repeated_fields), std::move(state), services};
    // cmd views spec.name, so the table must outlive every running call.
    RunningCallScope running(spec.workspace == Workspace::OfCall ? RunningCall{call.seq, spec.name} : RunningCall{});
    return spec.handler(ctx);
  } catch (const std::bad_alloc&) {
    return err("out of memory while running " + spec.name);
  } catch (const std::exception& e) {
    return err(spec.name + " failed: " + e.what());
  } catch (...) {
    return err(spec.name + " failed");
  }
}

}  // namespace

RunningCall running_call() { return t_running_call; }

bool invoke_handler(const CommandTable& table, Services& services, Call call, Resolver resolve) {
  const CommandSpec* spec = table.find(call.cmd);
  if (!spec) return false;
  switch (spec->runs) {
    case Runs::AtOnce:
      // Main jobs run right here: calls from the page arrive on the main thread.
      resolve(run_command(*spec, services, call));
      break;
    case Runs::TaskPool:
      // Only the pointer to the spec and the reference to services are captured, so the table and
      // services must outlive the task.
      services.runtime->spawn_blocking([spec, &services, call = std::move(call), resolve = std::move(resolve)] {
        resolve(run_command(*spec, services, call));
      });
      break;
    case Runs::Task:
      services.runtime->spawn([spec, &services, call = std::move(call), resolve = std::move(resolve)] {
        resolve(run_command(*spec, services, call));
      });
      break;
  }
  return true;
}

}  // namespace zelvo
