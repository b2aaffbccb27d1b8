#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/host_window.h"
#include "core/json_value_text.h"
#include "core/result.h"

namespace lumora::commands {

// One page call that passed the permission table.
struct CommandCall {
  std::string_view name;
  const nlohmann::json* args = nullptr;  // null when the call carried raw bytes
  HostWindow* window = nullptr;          // null when the caller is not a window's own web view
};

// Exactly one of the two: a JSON value for the page, or the rejection text.
struct CommandAnswer {
  bool ok = false;
  std::string payload;  // JSON text when ok, else the message

  static CommandAnswer value(std::string json) { return {true, std::move(json)}; }
  static CommandAnswer rejection(std::string message) { return {false, std::move(message)}; }
};

// The program's command handler. Selects one of the eight commands by its exact name,
// decodes its arguments in order and runs its body to completion. Nothing when the name
// is none of the eight: the shell then answers "Command <name> not found".
std::optional<CommandAnswer> command_dispatcher(const CommandCall& call);

// Decodes one string argument; the error text is the page's rejection.
Result<std::string> string_argument(std::string_view command, const nlohmann::json* args, std::string_view key);

}  // namespace lumora::commands
