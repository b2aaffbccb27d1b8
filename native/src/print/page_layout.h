#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "print/print_job.h"

namespace lumora::print {

// What the page's own page rule (its `print-layout` style element) asks of paper.
struct PageRule {
  double margin_top_mm = 0, margin_right_mm = 0, margin_bottom_mm = 0, margin_left_mm = 0;
  bool page_number = false;  // "n / N" at the bottom right
  double number_font_pt = 9;
  double number_rgb[3] = {0, 0, 0};  // 0..1
};

PageRule parse_page_rule(std::string_view css);

// Paper in points, portrait.
struct PaperPoints {
  double width = 0, height = 0;
};
PaperPoints paper_points(const PaperSize& paper);

// The layout pass runs on a virtual paper of paper ÷ scale with margins ÷ scale, so
// that scaling its pages by the factor gives the chosen paper with the chosen margins.
struct LayoutPlan {
  double virtual_width_mm = 0, virtual_height_mm = 0;  // portrait
  double margin_top_mm = 0, margin_right_mm = 0, margin_bottom_mm = 0, margin_left_mm = 0;
  double sheet_width_pt = 0, sheet_height_pt = 0;  // final page, orientation applied
  double scale = 1;
  // The page number's right edge and baseline on the final page (points from top left).
  double number_right_pt = 0, number_baseline_pt = 0;
};
LayoutPlan plan_layout(PaperPoints paper, bool landscape, double scale, const PageRule& rule);

// The pages to keep (1-based, ascending, once each) out of `total`, for normalised ranges.
std::vector<uint32_t> select_pages(std::string_view page_ranges, uint32_t total);

// The job options handed to the print server with the document.
std::vector<std::pair<std::string, std::string>> job_options(const PrintRequest& request);

enum class PrintOutcome { printed, printer_unavailable, no_server, pages_out_of_range, not_finished };

// The script that tells the page how a print ended (`pages`: the document's page count,
// for a range past its end).
std::string finished_script(PrintOutcome outcome, uint32_t pages = 0);

// The script that tells the page the print no longer needs it: the job is with the print
// server, or the print ended before it got there.
std::string afterprint_script();

// Both, for a print that ends before its job reaches the print server.
std::string completion_script(PrintOutcome outcome, uint32_t pages = 0);

}  // namespace lumora::print
