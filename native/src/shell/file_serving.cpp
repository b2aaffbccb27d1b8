// Serves the app's embedded files to the web engine, decoded on worker threads.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "embedded/serving.h"
#include "shell/page_scripts.h"
#include "shell/shell_impl.h"

namespace lumora::shell {

namespace {

void finish_missing(WebKitURISchemeRequest* request) {
  static const char kMissing[] = "Not found";
  g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_data(kMissing, sizeof kMissing - 1, nullptr));
  g_object_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), sizeof kMissing - 1));
  webkit_uri_scheme_response_set_status(response.get(), 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Security-Policy", embedded::kPagePolicy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_file(WebKitURISchemeRequest* request, embedded::ServedFile file) {
  auto* owned = new std::vector<unsigned char>(std::move(file.bytes));
  const gsize size = owned->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); }, owned);
  g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  g_object_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), file.content_type.c_str());
  // The page's own fetches read the type from the headers, so send it there as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", file.content_type.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy", embedded::kPagePolicy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct ServeJob {
  embedded::EmbeddedFileTable files;
  std::string path;
  std::optional<embedded::ServedFile> file;
};

}  // namespace

void ShellImpl::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_uri(uri)) return finish_missing(request);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (automation_.hold) {
    auto kept = std::make_shared<g_object_ptr<WebKitURISchemeRequest>>(
        static_cast<WebKitURISchemeRequest*>(g_object_ref(request)));
    if (automation_.hold(path, [this, kept] { start_serving(kept->get()); })) return;
  }
  start_serving(request);
}

void ShellImpl::start_serving(WebKitURISchemeRequest* request) {
  // Decoding a large script takes milliseconds: on worker threads the files the page asks for
  // together decode side by side while the main thread keeps feeding the engine. The request
  // is finished back on the main thread, as the engine wants.
  auto* job = new ServeJob{context_.files, webkit_uri_scheme_request_get_path(request), std::nullopt};
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        g_object_ptr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest*>(data));
        auto* job = static_cast<ServeJob*>(g_task_get_task_data(G_TASK(result)));
        if (job->file) {
          finish_with_file(request.get(), std::move(*job->file));
        } else {
          finish_missing(request.get());
        }
      },
      g_object_ref(request));
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<ServeJob*>(p); });
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<ServeJob*>(data);
    job->file = embedded::serve(job->files, job->path);
    g_task_return_boolean(task, TRUE);
  });
  g_object_unref(task);
}

}  // namespace lumora::shell
