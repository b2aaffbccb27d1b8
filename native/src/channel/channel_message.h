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

// Arrays and objects nested deeper than this are refused unread: the host's handling of a value
// goes down its levels on the stack, which a page could otherwise exhaust. Calls nest a few.
inline constexpr std::size_t kMaxNesting = 512;
inline constexpr std::string_view kTooDeep = "The command call is nested more than 512 levels deep.";

// A text with half of a UTF-16 surrogate pair cannot become UTF-8; the call is refused rather
// than stored with something else in its place that the page did not send.
inline constexpr std::string_view kLoneSurrogate =
    "The text holds a lone UTF-16 surrogate (U+D800 to U+DFFF), which cannot be stored as UTF-8.";

// Parses and authenticates a message. A malformed message fails with kMalformedCall (or, where
// the page can do something about it, kTooDeep or kLoneSurrogate); a well-formed one without
// this process's key fails with the ACL refusal for its command.
Result<ChannelCall> parse_channel_message(std::string_view text, const std::string& expected_key);

// The reply envelope the bridge reads: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string reply_ok(const std::string& value_json);
std::string reply_error(const std::string& message);

}  // namespace lumora::channel
