#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lumora::channel {

// One page call as the bridge sends it: the JSON text
// {"key": <channel key>, "cmd": <command key>, "args": <value>, "bytes": <bool, optional>}.
struct ChannelCall {
  std::string cmd;
  nlohmann::json args;  // null when the call carried raw bytes
  bool bytes_payload = false;
};

// The largest message accepted: well above the largest document a call may carry.
inline constexpr std::size_t kMaxMessageBytes = 128u * 1024 * 1024;

// The refusal for anything that is not a well-formed call.
inline constexpr std::string_view kMalformedCall = "Invalid command call";

// Parses and authenticates a message. A malformed message fails with kMalformedCall; a
// well-formed one without this process's key fails with the ACL refusal for its command.
Result<ChannelCall> parse_channel_message(std::string_view text, const std::string& expected_key);

// The reply envelope the bridge reads: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string reply_ok(const std::string& value_json);
std::string reply_error(const std::string& message);

}  // namespace lumora::channel
