#include "channel/channel_message.h"

#include "channel/channel_key.h"
#include "permissions/permission_table.h"

namespace lumora::channel {

namespace {

bool nested_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

Result<ChannelCall> parse_channel_message(std::string_view text, const std::string& expected_key) {
  if (text.size() > kMaxMessageBytes) return fail(std::string(kMalformedCall));
  if (nested_deeper_than(text, kMaxNesting)) return fail(std::string(kTooDeep));
  nlohmann::json message;
  try {
    message = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // The reader's own words for an escape of half a pair.
    const bool lone_surrogate = std::string_view(error.what()).find("surrogate") != std::string_view::npos;
    return fail(std::string(lone_surrogate ? kLoneSurrogate : kMalformedCall));
  }
  if (!message.is_object()) return fail(std::string(kMalformedCall));
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail(std::string(kMalformedCall));
  const auto key = message.find("key");
  if (key == message.end() || !key->is_string() || !same_key(key->get<std::string>(), expected_key)) {
    return fail(permissions::acl_refusal(cmd->get<std::string>()));
  }
  ChannelCall call;
  call.cmd = cmd->get<std::string>();
  const auto bytes = message.find("bytes");
  if (bytes != message.end() && !bytes->is_boolean()) return fail(std::string(kMalformedCall));
  call.bytes_payload = bytes != message.end() && bytes->get<bool>();
  if (!call.bytes_payload) {
    const auto args = message.find("args");
    call.args = args == message.end() ? nlohmann::json::object() : std::move(*args);
  }
  return call;
}

std::string reply_ok(const std::string& value_json) { return "{\"ok\":true,\"value\":" + value_json + "}"; }

std::string reply_error(const std::string& message) {
  return nlohmann::json{{"ok", false}, {"error", message}}.dump(-1, ' ', false,
                                                                nlohmann::json::error_handler_t::replace);
}

}  // namespace lumora::channel
