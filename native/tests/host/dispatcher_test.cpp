#include "commands/dispatcher.h"

#include <gtest/gtest.h>

namespace lumora::commands {
namespace {

using nlohmann::json;

std::optional<CommandAnswer> call(std::string_view name, const json* args) {
  return command_dispatcher(CommandCall{name, args, nullptr});
}

std::string rejection(std::string_view name, const json& args) {
  const auto answer = call(name, &args);
  EXPECT_TRUE(answer.has_value()) << name;
  if (!answer) return {};
  EXPECT_FALSE(answer->ok) << name << " " << args.dump();
  return answer->payload;
}

TEST(Dispatcher, DescribesFoundValuesInTheReadersWords) {
  const struct {
    const char* json_text;
    const char* words;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-12", "integer `-12`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"5.0", "floating point `5.0`"},
      {"1e3", "floating point `1000.0`"},
      {"-0.25", "floating point `-0.25`"},
      {"[]", "sequence"},
      {"[\"a\"]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_json_value(json::parse(c.json_text)), c.words) << c.json_text;
}

TEST(Dispatcher, RejectsArgumentsWithTheDecodingTexts) {
  const struct {
    const char* name;
    const char* args;
    const char* text;
  } cases[] = {
      {"read_text_file", "{}",
       "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
      {"read_text_file", R"({"path":null})",
       "invalid args `path` for command `read_text_file`: invalid type: null, expected a string"},
      {"read_text_file", R"({"path":5})",
       "invalid args `path` for command `read_text_file`: invalid type: integer `5`, expected a string"},
      {"read_text_file", R"({"path":true})",
       "invalid args `path` for command `read_text_file`: invalid type: boolean `true`, expected a string"},
      {"read_text_file", R"({"path":1.5})",
       "invalid args `path` for command `read_text_file`: invalid type: floating point `1.5`, expected a string"},
      {"read_text_file", R"({"path":["a"]})",
       "invalid args `path` for command `read_text_file`: invalid type: sequence, expected a string"},
      {"read_image_data_url", R"({"path":{}})",
       "invalid args `path` for command `read_image_data_url`: invalid type: map, expected a string"},
      {"read_text_file", R"({"Path":"a"})",
       "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
      {"read_text_file", "[\"a\"]",
       "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
      {"read_text_file", "\"a\"",
       "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
      // Arguments are decoded in order; the first failure answers and the rest is not read.
      {"write_text_file", R"({"contents":5})",
       "invalid args `path` for command `write_text_file`: command write_text_file missing required key path"},
      {"write_text_file", R"({"path":"a.md"})",
       "invalid args `contents` for command `write_text_file`: command write_text_file missing required key "
       "contents"},
      {"write_text_file", R"({"path":"a.md","contents":null})",
       "invalid args `contents` for command `write_text_file`: invalid type: null, expected a string"},
      {"list_markdown_files", "{}",
       "invalid args `root` for command `list_markdown_files`: command list_markdown_files missing required key "
       "root"},
      {"create_markdown_file", "{}",
       "invalid args `root` for command `create_markdown_file`: command create_markdown_file missing required key "
       "root"},
      {"create_markdown_file", R"({"root":"/r","relative":0})",
       "invalid args `relative` for command `create_markdown_file`: invalid type: integer `0`, expected a string"},
      {"delete_markdown_file", R"({"relative":"a.md"})",
       "invalid args `root` for command `delete_markdown_file`: command delete_markdown_file missing required key "
       "root"},
  };
  for (const auto& c : cases) EXPECT_EQ(rejection(c.name, json::parse(c.args)), c.text) << c.name << " " << c.args;
}

TEST(Dispatcher, ABytesPayloadMissesEveryStringArgument) {
  const auto answer = call("read_text_file", nullptr);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->payload,
            "invalid args `path` for command `read_text_file`: command read_text_file expected a value for key path "
            "but the IPC call used a bytes payload");
}

TEST(Dispatcher, PrintingNeedsTheCallingWindow) {
  const json args = {{"job", json::object()}};
  EXPECT_EQ(rejection("print_document", args), "current webview is not a WebviewWindow");
}

TEST(Dispatcher, SelectsByExactNameOnly) {
  const json args = {{"path", "a"}};
  for (const char* name : {"Read_Text_File", "read_text_file ", " read_text_file", "read_text", "readTextFile", "",
                           "plugin:window|show"}) {
    EXPECT_FALSE(call(name, &args).has_value()) << name;
  }
}

TEST(Dispatcher, PassesValidArgumentsToTheBodyAndIgnoresExtraKeys) {
  // An empty path passes decoding; whatever the body answers, it is not a decoding text.
  for (const json& args : {json{{"path", ""}}, json{{"path", "   "}, {"extra", 1}, {"PATH", 2}}}) {
    const auto answer = call("read_text_file", &args);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload.rfind("invalid args", 0), std::string::npos) << answer->payload;
  }
}

}  // namespace
}  // namespace lumora::commands
