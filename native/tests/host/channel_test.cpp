#include <gtest/gtest.h>

#include <set>

#include "channel/app_origin.h"
#include "channel/channel_key.h"
#include "channel/channel_message.h"

namespace lumora::channel {
namespace {

TEST(ChannelKey, Z85WritesFourBytesAsFiveDigitsMostSignificantFirst) {
  const std::vector<std::uint8_t> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff}), "%nSc0");
}

TEST(ChannelKey, IsTwentyZ85CharactersMadeOncePerProcess) {
  const std::string& key = process_channel_key();
  ASSERT_EQ(key.size(), 20u);
  const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  for (char c : key) EXPECT_NE(digits.find(c), std::string::npos) << c;
  EXPECT_EQ(&process_channel_key(), &key);
  EXPECT_EQ(process_channel_key(), key);
  EXPECT_TRUE(same_key(key, std::string(key)));
  EXPECT_FALSE(same_key(key, key.substr(1)));
  EXPECT_FALSE(same_key(key, std::string(20, '0')));
}

TEST(ChannelMessage, AcceptsAWellFormedCallWithTheKey) {
  const std::string key = "0123456789abcdefghij";
  auto call =
      parse_channel_message(R"({"key":"0123456789abcdefghij","cmd":"read_text_file","args":{"path":"a"}})", key);
  ASSERT_TRUE(call);
  EXPECT_EQ(call.value().cmd, "read_text_file");
  EXPECT_EQ(call.value().args, (nlohmann::json{{"path", "a"}}));
  EXPECT_FALSE(call.value().bytes_payload);

  auto bytes = parse_channel_message(R"({"key":"0123456789abcdefghij","cmd":"x","bytes":true})", key);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes.value().bytes_payload);
  EXPECT_TRUE(bytes.value().args.is_null());

  auto no_args = parse_channel_message(R"({"key":"0123456789abcdefghij","cmd":"x"})", key);
  ASSERT_TRUE(no_args);
  EXPECT_EQ(no_args.value().args, nlohmann::json::object());
}

TEST(ChannelMessage, RefusesMalformedOrUnkeyedMessagesWithOneText) {
  const std::string key = "0123456789abcdefghij";
  const struct {
    std::string message;
    std::string error;
  } cases[] = {
      {"", "Invalid command call"},
      {"{", "Invalid command call"},
      {"null", "Invalid command call"},
      {"[1,2]", "Invalid command call"},
      {R"("text")", "Invalid command call"},
      {R"({"key":"0123456789abcdefghij"})", "Invalid command call"},
      {R"({"key":"0123456789abcdefghij","cmd":null})", "Invalid command call"},
      {R"({"key":"0123456789abcdefghij","cmd":["x"]})", "Invalid command call"},
      {R"({"key":"0123456789abcdefghij","cmd":"x","bytes":1})", "Invalid command call"},
      {R"({"cmd":"read_text_file"})", "Command read_text_file not allowed by ACL"},
      {R"({"key":"0123456789abcdefghiJ","cmd":"read_text_file"})", "Command read_text_file not allowed by ACL"},
      {R"({"key":"0123456789abcdefghij ","cmd":"read_text_file"})", "Command read_text_file not allowed by ACL"},
      {R"({"key":0,"cmd":"read_text_file"})", "Command read_text_file not allowed by ACL"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_channel_message(c.message, key);
    ASSERT_FALSE(parsed) << c.message;
    EXPECT_EQ(parsed.error().message, c.error) << c.message;
  }
  // Larger than any call may be: refused before it is read.
  const std::string huge(kMaxMessageBytes + 1, ' ');
  EXPECT_EQ(parse_channel_message(huge, key).error().message, "Invalid command call");
}

// A page's call nested far down once ended the host when the event plugin wrote its payload
// out again; such a call is refused unread, one nested as deep as allowed still works.
TEST(ChannelMessage, RefusesCallsNestedTooDeep) {
  const std::string key = "0123456789abcdefghij";
  const auto emit = [&](std::size_t levels, std::string_view open, std::string_view close) {
    std::string payload;
    for (std::size_t i = 0; i < levels; ++i) payload += open;
    payload += "1";
    for (std::size_t i = 0; i < levels; ++i) payload += close;
    return R"({"key":"0123456789abcdefghij","cmd":"plugin:event|emit","args":{"event":"e","payload":)" + payload + "}}";
  };
  for (const std::size_t levels : {100'000u, 500'000u}) {
    for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{R"({"a":)", "}"}}) {
      const auto parsed = parse_channel_message(emit(levels, open, close), key);
      ASSERT_FALSE(parsed) << levels << open;
      EXPECT_EQ(parsed.error().message, "The command call is nested more than 512 levels deep.");
    }
  }
  // The envelope and the arguments take two levels; brackets inside strings are text.
  const auto deepest = parse_channel_message(emit(kMaxNesting - 2, "[", "]"), key);
  ASSERT_TRUE(deepest);
  EXPECT_FALSE(deepest.value().args["payload"].dump().empty());
  EXPECT_FALSE(parse_channel_message(emit(kMaxNesting - 1, "[", "]"), key));
  const auto bracketed = parse_channel_message(
      R"({"key":"0123456789abcdefghij","cmd":"x","args":{"s":")" + std::string(2000, '[') + R"(\"{"}})", key);
  ASSERT_TRUE(bracketed);
  EXPECT_EQ(bracketed.value().args["s"], std::string(2000, '[') + "\"{");
}

// Half of a surrogate pair, as the page's writer escapes it, cannot be stored as UTF-8; the
// call is refused with words that say so, where a whole pair passes.
TEST(ChannelMessage, RefusesALoneSurrogateInWords) {
  const std::string key = "0123456789abcdefghij";
  const auto save = [&](const std::string& escaped) {
    return parse_channel_message(
        R"({"key":"0123456789abcdefghij","cmd":"write_text_file","args":{"path":"/a.md","contents":"a)" + escaped +
            R"(b"}})",
        key);
  };
  for (const char* lone : {R"(\ud800)", R"(\udfff)", R"(\ud83d\u0041)", R"(\ude00\ud83d)"}) {
    const auto parsed = save(lone);
    ASSERT_FALSE(parsed) << lone;
    EXPECT_EQ(parsed.error().message,
              "The text holds a lone UTF-16 surrogate (U+D800 to U+DFFF), which cannot be stored as UTF-8.")
        << lone;
  }
  const auto pair = save(R"(\ud83d\ude00)");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair.value().args["contents"], std::string("a\xF0\x9F\x98\x80") + "b");
}

TEST(ChannelMessage, RepliesAreJsonEnvelopes) {
  EXPECT_EQ(reply_ok("[1,\"a\"]"), R"({"ok":true,"value":[1,"a"]})");
  EXPECT_EQ(nlohmann::json::parse(reply_error("say \"no\"\n")),
            (nlohmann::json{{"ok", false}, {"error", "say \"no\"\n"}}));
  // Text that is not UTF-8 still makes valid JSON.
  const auto parsed = nlohmann::json::parse(reply_error(std::string("bad \xff byte")), nullptr, false);
  EXPECT_FALSE(parsed.is_discarded());
}

TEST(AppOrigin, OnlyTheExactOriginIsTheApps) {
  const struct {
    const char* uri;
    bool app;
  } cases[] = {
      {"lumora://localhost/index.html", true},
      {"lumora://localhost/", true},
      {"lumora://localhost", true},
      {"lumora://localhost/assets/x.js?v=1#top", true},
      {"lumora://LOCALHOST/index.html", false},
      {"lumora://LocalHost/", false},
      {"lumora://localhost:8080/index.html", false},
      {"lumora://localhost:/", false},
      {"lumora://user@localhost/index.html", false},
      {"lumora://localhost.example/index.html", false},
      {"lumora://localhostx/", false},
      {"lumora://evil/localhost/", false},
      {"http://localhost/index.html", false},
      {"https://lumora://localhost/", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.app) << (c.uri ? c.uri : "(null)");
}

}  // namespace
}  // namespace lumora::channel
