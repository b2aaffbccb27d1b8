#include "print/print_job.h"

#include <array>
#include <functional>
#include <variant>

#include "print/text_rules.h"

namespace lumora::print {
namespace {

using json = nlohmann::json;

std::string invalid_type(const json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

// Each field reads one JSON value into the job, or gives the decoding text.
using FieldReader = std::function<std::optional<std::string>(const json&, PrintJob&)>;

FieldReader text_field(std::string PrintJob::*member) {
  return [member](const json& v, PrintJob& job) -> std::optional<std::string> {
    if (!v.is_string()) return invalid_type(v, "a string");
    job.*member = v.get<std::string>();
    return std::nullopt;
  };
}

FieldReader number_field(uint32_t PrintJob::*member) {
  return [member](const json& v, PrintJob& job) -> std::optional<std::string> {
    // A value built in code may hold a non-negative number as signed.
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0)) {
      const auto n = v.get<uint64_t>();
      if (n > 0xFFFFFFFFull) return "invalid value: " + describe_json_value(v) + ", expected u32";
      job.*member = static_cast<uint32_t>(n);
      return std::nullopt;
    }
    if (v.is_number_integer()) return "invalid value: " + describe_json_value(v) + ", expected u32";
    return invalid_type(v, "u32");
  };
}

struct Field {
  const char* key;
  FieldReader read;
};

const std::array<Field, 10>& fields() {
  static const std::array<Field, 10> table = {{
      {"printer", text_field(&PrintJob::printer)},
      {"copies", number_field(&PrintJob::copies)},
      {"collate",
       [](const json& v, PrintJob& job) -> std::optional<std::string> {
         if (!v.is_boolean()) return invalid_type(v, "a boolean");
         job.collate = v.get<bool>();
         return std::nullopt;
       }},
      {"orientation", text_field(&PrintJob::orientation)},
      {"color", text_field(&PrintJob::color)},
      {"sides", text_field(&PrintJob::sides)},
      {"pages", text_field(&PrintJob::pages)},
      {"paper", text_field(&PrintJob::paper)},
      {"scale", number_field(&PrintJob::scale)},
      {"pagesPerSide", number_field(&PrintJob::pages_per_side)},
  }};
  return table;
}

constexpr std::string_view kPageHint = "Enter pages like 1-3, 5.";

}  // namespace

Result<PrintJob> decode_print_job(const json& job) {
  PrintJob out;
  if (job.is_object()) {
    // The object is a sorted map: keys are visited in byte order, one value per key.
    for (const auto& [key, value] : job.items()) {
      for (const auto& field : fields()) {
        if (key != field.key) continue;
        if (auto error = field.read(value, out)) return fail(*error);
      }
    }
    return out;
  }
  if (job.is_array()) {
    if (job.size() > fields().size()) {
      return fail("invalid length " + std::to_string(job.size()) + ", expected fewer elements in array");
    }
    for (size_t i = 0; i < job.size(); ++i) {
      if (auto error = fields()[i].read(job[i], out)) return fail(*error);
    }
    return out;
  }
  return fail(invalid_type(job, "struct PrintJob"));
}

Result<uint32_t> parse_page_number(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return fail(std::string(kPageHint));
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return fail(std::string(kPageHint));
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return fail(std::string(kPageHint));
  }
  if (value == 0) return fail("Page numbers start at 1.");
  return static_cast<uint32_t>(value);
}

Result<std::string> normalise_page_ranges(std::string_view text) {
  text = trim_white_space(text);
  const auto is_all = [](std::string_view t) {
    return t.size() == 3 && (t[0] | 0x20) == 'a' && (t[1] | 0x20) == 'l' && (t[2] | 0x20) == 'l';
  };
  if (text.empty() || is_all(text)) return std::string();
  if (text.size() > 200) return fail("That page range is too long.");
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string_view item =
        trim_white_space(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (item.empty()) return fail(std::string(kPageHint));
    if (!out.empty()) out += ',';
    const size_t hyphen = item.find('-');
    if (hyphen == std::string_view::npos) {
      auto n = parse_page_number(item);
      if (!n) return n.error();
      out += std::to_string(n.value());
    } else {
      auto low = parse_page_number(item.substr(0, hyphen));
      if (!low) return low.error();
      auto high = parse_page_number(item.substr(hyphen + 1));
      if (!high) return high.error();
      if (low.value() > high.value()) return fail("A page range has to start at the lower page.");
      out += std::to_string(low.value());
      if (low.value() < high.value()) out += '-' + std::to_string(high.value());
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::optional<PaperSize> paper_size(std::string_view paper) {
  if (paper == "a4") return PaperSize{"a4", 210.0 / 25.4, 297.0 / 25.4};
  if (paper == "legal") return PaperSize{"legal", 8.5, 14.0};
  if (paper == "letter") return PaperSize{"letter", 8.5, 11.0};
  return std::nullopt;
}

Result<PrintRequest> check_print_job(const PrintJob& job) {
  PrintRequest r;
  const std::string_view printer = trim_white_space(job.printer);
  if (printer.size() > 220 || printer.find_first_of("\n\r") != std::string_view::npos) {
    return fail("That printer name is not valid.");
  }
  r.copies = job.copies == 0 ? 1 : std::min<uint32_t>(job.copies, 99);
  r.scale_factor = std::clamp<uint32_t>(job.scale, 10, 200) / 100.0;
  switch (job.pages_per_side) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 9:
    case 16:
      r.pages_per_side = job.pages_per_side;
      break;
    default:
      r.pages_per_side = 1;
  }
  r.landscape = job.orientation == "landscape";
  r.grayscale = job.color == "grayscale";
  r.sides = job.sides == "long-edge"    ? Sides::two_sided_long_edge
            : job.sides == "short-edge" ? Sides::two_sided_short_edge
                                        : Sides::one_sided;
  r.collate = job.collate;
  r.printer = std::string(printer);
  auto ranges = normalise_page_ranges(job.pages);
  if (!ranges) return ranges.error();
  r.page_ranges = std::move(ranges.value());
  r.paper = paper_size(job.paper);
  return r;
}

}  // namespace lumora::print
