#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_value_text.h"
#include "core/result.h"

namespace lumora::print {

// The page's print job as it arrives (keys, and positions in the array form, in this order).
struct PrintJob {
  std::string printer;
  uint32_t copies = 1;
  bool collate = true;
  std::string orientation;
  std::string color;
  std::string sides;
  std::string pages;
  std::string paper;
  uint32_t scale = 100;
  uint32_t pages_per_side = 1;
};

enum class Sides { one_sided, two_sided_long_edge, two_sided_short_edge };

struct PaperSize {
  std::string name;  // "a4", "legal" or "letter"
  double width_in;   // portrait
  double height_in;
};

// The checked job the print layer works from.
struct PrintRequest {
  std::string printer;      // trimmed; empty means the default destination
  std::string page_ranges;  // normalised; empty means all pages
  uint32_t copies = 1;
  uint32_t pages_per_side = 1;
  double scale_factor = 1.0;
  bool collate = true;
  bool landscape = false;
  bool grayscale = false;
  Sides sides = Sides::one_sided;
  std::optional<PaperSize> paper;
};

// Decodes `job` from its object or array form; the error is the bare decoding text.
Result<PrintJob> decode_print_job(const nlohmann::json& job);

// One page number of a page-range item.
Result<uint32_t> parse_page_number(std::string_view text);

// The typed page selection as normalised page ranges ("" for all pages).
Result<std::string> normalise_page_ranges(std::string_view text);

std::optional<PaperSize> paper_size(std::string_view paper);

// Checks and normalises in the fixed order; the first failing check's message.
Result<PrintRequest> check_print_job(const PrintJob& job);

}  // namespace lumora::print
