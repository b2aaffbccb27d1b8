// Answers to the page's calls, at once or later, in a script context the engine still keeps.

#include <memory>
#include <string>
#include <utility>

#include "channel/channel_message.h"
#include "shell/shell_impl.h"

namespace lumora::shell {

namespace {

JSCContext* g_message_context = nullptr;

void return_in(JSCContext* context, WebKitScriptMessageReply* reply, const std::string& text) {
  g_object_ptr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

struct LateAnswer {
  WebKitScriptMessageReply* reply;
  std::string text;
};

}  // namespace

MessageContextScope::MessageContextScope(JSCContext* context) : previous_(g_message_context) {
  g_message_context = context;
}
MessageContextScope::~MessageContextScope() { g_message_context = previous_; }
JSCContext* MessageContextScope::current() { return g_message_context; }

Reply::Reply(WebKitScriptMessageReply* reply, ShellImpl& shell)
    : reply_(webkit_script_message_reply_ref(reply)), shell_(&shell) {}

Reply::Reply(Reply&& other) noexcept : reply_(std::exchange(other.reply_, nullptr)), shell_(other.shell_) {}

Reply::~Reply() {
  // Every call is answered exactly once, even by a path that forgot to.
  if (reply_) error("The command failed without an answer");
}

void Reply::send(const std::string& text) {
  if (!reply_) return;
  WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
  if (JSCContext* context = MessageContextScope::current()) {
    return_in(context, reply, text);
    webkit_script_message_reply_unref(reply);
    return;
  }
  WebKitWebView* view = shell_->web_view();
  if (!view) {
    // No page to ask: the answer cannot reach one either.
    webkit_script_message_reply_return_error_message(reply, "The window is gone");
    webkit_script_message_reply_unref(reply);
    return;
  }
  const char probe[] = "0";
  webkit_web_view_evaluate_javascript(
      view, probe, sizeof probe - 1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<LateAnswer> late(static_cast<LateAnswer*>(data));
        GError* raw = nullptr;
        g_object_ptr<JSCValue> fresh(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw));
        g_error_ptr error(raw);
        if (fresh) {
          return_in(jsc_value_get_context(fresh.get()), late->reply, late->text);
        } else {
          // The page that asked is gone or cannot run scripts; nobody waits for the answer.
          webkit_script_message_reply_return_error_message(late->reply, error ? error->message : "The page is gone");
        }
        webkit_script_message_reply_unref(late->reply);
      },
      new LateAnswer{reply, text});
}

void Reply::value(const std::string& json) { send(channel::reply_ok(json)); }
void Reply::error(const std::string& message) { send(channel::reply_error(message)); }

}  // namespace lumora::shell
