#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumora::channel {

// Z85 text of bytes whose count is a multiple of 4 (each group of four, most significant
// byte first, becomes five base-85 digits, most significant first).
std::string z85_encode(std::span<const std::uint8_t> bytes);

// This process's channel key: 16 bytes from the system's cryptographic random source,
// written as 20 Z85 characters. Made once; aborts when no random bytes can be had.
const std::string& process_channel_key();

// Compares without an early exit, so the time taken tells nothing about the key.
bool same_key(const std::string& a, const std::string& b);

}  // namespace lumora::channel
