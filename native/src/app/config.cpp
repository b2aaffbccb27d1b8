#include "app/config.h"

#include <charconv>
#include <cstdlib>

namespace lumora::app {
namespace {

bool parse_number(const std::string& s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::optional<SemanticVersion> parse_version(const std::string& text) {
  SemanticVersion v;
  std::string core = text;
  if (const auto plus = core.find('+'); plus != std::string::npos) {
    v.build_metadata = core.substr(plus + 1);
    if (v.build_metadata.empty()) return std::nullopt;
    core.resize(plus);
  }
  if (const auto dash = core.find('-'); dash != std::string::npos) {
    v.pre_release = core.substr(dash + 1);
    if (v.pre_release.empty()) return std::nullopt;
    core.resize(dash);
  }
  const auto dot1 = core.find('.');
  const auto dot2 = dot1 == std::string::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string::npos) return std::nullopt;
  if (!parse_number(core.substr(0, dot1), v.major) || !parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1), v.minor) ||
      !parse_number(core.substr(dot2 + 1), v.patch)) {
    return std::nullopt;
  }
  return v;
}

AppContext build_app_context(const embedded::EmbeddedFileTable& files, DefaultIconSource icon_source) {
  AppContext context;
  context.identifier = "app.ondel.desktop";
  context.windows.push_back(MainWindowSettings{});
  // The fixed text always parses; a failure here is a build fault, so stop at once.
  const auto version = parse_version("0.1.0");
  if (!version) std::abort();
  context.package = {"Lumora", *version, "Lumora", "Lumora, a markdown editor", "ondel"};
  context.files = files;
  context.permissions = &permissions::PermissionTable::builtin();
  if (icon_source) context.default_window_icon = icon_source();
  return context;
}

}  // namespace lumora::app
