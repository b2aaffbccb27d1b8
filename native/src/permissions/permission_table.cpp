#include "permissions/permission_table.h"

#include <algorithm>
#include <initializer_list>

namespace lumora::permissions {
namespace {

struct Group {
  std::string_view prefix;
  std::initializer_list<std::string_view> names;
};

// The program's own commands, the shell's default sets, the dialog and opener default
// sets, and the six single grants the page needs beyond them (show, set_focus, set_title,
// destroy, set_background_color, set_webview_background_color).
const Group kGroups[] = {
    {"",
     {"create_markdown_file", "delete_markdown_file", "list_markdown_files", "list_printers", "print_document",
      "read_image_data_url", "read_text_file", "write_text_file"}},
    {"plugin:app|",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "supports_multiple_windows", "version"}},
    {"plugin:dialog|", {"message", "open", "save"}},
    {"plugin:event|", {"emit", "emit_to", "listen", "unlisten"}},
    {"plugin:image|", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"plugin:menu|",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"plugin:opener|", {"open_url", "reveal_item_in_dir"}},
    {"plugin:path|",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"plugin:resources|", {"close"}},
    {"plugin:tray|",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"plugin:webview|",
     {"get_all_webviews", "internal_toggle_devtools", "set_webview_background_color", "webview_position",
      "webview_size"}},
    {"plugin:window|",
     {"activity_name",
      "available_monitors",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "set_background_color",
      "set_focus",
      "set_title",
      "show",
      "theme",
      "title"}},
};

}  // namespace

PermissionTable::PermissionTable() {
  for (const Group& group : kGroups) {
    for (std::string_view name : group.names) {
      allowed_.push_back({std::string(group.prefix) + std::string(name), ExecutionContext::Local, {"main"}});
    }
  }
  std::sort(allowed_.begin(), allowed_.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  opener_scope_ = {"mailto:*", "tel:*", "http://*", "https://*"};
}

const PermissionTable& PermissionTable::builtin() {
  static const PermissionTable table;
  return table;
}

std::optional<std::string> PermissionTable::check(std::string_view key, const Caller& caller) const {
  if (caller.app_page) {
    const auto it = std::lower_bound(allowed_.begin(), allowed_.end(), key,
                                     [](const AllowedCommand& c, std::string_view k) { return c.key < k; });
    if (it != allowed_.end() && it->key == key) {
      for (const std::string& pattern : it->window_patterns)
        if (glob_match(pattern, caller.window_label)) return std::nullopt;
    }
  }
  return acl_refusal(key);
}

std::optional<std::string> PermissionTable::check_open_url(std::string_view url) const {
  for (const std::string& pattern : opener_scope_)
    if (glob_match(pattern, url)) return std::nullopt;
  return "Not allowed to open url " + std::string(url);
}

std::string acl_refusal(std::string_view key) { return "Command " + std::string(key) + " not allowed by ACL"; }

bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p, ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace lumora::permissions
