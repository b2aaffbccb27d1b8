#include "permissions/permission_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace lumora::permissions {
namespace {

const PermissionTable& table() { return PermissionTable::builtin(); }
const Caller kAppPage{"main", true};

TEST(PermissionTable, HoldsExactly111SortedKeysForTheWindowMainOnly) {
  const auto allowed = table().allowed();
  ASSERT_EQ(allowed.size(), 111u);
  EXPECT_TRUE(
      std::is_sorted(allowed.begin(), allowed.end(), [](const auto& a, const auto& b) { return a.key < b.key; }));
  std::set<std::string> unique;
  std::map<std::string, int> per_group;
  for (const AllowedCommand& c : allowed) {
    unique.insert(c.key);
    EXPECT_EQ(c.window_patterns, std::vector<std::string>{"main"}) << c.key;
    EXPECT_EQ(c.context, ExecutionContext::Local);
    const auto bar = c.key.find('|');
    per_group[bar == std::string::npos ? "app's own" : c.key.substr(0, bar)]++;
  }
  EXPECT_EQ(unique.size(), 111u);
  const std::map<std::string, int> expected = {
      {"app's own", 8},        {"plugin:app", 8},   {"plugin:dialog", 3},  {"plugin:event", 4},
      {"plugin:image", 5},     {"plugin:menu", 22}, {"plugin:opener", 2},  {"plugin:path", 8},
      {"plugin:resources", 1}, {"plugin:tray", 12}, {"plugin:webview", 5}, {"plugin:window", 33},
  };
  EXPECT_EQ(per_group, expected);
}

TEST(PermissionTable, AllowsWhatThePageNeedsFromItsOwnPage) {
  for (const char* key : {"read_text_file",
                          "write_text_file",
                          "read_image_data_url",
                          "list_markdown_files",
                          "create_markdown_file",
                          "delete_markdown_file",
                          "list_printers",
                          "print_document",
                          "plugin:window|show",
                          "plugin:window|set_focus",
                          "plugin:window|set_background_color",
                          "plugin:webview|set_webview_background_color",
                          "plugin:window|set_title",
                          "plugin:window|destroy",
                          "plugin:dialog|message",
                          "plugin:dialog|open",
                          "plugin:dialog|save",
                          "plugin:opener|open_url",
                          "plugin:event|listen",
                          "plugin:window|theme"}) {
    EXPECT_EQ(table().check(key, kAppPage), std::nullopt) << key;
  }
}

TEST(PermissionTable, RefusesEverythingElseWithTheKeyAsSent) {
  const struct {
    std::string key;
    Caller caller;
  } refused[] = {
      {"plugin:window|close", kAppPage},
      {"plugin:window|minimize", kAppPage},
      {"plugin:window|set_size", kAppPage},
      {"plugin:window|set_icon", kAppPage},
      {"plugin:opener|open_path", kAppPage},
      {"plugin:app|default_window_icon", kAppPage},
      {"Read_Text_File", kAppPage},
      {"read_text_file ", kAppPage},
      {"read_text_fil", kAppPage},
      {"", kAppPage},
      {"read_text_file", Caller{"main", false}},  // a page that is not the app's own
      {"plugin:window|show", Caller{"other", true}},
      {"plugin:window|show", Caller{"Main", true}},
      {"plugin:window|show", Caller{"main2", true}},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(table().check(c.key, c.caller), "Command " + c.key + " not allowed by ACL") << c.key;
  }
}

TEST(PermissionTable, OpenerOpensOnlyWebMailAndPhoneAddresses) {
  EXPECT_EQ(table().opener_url_scope().size(), 4u);
  for (const char* url : {"https://example.com/a?b#c", "http://localhost:8080/", "mailto:someone@example.com",
                          "tel:+123456", "https://"}) {
    EXPECT_EQ(table().check_open_url(url), std::nullopt) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "HTTPS://example.com",
                          " https://example.com", "lumora://localhost/", ""}) {
    EXPECT_EQ(table().check_open_url(url), "Not allowed to open url " + std::string(url)) << url;
  }
}

TEST(Glob, MatchesStarsAndLiterals) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"main", "main", true},        {"main", "mains", false},         {"main", "", false},    {"*", "", true},
      {"a*c", "abbbc", true},        {"a*c", "abcd", false},           {"*.md", "x.md", true}, {"m?in", "main", true},
      {"http://*", "http://", true}, {"http://*", "https://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

}  // namespace
}  // namespace lumora::permissions
