#include "print/page_layout.h"

#include <gtest/gtest.h>

#include <tuple>

namespace lumora::print {
namespace {

constexpr const char* kPageRule =
    "@media print{@page{size:A4 landscape;margin:20mm;background:#ffffff;"
    "@top-left{content:none}@top-center{content:none}@top-right{content:none}"
    "@bottom-left{content:none}@bottom-center{content:none}"
    "@bottom-right{content:counter(page) \" / \" counter(pages);font-family:\"Segoe UI\",sans-serif;"
    "font-size:9pt;color:#3d4a44}}}";

TEST(PageRule, ReadsMarginAndPageNumber) {
  const auto rule = parse_page_rule(kPageRule);
  EXPECT_DOUBLE_EQ(rule.margin_top_mm, 20);
  EXPECT_DOUBLE_EQ(rule.margin_left_mm, 20);
  EXPECT_TRUE(rule.page_number);
  EXPECT_DOUBLE_EQ(rule.number_font_pt, 9);
  EXPECT_NEAR(rule.number_rgb[0], 0x3d / 255.0, 1e-9);
  EXPECT_NEAR(rule.number_rgb[2], 0x44 / 255.0, 1e-9);

  const auto spaced = parse_page_rule(
      "@media print {\n  @page {\n    size: auto;\n    margin: 8mm 12mm;\n"
      "    @bottom-right { content: counter(page) ' / ' counter(pages); font-size: 12px; color: #fff; }\n  }\n}");
  EXPECT_DOUBLE_EQ(spaced.margin_top_mm, 8);
  EXPECT_DOUBLE_EQ(spaced.margin_right_mm, 12);
  EXPECT_DOUBLE_EQ(spaced.margin_bottom_mm, 8);
  EXPECT_DOUBLE_EQ(spaced.margin_left_mm, 12);
  EXPECT_DOUBLE_EQ(spaced.number_font_pt, 9);  // 12px
  EXPECT_DOUBLE_EQ(spaced.number_rgb[1], 1);

  for (const char* none : {"", "body{margin:3mm}", "@media print{@page{margin:1mm;@bottom-right{content:none}}}"}) {
    const auto rule_none = parse_page_rule(none);
    EXPECT_FALSE(rule_none.page_number) << none;
  }
  EXPECT_DOUBLE_EQ(parse_page_rule("body{margin:3mm}").margin_top_mm, 0);
}

TEST(PageLayout, VirtualPaperScalesBackToTheChosenPaper) {
  PageRule rule;
  rule.margin_top_mm = rule.margin_right_mm = rule.margin_bottom_mm = rule.margin_left_mm = 20;
  const auto a4 = paper_points(*paper_size("a4"));
  const auto plan = plan_layout(a4, true, 0.5, rule);
  EXPECT_NEAR(plan.virtual_width_mm, 420, 1e-9);
  EXPECT_NEAR(plan.virtual_height_mm, 594, 1e-9);
  EXPECT_NEAR(plan.margin_left_mm, 40, 1e-9);
  EXPECT_NEAR(plan.sheet_width_pt, 297 / 25.4 * 72, 1e-9);  // landscape: long side across
  EXPECT_NEAR(plan.sheet_height_pt, 210 / 25.4 * 72, 1e-9);
  // The number sits inside the bottom margin, right-aligned with the text column.
  const double margin_pt = 20 / 25.4 * 72;
  EXPECT_NEAR(plan.number_right_pt, plan.sheet_width_pt - margin_pt, 1e-9);
  EXPECT_GT(plan.number_baseline_pt, plan.sheet_height_pt - margin_pt);
  EXPECT_LT(plan.number_baseline_pt, plan.sheet_height_pt);
}

TEST(PageLayout, SelectPages) {
  using V = std::vector<uint32_t>;
  EXPECT_EQ(select_pages("", 3), (V{1, 2, 3}));
  EXPECT_EQ(select_pages("5,1-2,5", 6), (V{1, 2, 5}));
  EXPECT_EQ(select_pages("2-4294967295", 3), (V{2, 3}));
  EXPECT_EQ(select_pages("7", 3), V{});
  EXPECT_EQ(select_pages("", 0), V{});
}

TEST(PageLayout, JobOptions) {
  PrintRequest r;
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(job_options(r), (Options{{"copies", "1"},
                                     {"multiple-document-handling", "separate-documents-collated-copies"},
                                     {"sides", "one-sided"},
                                     {"print-color-mode", "color"},
                                     {"number-up", "1"}}));
  r.copies = 3;
  r.collate = false;
  r.sides = Sides::two_sided_short_edge;
  r.grayscale = true;
  r.pages_per_side = 4;
  r.landscape = true;
  r.paper = paper_size("legal");
  r.page_ranges = "2-3";  // never sent: the pages are chosen before submission
  EXPECT_EQ(job_options(r), (Options{{"copies", "3"},
                                     {"multiple-document-handling", "separate-documents-uncollated-copies"},
                                     {"sides", "two-sided-short-edge"},
                                     {"print-color-mode", "monochrome"},
                                     {"number-up", "4"},
                                     {"media", "na_legal_8.5x14in"},
                                     {"orientation-requested", "4"}}));
}

TEST(PageLayout, CompletionScripts) {
  const std::string finished = "window.dispatchEvent(new CustomEvent('ondel-print-finished',{detail:";
  const std::string after = "window.dispatchEvent(new Event('afterprint'))";
  const std::vector<std::tuple<PrintOutcome, uint32_t, std::string>> cases = {
      {PrintOutcome::printed, 0, "{ok:true}"},
      {PrintOutcome::printer_unavailable, 0, "{ok:false,message:'That printer is not available.'}"},
      {PrintOutcome::no_server, 0, "{ok:false,message:'No print server is reachable.'}"},
      {PrintOutcome::pages_out_of_range, 6, "{ok:false,message:'This document has 6 pages.'}"},
      {PrintOutcome::pages_out_of_range, 1, "{ok:false,message:'This document has 1 page.'}"},
      {PrintOutcome::not_finished, 0, "{ok:false,message:'Printing did not finish.'}"},
  };
  for (const auto& [outcome, pages, detail] : cases) {
    EXPECT_EQ(finished_script(outcome, pages), finished + detail + "}));") << detail;
    EXPECT_EQ(completion_script(outcome, pages), finished + detail + "}));" + after) << detail;
  }
  EXPECT_EQ(afterprint_script(), after);
}

}  // namespace
}  // namespace lumora::print
