#pragma once

#include <string>

namespace lumora::shell {

// The app origin; only its top page receives the page scripts and may use the channel.
inline constexpr const char* kAppScheme = "lumora";
inline constexpr const char* kAppOrigin = "lumora://localhost";
inline constexpr const char* kAppStartUri = "lumora://localhost/index.html";
inline constexpr const char* kChannelName = "lumora";
// The script world that alone holds the channel's message handler and key.
inline constexpr const char* kChannelWorld = "lumora-channel";

// True for an address on exactly the app origin (no other host, port or user part).
bool is_app_uri(const char* uri);

// The channel's end, run in kChannelWorld of the app's top page: it adds `channel_key` to
// each call of the page's bridge and posts it to the host.
std::string channel_script(const std::string& channel_key);

// The scripts that run in the page's world before its own: the bridge, the dialog
// plugin's alert/confirm and the opener plugin's link-click rule.
std::string page_scripts();

}  // namespace lumora::shell
