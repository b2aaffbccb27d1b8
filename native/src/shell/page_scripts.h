#pragma once

#include <string>

namespace lumora::shell {

// The app origin; only its top page receives the page scripts and may use the channel.
inline constexpr const char* kAppScheme = "lumora";
inline constexpr const char* kAppOrigin = "lumora://localhost";
inline constexpr const char* kAppStartUri = "lumora://localhost/index.html";
inline constexpr const char* kChannelName = "lumora";

// True for an address on exactly the app origin (no other host, port or user part).
bool is_app_uri(const char* uri);

// The scripts that run before the page's own: the bridge carrying `channel_key`, the
// dialog plugin's alert/confirm and the opener plugin's link-click rule.
std::string page_scripts(const std::string& channel_key);

}  // namespace lumora::shell
