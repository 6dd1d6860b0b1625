#include "drag/read_drag_pasteboard.h"

#include <future>
#include <memory>

#include "core/runtime.h"
#include "platform/drag_pasteboard.h"

namespace zelvo {
namespace {

// The sending end of a one-answer channel: destroyed without sending, it closes
// the channel, and the waiting side learns that no answer will come.
class DragSender {
 public:
  explicit DragSender(std::promise<Result<DragContents>> promise) : m_promise(std::move(promise)) {}
  DragSender(const DragSender&) = delete;
  DragSender& operator=(const DragSender&) = delete;
  ~DragSender() {
    if (!m_sent) m_promise.set_value(err(CLOSED_CHANNEL_TEXT));
  }
  void send(DragContents contents) {
    if (m_sent) return;
    m_sent = true;
    m_promise.set_value(std::move(contents));
  }

 private:
  std::promise<Result<DragContents>> m_promise;
  bool m_sent = false;
};

}  // namespace

Result<DragContents> read_drag_pasteboard(Services& services) {
  if (Runtime::on_main_thread()) return err(CLOSED_CHANNEL_TEXT);  // the main thread never waits for itself
  std::promise<Result<DragContents>> promise;
  std::future<Result<DragContents>> answer = promise.get_future();
  auto sender = std::make_shared<DragSender>(std::move(promise));
  platform::DragPasteboard* pasteboard = services.drag;
  Runtime::post_main([sender = std::move(sender), pasteboard]() mutable {
    if (!pasteboard) return;  // nothing to read from: the sender closes the channel
    pasteboard->read([sender](DragContents contents) { sender->send(std::move(contents)); });
  });
  return answer.get();
}

}  // namespace zelvo
