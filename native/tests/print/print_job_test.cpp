#include "print/print_job.h"

#include <gtest/gtest.h>

namespace lumora::print {
namespace {

using json = nlohmann::json;

std::string decode_error(const char* text) {
  auto job = decode_print_job(json::parse(text));
  return job ? std::string("(decoded)") : job.error().message;
}

TEST(PrintJobDecoding, Refused) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"5", "invalid type: integer `5`, expected struct PrintJob"},
      {"\"x\"", "invalid type: string \"x\", expected struct PrintJob"},
      {"null", "invalid type: null, expected struct PrintJob"},
      {"true", "invalid type: boolean `true`, expected struct PrintJob"},
      {"[1,2,3,4,5,6,7,8,9,10,11]", "invalid length 11, expected fewer elements in array"},
      {R"({"copies":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"copies":1e2})", "invalid type: floating point `100.0`, expected u32"},
      {R"({"scale":0.25})", "invalid type: floating point `0.25`, expected u32"},
      {R"({"copies":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"copies":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"pagesPerSide":"2"})", "invalid type: string \"2\", expected u32"},
      {R"({"printer":null})", "invalid type: null, expected a string"},
      {R"({"printer":5})", "invalid type: integer `5`, expected a string"},
      {R"({"paper":[]})", "invalid type: sequence, expected a string"},
      {R"({"pages":{}})", "invalid type: map, expected a string"},
      {R"({"collate":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"collate":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"printer":"say \"a\\b\"","copies":null})", "invalid type: null, expected u32"},
      {R"({"orientation":"say \"a\\b\""})", "(decoded)"},
      {R"({"color":false})", "invalid type: boolean `false`, expected a string"},
      {R"(["HP", true])", "invalid type: boolean `true`, expected u32"},
      {R"(["HP", 1, 0])", "invalid type: integer `0`, expected a boolean"},
  };
  for (const auto& [in, text] : cases) EXPECT_EQ(decode_error(in), text) << in;
  EXPECT_EQ(describe_json_value(json("a\"b\\c")), "string \"a\\\"b\\\\c\"");
}

TEST(PrintJobDecoding, ObjectAndArrayForms) {
  for (const char* text : {"{}", "[]"}) {
    auto job = decode_print_job(json::parse(text));
    ASSERT_TRUE(job) << text;
    EXPECT_EQ(job.value().printer, "");
    EXPECT_EQ(job.value().copies, 1u);
    EXPECT_TRUE(job.value().collate);
    EXPECT_EQ(job.value().scale, 100u);
    EXPECT_EQ(job.value().pages_per_side, 1u);
  }
  auto hp = decode_print_job(json::parse(R"(["HP", 2])"));
  ASSERT_TRUE(hp);
  EXPECT_EQ(hp.value().printer, "HP");
  EXPECT_EQ(hp.value().copies, 2u);
  EXPECT_TRUE(hp.value().collate);

  auto full =
      decode_print_job(json::parse(R"(["P", 3, false, "landscape", "grayscale", "long-edge", "1-2", "a4", 50, 4])"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full.value().pages, "1-2");
  EXPECT_EQ(full.value().paper, "a4");
  EXPECT_EQ(full.value().scale, 50u);
  EXPECT_EQ(full.value().pages_per_side, 4u);
  EXPECT_FALSE(full.value().collate);

  // Unknown and differently cased keys are ignored; a repeated key counts once, last value.
  auto odd = decode_print_job(json::parse(R"({"margin":3,"PagesPerSide":4,"copies":2,"copies":7})"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd.value().pages_per_side, 1u);
  EXPECT_EQ(odd.value().copies, 7u);
  auto top = decode_print_job(json::parse(R"({"copies":4294967295})"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top.value().copies, 4294967295u);
}

TEST(PrintJobChecks, Normalised) {
  struct Case {
    const char* job;
    uint32_t copies, scale_percent, per_side;
    bool landscape, grayscale;
    Sides sides;
    const char* paper;  // "" when absent
    const char* printer;
  };
  const std::vector<Case> cases = {
      {"{}", 1, 100, 1, false, false, Sides::one_sided, "", ""},
      {R"({"copies":0,"scale":5,"pagesPerSide":3})", 1, 10, 1, false, false, Sides::one_sided, "", ""},
      {R"({"copies":500,"scale":250,"pagesPerSide":16})", 99, 200, 16, false, false, Sides::one_sided, "", ""},
      {R"({"copies":99,"scale":10,"pagesPerSide":6})", 99, 10, 6, false, false, Sides::one_sided, "", ""},
      {R"({"orientation":"Landscape","color":"grayscale ","paper":"A4"})", 1, 100, 1, false, false, Sides::one_sided,
       "", ""},
      {R"({"orientation":"landscape","color":"grayscale","sides":"long-edge","paper":"a4"})", 1, 100, 1, true, true,
       Sides::two_sided_long_edge, "a4", ""},
      {R"({"sides":"short-edge","paper":"legal","printer":"  Office \u3000"})", 1, 100, 1, false, false,
       Sides::two_sided_short_edge, "legal", "Office"},
      {R"({"sides":"Short-edge","paper":"letter","pagesPerSide":9})", 1, 100, 9, false, false, Sides::one_sided,
       "letter", ""},
  };
  for (const auto& c : cases) {
    auto r = check_print_job(decode_print_job(json::parse(c.job)).value());
    ASSERT_TRUE(r) << c.job;
    EXPECT_EQ(r.value().copies, c.copies) << c.job;
    EXPECT_DOUBLE_EQ(r.value().scale_factor, c.scale_percent / 100.0) << c.job;
    EXPECT_EQ(r.value().pages_per_side, c.per_side) << c.job;
    EXPECT_EQ(r.value().landscape, c.landscape) << c.job;
    EXPECT_EQ(r.value().grayscale, c.grayscale) << c.job;
    EXPECT_EQ(r.value().sides, c.sides) << c.job;
    EXPECT_EQ(r.value().paper ? r.value().paper->name : "", c.paper) << c.job;
    EXPECT_EQ(r.value().printer, c.printer) << c.job;
  }
  const auto a4 = paper_size("a4");
  EXPECT_DOUBLE_EQ(a4->width_in, 8.267716535433072);
  EXPECT_DOUBLE_EQ(a4->height_in, 11.692913385826772);
  EXPECT_DOUBLE_EQ(paper_size("legal")->height_in, 14);
  EXPECT_DOUBLE_EQ(paper_size("letter")->height_in, 11);
}

TEST(PrintJobChecks, PrinterNameAndPages) {
  const std::string bad_name = "That printer name is not valid.";
  const std::string hint = "Enter pages like 1-3, 5.";
  const std::string zero = "Page numbers start at 1.";
  const std::string order = "A page range has to start at the lower page.";
  const std::string long_text = "That page range is too long.";
  // 110 two-byte letters plus one byte: 221 bytes in 111 characters.
  std::string name221;
  for (int i = 0; i < 110; ++i) name221 += "\xC3\xA9";
  name221 += "x";
  const std::string name220 = name221.substr(0, 220);
  const std::string pages201 = "  1" + std::string(199, ',') + "2\t";  // 201 bytes once trimmed
  struct Case {
    std::string printer, pages, expect;  // expect: normalised pages, or "!" + message
  };
  const std::vector<Case> cases = {
      {"", " 1 - 3 , 5", "1-3,5"},
      {"", "007", "7"},
      {"", "+3", "3"},
      {"", "4-4", "4"},
      {"", "5,1-3,5", "5,1-3,5"},
      {"", "ALL", ""},
      {"", " aLl ", ""},
      {"", "", ""},
      {"", "\xE3\x80\x80", ""},
      {"", "4294967295", "4294967295"},
      {"", "1-3-5", "!" + hint},
      {"", "1,,2", "!" + hint},
      {"", "1,", "!" + hint},
      {"", "-3", "!" + hint},
      {"", "+", "!" + hint},
      {"", "3-", "!" + hint},
      {"", "1.5", "!" + hint},
      {"", "alls", "!" + hint},
      {"", "4294967296", "!" + hint},
      {"", "99999999999999999999", "!" + hint},
      {"", "0", "!" + zero},
      {"", "3-0", "!" + zero},
      {"", "0-x", "!" + zero},
      {"", "x-0", "!" + hint},
      {"", "5-3", "!" + order},
      {"", pages201, "!" + long_text},
      {"", std::string(200, ','), "!" + hint},
      {name220, "1", "1"},
      {name221, "1", "!" + bad_name},
      {"Office\nTwo", "1", "!" + bad_name},
      {"Office\rTwo", "1", "!" + bad_name},
      {" Office\n", "1", "1"},               // the line break is trimmed away
      {"Office\nTwo", "0", "!" + bad_name},  // the name is checked before the pages
  };
  for (const auto& c : cases) {
    PrintJob job;
    job.printer = c.printer;
    job.pages = c.pages;
    auto r = check_print_job(job);
    const std::string got = r ? r.value().page_ranges : "!" + r.error().message;
    EXPECT_EQ(got, c.expect) << "printer=" << c.printer.size() << " bytes, pages=" << c.pages;
  }
}

TEST(PrintJobChecks, ParsePageNumber) {
  EXPECT_EQ(parse_page_number(" +12 ").value(), 12u);
  EXPECT_EQ(parse_page_number("0004294967295").value(), 4294967295u);
  EXPECT_EQ(parse_page_number("-1").error().message, "Enter pages like 1-3, 5.");
  EXPECT_EQ(parse_page_number("++1").error().message, "Enter pages like 1-3, 5.");
  EXPECT_EQ(parse_page_number("\xD9\xA3").error().message, "Enter pages like 1-3, 5.");  // Arabic-Indic 3
  EXPECT_EQ(parse_page_number("000").error().message, "Page numbers start at 1.");
}

}  // namespace
}  // namespace lumora::print
