#include "print/page_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

namespace lumora::print {
namespace {

struct Block {
  std::map<std::string, std::string> declarations;
  std::map<std::string, Block> nested;  // at-rule name -> block
};

std::string lower_trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads the body of a block starting after its '{' and returns the position after its '}'.
size_t read_block(std::string_view css, size_t pos, Block& block) {
  std::string pending;
  char quote = 0;
  while (pos < css.size()) {
    const char c = css[pos++];
    if (quote) {
      pending.push_back(c);
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      pending.push_back(c);
    } else if (c == '{') {
      Block child;
      pos = read_block(css, pos, child);
      block.nested[lower_trim(pending)] = std::move(child);
      pending.clear();
    } else if (c == ';' || c == '}') {
      const size_t colon = pending.find(':');
      if (colon != std::string::npos) {
        std::string value = pending.substr(colon + 1);
        if (const size_t bang = value.find("!important"); bang != std::string::npos) value.erase(bang);
        block.declarations[lower_trim(pending.substr(0, colon))] = lower_trim(value);
      }
      pending.clear();
      if (c == '}') return pos;
    } else {
      pending.push_back(c);
    }
  }
  return pos;
}

const Block* find_page(const Block& block) {
  for (const auto& [name, child] : block.nested) {
    if (name == "@page" || name.rfind("@page ", 0) == 0) return &child;
  }
  for (const auto& [name, child] : block.nested) {
    if (name.rfind("@media", 0) == 0) {
      if (const Block* page = find_page(child)) return page;
    }
  }
  return nullptr;
}

// A length in millimetres, or nothing for a value that is not one.
std::optional<double> length_mm(std::string_view text) {
  std::string t(text);
  char* end = nullptr;
  const double n = std::strtod(t.c_str(), &end);
  if (end == t.c_str()) return std::nullopt;
  const std::string unit(end);
  if (unit == "mm") return n;
  if (unit == "cm") return n * 10;
  if (unit == "in") return n * 25.4;
  if (unit == "pt") return n * 25.4 / 72;
  if (unit == "px") return n * 25.4 / 96;
  if (unit.empty() && n == 0) return 0.0;
  return std::nullopt;
}

std::vector<std::string> split_spaces(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool parse_colour(const std::string& text, double rgb[3]) {
  if (text.size() != 4 && text.size() != 7) return false;
  if (text[0] != '#') return false;
  const bool shorthand = text.size() == 4;
  for (int i = 0; i < 3; ++i) {
    const std::string part = shorthand ? std::string(2, text[1 + i]) : text.substr(1 + 2 * i, 2);
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 16);
    if (*end != '\0') return false;
    rgb[i] = v / 255.0;
  }
  return true;
}

constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace

PageRule parse_page_rule(std::string_view css) {
  PageRule rule;
  Block root;
  read_block(css, 0, root);
  const Block* page = find_page(root);
  if (!page) return rule;
  if (auto it = page->declarations.find("margin"); it != page->declarations.end()) {
    std::vector<double> values;
    for (const auto& part : split_spaces(it->second)) {
      if (auto mm = length_mm(part)) values.push_back(*mm);
    }
    if (!values.empty() && values.size() <= 4) {
      const size_t n = values.size();
      rule.margin_top_mm = values[0];
      rule.margin_right_mm = values[n > 1 ? 1 : 0];
      rule.margin_bottom_mm = values[n > 2 ? 2 : 0];
      rule.margin_left_mm = values[n > 3 ? 3 : n > 1 ? 1 : 0];
    }
  }
  if (auto box = page->nested.find("@bottom-right"); box != page->nested.end()) {
    const auto& d = box->second.declarations;
    if (auto c = d.find("content"); c != d.end() && c->second.find("counter(page)") != std::string::npos) {
      rule.page_number = true;
    }
    if (auto f = d.find("font-size"); f != d.end()) {
      if (auto mm = length_mm(f->second); mm && *mm > 0) rule.number_font_pt = *mm * kPointsPerMm;
    }
    if (auto c = d.find("color"); c != d.end()) parse_colour(c->second, rule.number_rgb);
  }
  return rule;
}

PaperPoints paper_points(const PaperSize& paper) { return {paper.width_in * 72, paper.height_in * 72}; }

LayoutPlan plan_layout(PaperPoints paper, bool landscape, double scale, const PageRule& rule) {
  LayoutPlan plan;
  plan.scale = scale;
  plan.virtual_width_mm = paper.width / kPointsPerMm / scale;
  plan.virtual_height_mm = paper.height / kPointsPerMm / scale;
  plan.margin_top_mm = rule.margin_top_mm / scale;
  plan.margin_right_mm = rule.margin_right_mm / scale;
  plan.margin_bottom_mm = rule.margin_bottom_mm / scale;
  plan.margin_left_mm = rule.margin_left_mm / scale;
  plan.sheet_width_pt = landscape ? paper.height : paper.width;
  plan.sheet_height_pt = landscape ? paper.width : paper.height;
  // Like a bottom-right margin box: right-aligned with the content, centred in the margin.
  const double bottom_pt = rule.margin_bottom_mm * kPointsPerMm;
  plan.number_right_pt = plan.sheet_width_pt - rule.margin_right_mm * kPointsPerMm;
  plan.number_baseline_pt = plan.sheet_height_pt - bottom_pt / 2 + rule.number_font_pt * 0.35;
  return plan;
}

std::vector<uint32_t> select_pages(std::string_view page_ranges, uint32_t total) {
  std::vector<bool> keep(total + 1, page_ranges.empty());
  size_t start = 0;
  while (!page_ranges.empty()) {
    const size_t comma = page_ranges.find(',', start);
    const std::string item(
        page_ranges.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    const size_t hyphen = item.find('-');
    const unsigned long low = std::strtoul(item.c_str(), nullptr, 10);
    const unsigned long high = hyphen == std::string::npos ? low : std::strtoul(item.c_str() + hyphen + 1, nullptr, 10);
    for (unsigned long p = low; p <= std::min<unsigned long>(high, total); ++p) keep[p] = true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::vector<uint32_t> pages;
  for (uint32_t p = 1; p <= total; ++p) {
    if (keep[p]) pages.push_back(p);
  }
  return pages;
}

std::vector<std::pair<std::string, std::string>> job_options(const PrintRequest& r) {
  std::vector<std::pair<std::string, std::string>> options = {
      {"copies", std::to_string(r.copies)},
      {"multiple-document-handling",
       r.collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies"},
      {"sides", r.sides == Sides::two_sided_long_edge    ? "two-sided-long-edge"
                : r.sides == Sides::two_sided_short_edge ? "two-sided-short-edge"
                                                         : "one-sided"},
      {"print-color-mode", r.grayscale ? "monochrome" : "color"},
      {"number-up", std::to_string(r.pages_per_side)},
  };
  if (r.paper) {
    const std::string& p = r.paper->name;
    options.emplace_back("media", p == "a4"      ? "iso_a4_210x297mm"
                                  : p == "legal" ? "na_legal_8.5x14in"
                                                 : "na_letter_8.5x11in");
  }
  if (r.landscape) options.emplace_back("orientation-requested", "4");
  return options;
}

std::string finished_script(PrintOutcome outcome, uint32_t pages) {
  std::string message;
  switch (outcome) {
    case PrintOutcome::printed:
      return "window.dispatchEvent(new CustomEvent('ondel-print-finished',{detail:{ok:true}}));";
    case PrintOutcome::printer_unavailable:
      message = "That printer is not available.";
      break;
    case PrintOutcome::no_server:
      message = "No print server is reachable.";
      break;
    case PrintOutcome::pages_out_of_range:
      message = "This document has " + std::to_string(pages) + (pages == 1 ? " page." : " pages.");
      break;
    case PrintOutcome::not_finished:
      message = "Printing did not finish.";
      break;
  }
  return "window.dispatchEvent(new CustomEvent('ondel-print-finished',{detail:{ok:false,message:'" + message + "'}}));";
}

std::string afterprint_script() { return "window.dispatchEvent(new Event('afterprint'))"; }

std::string completion_script(PrintOutcome outcome, uint32_t pages) {
  return finished_script(outcome, pages) + afterprint_script();
}

}  // namespace lumora::print
