#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/window_icon.h"
#include "embedded/file_table.h"
#include "permissions/permission_table.h"

namespace lumora::app {

struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build_metadata;
  bool operator==(const SemanticVersion&) const = default;
};

// "major.minor.patch[-pre][+build]" with numbers without leading zeros; nothing when malformed.
std::optional<SemanticVersion> parse_version(const std::string& text);

struct MainWindowSettings {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Lumora";
  double width = 1100, height = 760;
  double min_width = 760, min_height = 520;
  bool center = true;
  bool visible = false;
  Rgba background_color{228, 234, 230, 255};
  // Shell defaults that shape the running window.
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, focus = true, drag_drop_enabled = true;
  bool fullscreen = false, maximized = false, transparent = false, always_on_top = false;
  bool zoom_hotkeys_enabled = false, incognito = false, use_https_scheme = false;
};

struct PackageInfo {
  std::string product_name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  std::string identifier;
  std::vector<MainWindowSettings> windows;
  PackageInfo package;
  std::optional<IconImage> default_window_icon;
  embedded::EmbeddedFileTable files;
  const permissions::PermissionTable* permissions = nullptr;
  std::string frontend_dist = "../dist";
  std::string dev_url = "http://localhost:1420";
  bool content_security_policy = false;
};

// Reads the platform's default window icon; the shell supplies it (none where there is none).
using DefaultIconSource = std::optional<IconImage> (*)();

// Assembles the compiled-in configuration. Runs once, on the context-creation thread.
AppContext build_app_context(const embedded::EmbeddedFileTable& files, DefaultIconSource icon_source = nullptr);

}  // namespace lumora::app
