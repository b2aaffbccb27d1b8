#include "print/printer_paper.h"

#include <cups/cups.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "print/cups_handles.h"
#include "print/cups_job.h"

namespace lumora::print {
namespace {

constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

std::optional<PaperPoints> from_hundredths(int width, int length) {
  if (width <= 0 || length <= 0) return std::nullopt;
  const double a = width * kPointsPerHundredthMm, b = length * kPointsPerHundredthMm;
  return PaperPoints{std::min(a, b), std::max(a, b)};
}

// The first line's first word of a paperconf file ("a4", "letter"); '#' starts a comment.
std::optional<std::string> first_word(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos) continue;
    return line.substr(begin, line.find_first_of(" \t\r", begin) - begin);
  }
  return std::nullopt;
}

// The printer's own default paper: media-default, then media-col-default's media-size.
std::optional<PaperPoints> printer_default_paper(http_t* http, const cups_dest_t& dest) {
  const char* uri = cupsGetOption("printer-uri-supported", dest.num_options, dest.options);
  if (!uri) return std::nullopt;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"media-default", "media-col-default"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  IppPtr response(cupsDoRequest(http, request, "/"));
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return std::nullopt;
  if (ipp_attribute_t* media = ippFindAttribute(response.get(), "media-default", IPP_TAG_ZERO)) {
    if (const char* name = ippGetString(media, 0, nullptr)) {
      if (auto paper = media_paper(name)) return paper;
    }
  }
  if (ipp_attribute_t* col = ippFindAttribute(response.get(), "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
    ipp_t* value = ippGetCollection(col, 0);
    ipp_attribute_t* size = value ? ippFindAttribute(value, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
    ipp_t* dims = size ? ippGetCollection(size, 0) : nullptr;
    if (dims) {
      ipp_attribute_t* x = ippFindAttribute(dims, "x-dimension", IPP_TAG_INTEGER);
      ipp_attribute_t* y = ippFindAttribute(dims, "y-dimension", IPP_TAG_INTEGER);
      if (x && y) return from_hundredths(ippGetInteger(x, 0), ippGetInteger(y, 0));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<PaperPoints> media_paper(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string text(name);
  const pwg_media_t* media = pwgMediaForPWG(text.c_str());
  if (!media) media = pwgMediaForLegacy(text.c_str());
  if (!media) media = pwgMediaForPPD(text.c_str());
  if (!media) {
    // paperconf writes its names in lower case ("a4", "letter"), PPD files capitalised.
    std::string capitalised = text;
    capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    media = pwgMediaForPPD(capitalised.c_str());
  }
  if (!media) return std::nullopt;
  return from_hundredths(media->width, media->length);
}

std::optional<std::string> paperconf_name(const std::string& papersize_file) {
  if (const char* name = std::getenv("PAPERSIZE"); name && *name) return std::string(name);
  if (const char* file = std::getenv("PAPERCONF"); file && *file) return first_word(file);
  return first_word(papersize_file);
}

DestinationPaper destination_paper(const std::string& printer) {
  DestinationPaper answer;
  DestPtr dest(find_destination(printer));
  HttpPtr http = connect_to_server(10000);
  if (!http) {
    answer.state = DestinationPaper::State::no_server;
    return answer;
  }
  if (!dest || !destination_takes_jobs(*dest)) {
    answer.state = DestinationPaper::State::unavailable;
    return answer;
  }
  // cupsGetDestMediaDefault is not asked: it answers US Letter for queues that hold A4.
  answer.paper = printer_default_paper(http.get(), *dest);
  if (!answer.paper) {
    if (const char* media = cupsGetOption("media", dest->num_options, dest->options)) answer.paper = media_paper(media);
  }
  if (!answer.paper) {
    if (auto name = paperconf_name()) answer.paper = media_paper(*name);
  }
  return answer;
}

}  // namespace lumora::print
