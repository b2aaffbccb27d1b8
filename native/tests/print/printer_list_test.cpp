#include "print/printer_list.h"

#include <gtest/gtest.h>

#include "print/text_rules.h"

namespace lumora::print {
namespace {

struct ListCase {
  const char* title;
  std::vector<PrinterRecord> records;
  std::optional<std::string> default_name;
  const char* json;
};

PrinterRecord rec(std::string name, bool attribute = false) { return {std::move(name), attribute}; }

TEST(PrinterList, CleansDeduplicatesMarksAndOrders) {
  const std::vector<ListCase> cases = {
      {"nothing", {}, std::nullopt, "[]"},
      {"letter case duplicates keep the first",
       {rec("Office"), rec("office"), rec("OFFICE")},
       std::nullopt,
       R"([{"name":"Office","default":false}])"},
      {"default name compared exactly", {rec("laser"), rec("Laser")}, "Laser", R"([{"name":"laser","default":false}])"},
      {"default first, then lower-cased byte order",
       {rec("alpha"), rec("Beta"), rec("Zeta")},
       "Zeta",
       R"([{"name":"Zeta","default":true},{"name":"alpha","default":false},{"name":"Beta","default":false}])"},
      {"spaces kept and sorted first, blank names dropped",
       {rec("Mono"), rec("  Proof  "), rec("   "), rec("\xE3\x80\x80\t"), rec("7th floor")},
       std::nullopt,
       R"([{"name":"  Proof  ","default":false},{"name":"7th floor","default":false},{"name":"Mono","default":false}])"},
      {"names that are not UTF-8 text are left out, and a default name that is not text matches nothing",
       {rec("Lumora_\xE9t\xE9", true), rec("caf\xC3\xA9"), rec("\xC0\xAF"), rec("\xED\xA0\x80"),
        rec("x\xF4\x90\x80\x80")},
       "Lumora_\xE9t\xE9",
       "[{\"name\":\"caf\xC3\xA9\",\"default\":false}]"},
      {"shorter prefix first",
       {rec("Printer 2"), rec("Printer")},
       std::nullopt,
       R"([{"name":"Printer","default":false},{"name":"Printer 2","default":false}])"},
      {"several default attributes without a default name: the first after sorting",
       {rec("zulu", true), rec("mike"), rec("bravo", true)},
       std::nullopt,
       R"([{"name":"bravo","default":true},{"name":"zulu","default":false},{"name":"mike","default":false}])"},
      {"a default name wins over the attribute",
       {rec("a", true), rec("b")},
       "b",
       R"([{"name":"b","default":true},{"name":"a","default":false}])"},
      {"an empty default name counts as none",
       {rec("a"), rec("b", true)},
       "",
       R"([{"name":"b","default":true},{"name":"a","default":false}])"},
      {"records without a name are skipped",
       {{std::nullopt, true}, rec("x")},
       std::nullopt,
       R"([{"name":"x","default":false}])"},
      {"quotes, backslashes and controls escaped; non-ASCII as is",
       {rec("Say \"hi\"\\ \x01\x1f\b\t\n\f\r"), rec("Drucker Bür")},
       std::nullopt,
       "[{\"name\":\"Drucker B\xC3\xBCr\",\"default\":false},"
       "{\"name\":\"Say \\\"hi\\\"\\\\ \\u0001\\u001f\\b\\t\\n\\f\\r\",\"default\":false}]"},
      // ΟΔΟΣ lower-cases to οδος with a final sigma; the hand-lowered οδοσ is a different name.
      {"final sigma",
       {rec("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), rec("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"),
        rec("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83")},
       std::nullopt,
       "[{\"name\":\"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\",\"default\":false},"
       "{\"name\":\"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83\",\"default\":false}]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printer_list_json(build_printer_list(c.records, c.default_name)), c.json) << c.title;
  }
}

TEST(PrinterList, UnicodeRules) {
  EXPECT_EQ(unicode_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 X"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 x");
  EXPECT_EQ(unicode_lower("\xCE\xA3"), "\xCF\x83");   // a lone capital sigma is no word end
  EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");  // full mapping: İ gives two code points
  const std::vector<std::pair<std::string, std::string>> trims = {
      {" \t\n\v\f\r a b \xC2\x85\xC2\xA0", "a b"},
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A x \xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80", "x"},
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},  // zero width space is not White_Space
      {"\xFF x \xFF", "\xFF x \xFF"},
      {"   ", ""},
  };
  for (const auto& [in, out] : trims) EXPECT_EQ(trim_white_space(in), out) << in;
}

TEST(ResultCodeText, MessageAndCode) {
  EXPECT_EQ(result_code_text("The printer is not available.", 0x80070709),
            "The printer is not available. (0x80070709)");
  EXPECT_EQ(result_code_text("No destination\r\n \t", 0x406), "No destination (0x00000406)");
  EXPECT_EQ(result_code_text(" \n", 0x503), "0x00000503");
  EXPECT_EQ(result_code_text("", 0), "0x00000000");
}

}  // namespace
}  // namespace lumora::print
