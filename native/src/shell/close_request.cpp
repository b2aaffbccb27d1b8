// The window's close button: the page is asked first; a page too busy to take the request up
// gets a question from the host after a while, so the window can always be closed.

#include <string>

#include "shell/page_scripts.h"
#include "shell/shell_impl.h"

namespace lumora::shell {

namespace {
// How long a held close may wait for the page to take it up before the host asks itself.
constexpr guint kCloseAnswerMs = 3000;
}  // namespace

bool ShellImpl::on_delete_event() {
  const auto it = listeners_.find("close-requested");
  if (it == listeners_.end() || it->second.empty() || !is_app_uri(committed_uri_.c_str()) || !view_) return false;
  if (close_question_) {
    gtk_window_present(GTK_WINDOW(close_question_));
    return true;
  }
  // The page decides: its handler destroys the window unless it prevents the close and asks.
  // A page busy for long (a large document arriving, a slow start) cannot take the request up,
  // so the script's completion tells that it has; without it the host asks after a while.
  close_unanswered_ = true;
  const std::string script = "window.__LUMORA_EMIT__ && window.__LUMORA_EMIT__(\"close-requested\", {}); true";
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        g_object_ptr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        static_cast<ShellImpl*>(self)->close_taken_up();
      },
      this);
  if (!close_watch_) {
    close_watch_ = g_timeout_add(
        kCloseAnswerMs,
        [](gpointer self) -> gboolean {
          auto* shell = static_cast<ShellImpl*>(self);
          shell->close_watch_ = 0;
          shell->ask_close_unanswered();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  return true;
}

void ShellImpl::close_taken_up() {
  close_unanswered_ = false;
  if (close_question_) gtk_widget_destroy(close_question_);
}

void ShellImpl::ask_close_unanswered() {
  if (!close_unanswered_ || !window_ || close_question_) return;
  close_question_ = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
                                           "Lumora is busy and has not answered the request to close.");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(close_question_),
                                           "Quit now? Changes that are not saved yet may be lost.");
  gtk_window_set_title(GTK_WINDOW(close_question_), "Quit Lumora?");
  gtk_dialog_add_buttons(GTK_DIALOG(close_question_), "_Wait", GTK_RESPONSE_CANCEL, "_Quit", GTK_RESPONSE_ACCEPT,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(close_question_), GTK_RESPONSE_CANCEL);
  g_signal_connect(close_question_, "destroy",
                   G_CALLBACK(+[](GtkWidget*, ShellImpl* self) { self->close_question_ = nullptr; }), this);
  g_signal_connect(close_question_, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, ShellImpl* self) {
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     if (response == GTK_RESPONSE_ACCEPT) self->destroy_window();
                   }),
                   this);
  gtk_widget_show(close_question_);
}

}  // namespace lumora::shell
