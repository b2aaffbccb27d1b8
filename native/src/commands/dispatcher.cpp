#include "commands/dispatcher.h"

#include <array>
#include <functional>
#include <tuple>

#include "documents/image_command.h"
#include "documents/text_commands.h"
#include "folder/folder_commands.h"
#include "print/print_commands.h"

namespace lumora::commands {
namespace {

using nlohmann::json;

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

CommandAnswer from(const Result<std::string>& r) {
  return r ? CommandAnswer::value(dump(json(r.value()))) : CommandAnswer::rejection(r.error().message);
}
CommandAnswer from(const Status& r) {
  return r ? CommandAnswer::value("null") : CommandAnswer::rejection(r.error().message);
}
CommandAnswer from(const Result<std::vector<std::string>>& r) {
  return r ? CommandAnswer::value(dump(json(r.value()))) : CommandAnswer::rejection(r.error().message);
}

using Body = std::function<CommandAnswer(const CommandCall&)>;

// A command whose arguments are strings: decodes them in order, the first failure
// answers the call, then runs `body` on them.
template <class F, class... Keys>
Body string_command(F body, Keys... keys) {
  return [body, keys...](const CommandCall& c) -> CommandAnswer {
    std::array<std::string, sizeof...(Keys)> values;
    std::size_t i = 0;
    for (std::string_view key : {std::string_view(keys)...}) {
      auto value = string_argument(c.name, c.args, key);
      if (!value) return CommandAnswer::rejection(value.error().message);
      values[i++] = std::move(value.value());
    }
    return std::apply([&](const auto&... v) { return from(body(v...)); }, values);
  };
}

const std::pair<std::string_view, Body> kCommands[] = {
    {"read_text_file", string_command(documents::read_text_file, "path")},
    {"write_text_file", string_command(documents::write_text_file, "path", "contents")},
    {"read_image_data_url", string_command(documents::read_image_data_url, "path")},
    {"list_markdown_files", string_command(folder::list_markdown_files, "root")},
    {"create_markdown_file", string_command(folder::create_markdown_file, "root", "relative")},
    {"delete_markdown_file", string_command(folder::delete_markdown_file, "root", "relative")},
    {"list_printers",
     [](const CommandCall&) {
       // The printer list arrives as compact JSON text and is sent as it is.
       auto r = print::list_printers_json();
       return r ? CommandAnswer::value(std::move(r.value())) : CommandAnswer::rejection(r.error().message);
     }},
    {"print_document",
     [](const CommandCall& c) {
       if (!c.window) return CommandAnswer::rejection("current webview is not a WebviewWindow");
       return from(print::print_document(c.window, c.args));
     }},
};

}  // namespace

Result<std::string> string_argument(std::string_view command, const json* args, std::string_view key) {
  const std::string name(command), k(key);
  const std::string prefix = "invalid args `" + k + "` for command `" + name + "`: ";
  if (!args) {
    return fail(prefix + "command " + name + " expected a value for key " + k +
                " but the IPC call used a bytes payload");
  }
  if (!args->is_object()) return fail(prefix + "command " + name + " missing required key " + k);
  const auto it = args->find(k);
  if (it == args->end()) return fail(prefix + "command " + name + " missing required key " + k);
  if (!it->is_string()) return fail(prefix + "invalid type: " + describe_json_value(*it) + ", expected a string");
  return it->get<std::string>();
}

std::optional<CommandAnswer> command_dispatcher(const CommandCall& call) {
  for (const auto& [name, body] : kCommands) {
    if (name == call.name) return body(call);
  }
  return std::nullopt;
}

}  // namespace lumora::commands
