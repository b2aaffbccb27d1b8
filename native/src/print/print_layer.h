#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/host_window.h"
#include "print/print_job.h"

namespace lumora::print {

// One-result channel between print_document and the main-thread print. The sending end
// closes the channel when it goes away unsent, so a hand-over dropped unrun is noticed
// at once instead of after the whole wait.
class ReplyChannel {
 public:
  void succeed();
  void refuse(std::string message);
  void close();
  // The result, or nothing when the channel closed or the deadline passed first.
  std::optional<std::optional<std::string>> wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  // No success result is a disengaged std::optional<std::string> passed by value: GCC 12
  // takes the string inside one for uninitialised (-Wmaybe-uninitialized) once inlined.
  template <class... Message>
  void settle(Message&&... message) {
    std::lock_guard lock(mutex_);
    if (done_) return;
    done_ = true;
    result_.emplace(std::forward<Message>(message)...);
    changed_.notify_all();
  }
  std::optional<std::optional<std::string>> result_;
};

class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<ReplyChannel> channel) : channel_(std::move(channel)) {}
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() {
    if (channel_) channel_->close();
  }
  // Sends at most once; a result nobody waits for any more is dropped.
  void succeed() {
    if (channel_) channel_->succeed();
    channel_.reset();
  }
  void refuse(std::string message) {
    if (channel_) channel_->refuse(std::move(message));
    channel_.reset();
  }

 private:
  std::shared_ptr<ReplyChannel> channel_;
};

// The main-thread half of printing, provided by the platform layer.
class PrintLayer {
 public:
  virtual ~PrintLayer() = default;
  // Starts printing the window's current page; sends exactly one result into `reply`:
  // success once the print has started, else the reason it could not.
  virtual void print_on_ui_thread(HostWindow& window, const PrintRequest& request,
                                  std::shared_ptr<ReplySender> reply) = 0;
};

// The platform layer installs itself once at start-up; until then nothing prints and
// print_document answers "Print did not start.".
void install_print_layer(PrintLayer* layer);
PrintLayer* installed_print_layer();

// print_document with the wait bound as a parameter (5 seconds in the command).
Status print_document_with_wait(HostWindow* window, const nlohmann::json* args, std::chrono::milliseconds wait);

}  // namespace lumora::print
