#pragma once

#include <string>

#include "channel/app_origin.h"

namespace lumora::shell {

using channel::is_app_uri;
using channel::kAppOrigin;
using channel::kAppScheme;

// The name of the channel's message handler.
inline constexpr const char* kChannelName = "lumora";
// The script world that alone holds the channel's message handler and key.
inline constexpr const char* kChannelWorld = "lumora-channel";

// The channel's end, run in kChannelWorld of the app's top page: it adds `channel_key` to
// each call of the page's bridge and posts it to the host.
std::string channel_script(const std::string& channel_key);

// The scripts that run in the page's world before its own: the bridge, the dialog
// plugin's alert/confirm and the opener plugin's link-click rule.
std::string page_scripts();

}  // namespace lumora::shell
