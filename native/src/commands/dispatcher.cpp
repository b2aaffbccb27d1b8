#include "commands/dispatcher.h"

#include <functional>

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

// Decodes string arguments in order; the first failure answers the call.
template <class F>
CommandAnswer with_strings(const CommandCall& call, std::initializer_list<std::string_view> keys, F body) {
  std::vector<std::string> values;
  for (std::string_view key : keys) {
    auto value = string_argument(call.name, call.args, key);
    if (!value) return CommandAnswer::rejection(value.error().message);
    values.push_back(std::move(value.value()));
  }
  return body(values);
}

const std::pair<std::string_view, Body> kCommands[] = {
    {"read_text_file",
     [](const CommandCall& c) {
       return with_strings(c, {"path"}, [](auto& v) { return from(documents::read_text_file(v[0])); });
     }},
    {"write_text_file",
     [](const CommandCall& c) {
       return with_strings(c, {"path", "contents"},
                           [](auto& v) { return from(documents::write_text_file(v[0], v[1])); });
     }},
    {"read_image_data_url",
     [](const CommandCall& c) {
       return with_strings(c, {"path"}, [](auto& v) { return from(documents::read_image_data_url(v[0])); });
     }},
    {"list_markdown_files",
     [](const CommandCall& c) {
       return with_strings(c, {"root"}, [](auto& v) { return from(folder::list_markdown_files(v[0])); });
     }},
    {"create_markdown_file",
     [](const CommandCall& c) {
       return with_strings(c, {"root", "relative"},
                           [](auto& v) { return from(folder::create_markdown_file(v[0], v[1])); });
     }},
    {"delete_markdown_file",
     [](const CommandCall& c) {
       return with_strings(c, {"root", "relative"},
                           [](auto& v) { return from(folder::delete_markdown_file(v[0], v[1])); });
     }},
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
