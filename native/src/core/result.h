#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumora {

// The failure of every command body: one user-facing sentence, or the operating
// system's own error text. Nothing else travels with it.
struct CommandError {
  std::string message;
};

// A command body's outcome. Failures are values until the channel turns them
// into a rejection, in one place.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(CommandError error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const CommandError& error() const { return std::get<CommandError>(state_); }

 private:
  std::variant<T, CommandError> state_;
};

// Success without a value (answered to the page as null).
struct Unit {};
using Status = Result<Unit>;

inline Status ok_status() { return Unit{}; }
inline CommandError fail(std::string message) { return CommandError{std::move(message)}; }

}  // namespace lumora
