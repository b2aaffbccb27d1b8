#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::permissions {

enum class ExecutionContext { Local };

struct AllowedCommand {
  std::string key;  // "read_text_file", "plugin:window|show"
  ExecutionContext context = ExecutionContext::Local;
  std::vector<std::string> window_patterns;
};

// Who sent a call, as the shell established it.
struct Caller {
  std::string_view window_label;
  bool app_page = false;  // the app origin's own top page, carrying the channel key
};

// The compiled-in permission table of the page: which command keys the window `main`'s
// own pages may call, and which addresses the opener may open.
class PermissionTable {
 public:
  static const PermissionTable& builtin();

  std::span<const AllowedCommand> allowed() const { return allowed_; }
  std::span<const std::string> opener_url_scope() const { return opener_scope_; }

  // Nothing when allowed, else the refusal text for the page.
  std::optional<std::string> check(std::string_view key, const Caller& caller) const;
  // Nothing when the opener may open `url`, else the refusal text.
  std::optional<std::string> check_open_url(std::string_view url) const;

 private:
  PermissionTable();
  std::vector<AllowedCommand> allowed_;
  std::vector<std::string> opener_scope_;
};

std::string acl_refusal(std::string_view key);

// A glob where "*" stands for any text and "?" for one byte; everything else is literal.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace lumora::permissions
