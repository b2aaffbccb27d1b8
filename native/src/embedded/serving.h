#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "embedded/file_table.h"

namespace lumora::embedded {

struct ServedFile {
  std::string path;  // the table path that answered
  std::string content_type;
  std::vector<unsigned char> bytes;
};

// The table path a request path stands for: one trailing "/" dropped, percent-decoded,
// with a leading "/"; empty means "/index.html".
std::string request_to_table_path(std::string_view request_path);

// Answers a request of the web view: P, P + ".html", P + "/index.html", then "/index.html".
// Nothing only when even the page is missing or damaged.
std::optional<ServedFile> serve(const EmbeddedFileTable& table, std::string_view request_path);

// Sent with every file served: no frame, object or embed loads in the page (workers only from
// its own files), and no <base> redirects its relative addresses (the page uses none of them).
inline constexpr const char* kPagePolicy =
    "frame-src 'none'; child-src 'none'; worker-src 'self'; object-src 'none'; base-uri 'none'";

// The content type for a file path, by its extension.
std::string content_type_for(std::string_view path);

}  // namespace lumora::embedded
