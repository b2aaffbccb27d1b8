#pragma once

namespace lumora::channel {

// The origin the embedded files are served on; only its top page may use the channel.
inline constexpr const char* kAppScheme = "lumora";
inline constexpr const char* kAppOrigin = "lumora://localhost";

// True for an address on exactly the app origin: no other host, port or user part, and
// the host in the very letters above.
bool is_app_uri(const char* uri);

}  // namespace lumora::channel
