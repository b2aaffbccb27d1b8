#include <atomic>

#include "print/print_commands.h"
#include "print/print_layer.h"

namespace lumora::print {
namespace {

std::atomic<PrintLayer*> g_layer{nullptr};

const std::string kArgsPrefix = "invalid args `job` for command `print_document`: ";

}  // namespace

void ReplyChannel::succeed() { settle(); }
void ReplyChannel::refuse(std::string message) { settle(std::move(message)); }

void ReplyChannel::close() {
  std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

std::optional<std::optional<std::string>> ReplyChannel::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [this] { return done_; });
  auto result = result_;
  done_ = true;  // a later result is discarded
  return result;
}

void install_print_layer(PrintLayer* layer) { g_layer.store(layer); }
PrintLayer* installed_print_layer() { return g_layer.load(); }

Status print_document_with_wait(HostWindow* window, const nlohmann::json* args, std::chrono::milliseconds wait) {
  if (!window) return fail("current webview is not a WebviewWindow");
  if (!args) {
    return fail(kArgsPrefix +
                "command print_document expected a value for key job but the IPC call used a bytes payload");
  }
  if (!args->is_object() || !args->contains("job")) {
    return fail(kArgsPrefix + "command print_document missing required key job");
  }
  auto job = decode_print_job(args->at("job"));
  if (!job) return fail(kArgsPrefix + job.error().message);
  auto request = check_print_job(job.value());
  if (!request) return request.error();

  auto channel = std::make_shared<ReplyChannel>();
  auto reply = std::make_shared<ReplySender>(channel);
  PrintLayer* layer = installed_print_layer();
  window->run_on_main_thread([layer, window, req = std::move(request.value()), reply]() mutable {
    if (layer) layer->print_on_ui_thread(*window, req, std::move(reply));
  });
  // Only the closure holds the sending end now: dropping it unrun closes the channel.
  reply.reset();
  const auto result = channel->wait_until(std::chrono::steady_clock::now() + wait);
  if (!result) return fail("Print did not start.");
  if (*result) return fail(**result);
  return ok_status();
}

Status print_document(HostWindow* window, const nlohmann::json* args) {
  return print_document_with_wait(window, args, std::chrono::seconds(5));
}

}  // namespace lumora::print
