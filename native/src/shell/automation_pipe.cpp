#include "shell/automation_pipe.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/json_value_text.h"

namespace lumora::shell {
namespace {

using nlohmann::json;

void send(const json& line) {
  std::printf("@@lumora %s\n", line.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

std::int64_t now_ms() { return g_get_monotonic_time() / 1000; }

struct Held {
  bool released = false;
  std::vector<std::function<void()>> files;
};

Held& held() {
  static Held state;
  return state;
}

void handle(Shell& shell, const std::string& text) {
  json request = json::parse(text, nullptr, false);
  if (!request.is_object()) return send({{"ok", false}, {"error", "bad request"}});
  const json id = request.value("id", json());
  const std::string op = text_field(request, "op");
  if (op == "eval") {
    shell.evaluate(text_field(request, "body"), text_field(request, "world"), [id](bool ok, std::string result) {
      if (ok) {
        send({{"id", id}, {"ok", true}, {"value", json::parse(result, nullptr, false)}});
      } else {
        send({{"id", id}, {"ok", false}, {"error", result}});
      }
    });
  } else if (op == "state") {
    send({{"id", id}, {"ok", true}, {"value", json::parse(shell.window_state_json())}});
  } else if (op == "navigate") {
    shell.navigate(text_field(request, "uri"));
    send({{"id", id}, {"ok", true}, {"value", nullptr}});
  } else if (op == "release") {
    held().released = true;
    for (auto& serve : std::exchange(held().files, {})) serve();
    send({{"id", id}, {"ok", true}, {"value", nullptr}});
  } else if (op == "close") {
    shell.request_close();
    send({{"id", id}, {"ok", true}, {"value", nullptr}});
  } else {
    send({{"id", id}, {"ok", false}, {"error", "unknown op " + op}});
  }
}

}  // namespace

bool hold_request(const std::string& path, std::function<void()> serve) {
  const char* prefix = std::getenv("LUMORA_TEST_HOLD");
  if (!prefix || !*prefix || held().released || !path.starts_with(prefix)) return false;
  held().files.push_back(std::move(serve));
  return true;
}

void start_control_pipe(Shell& shell, const std::string& channel_key) {
  shell.observe([](const std::string& event, const std::string& detail) {
    json line = {{"event", event}, {"ms", now_ms()}};
    if (!detail.empty()) line[event == "title" ? "title" : "uri"] = detail;
    send(line);
  });
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_channel_set_encoding(input, nullptr, nullptr);
  g_io_add_watch(
      input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
        gchar* line = nullptr;
        gsize length = 0;
        const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
        if (status == G_IO_STATUS_NORMAL && line) {
          handle(*static_cast<Shell*>(data), std::string(line, length));
          g_free(line);
          return TRUE;
        }
        g_free(line);
        if (status == G_IO_STATUS_AGAIN) return TRUE;
        // The test runner is gone: leave no window behind on its display.
        std::fflush(stdout);
        _exit(3);
      },
      &shell);
  send({{"event", "ready"}, {"key", channel_key}, {"ms", now_ms()}});
}

}  // namespace lumora::shell
