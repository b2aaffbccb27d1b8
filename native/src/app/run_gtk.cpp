#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/app_setup.h"
#include "app/config.h"
#include "app/run.h"
#include "commands/dispatcher.h"
#include "embedded/file_table.h"
#include "print/print_layer_gtk.h"
#include "shell/shell.h"

namespace lumora {
namespace {

// 32 characters, shown in fatal reports from the thread and in debuggers.
constexpr char kContextThreadName[] = "create generated app ctx (8 MiB)";
static_assert(sizeof kContextThreadName - 1 == 32);

struct ContextJob {
  embedded::EmbeddedFileTable files;
  std::optional<app::AppContext> result;
};

void* build_context_thread(void* arg) {
  // Linux keeps at most 15 characters of a thread name; the full name stays in reports.
  const std::string short_name(kContextThreadName, 15);
  pthread_setname_np(pthread_self(), short_name.c_str());
  auto* job = static_cast<ContextJob*>(arg);
  job->result = app::build_app_context(job->files);
  return nullptr;
}

app::AppContext build_context_on_large_stack() {
  ContextJob job{embedded::builtin_table(), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024 * 1024);
  pthread_t thread;
  const int err = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) shell::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
  pthread_join(thread, nullptr);
  if (!job.result) shell::fatal(std::string("thread '") + kContextThreadName + "' ended without a context");
  return std::move(*job.result);
}

}  // namespace

void run_with(shell::AutomationHooks automation) {
  shell::Builder builder = shell::Builder::with_defaults();
  builder.plugin(shell::Plugin::Dialog).plugin(shell::Plugin::Opener);
  print::install_gtk_print_layer();
  builder.invoke_handler(commands::command_dispatcher);
  builder.setup(app::app_setup);
  builder.automation(std::move(automation));
  app::AppContext context = build_context_on_large_stack();
  auto application = builder.build(std::move(context));
  if (!application) shell::fatal("error while running application: " + application.error().message);
  const int code = application.value()->run();
  // Nothing of the program runs after the loop; the exit ends every other thread.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

void run() { run_with({}); }

void program_entry() { run(); }

}  // namespace lumora
