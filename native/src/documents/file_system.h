#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

// Small POSIX helpers shared by the document and folder commands.
namespace lumora::documents {

// "<system message> (os error <errno>)", the text a failed file operation answers.
std::string os_error_text(int error_number);
inline CommandError os_error(int error_number) { return CommandError{os_error_text(error_number)}; }

// Rust-compatible strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The text with every invalid UTF-8 sequence replaced by U+FFFD (names on disk are bytes).
std::string lossy_utf8(std::string_view bytes);

// ASCII A-Z made small; every other byte unchanged.
std::string ascii_lower(std::string_view text);

bool ends_with(std::string_view text, std::string_view suffix);

// Text that the kernel would cut short at its first NUL.
inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Refusal for a path holding a NUL character, which no file-system call can take.
inline constexpr const char* kNulInPath = "A path cannot contain a NUL character.";

// An open file descriptor closed on scope exit.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; returns the close's errno, or 0.
  int reset();

 private:
  int fd_;
};

// Reads from `fd` until end of file or until more than `limit` bytes have arrived
// (then `out` holds limit + 1 bytes). Returns 0 or the read's errno.
int read_up_to(int fd, std::size_t limit, std::size_t size_hint, std::string& out);

}  // namespace lumora::documents
