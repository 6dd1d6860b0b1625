#pragma once
// The only ways an underlying error becomes the text that a command answers.
// The page classifies these texts by fragments ("os error 2)", "format", ...),
// so each conversion gives the underlying display text and nothing else.
#include <string>
#include <system_error>

namespace zelvo {

// An error of the SQLite access layer: SQLite's result code and message, or
// one of the access layer's own failures below.
struct DbError {
  int code = 0;  // SQLite extended result code; 0 for the access layer's own
  std::string message;
};
inline constexpr const char* QUERY_RETURNED_NO_ROWS = "Query returned no rows";
inline constexpr const char* EXECUTE_RETURNED_RESULTS =
    "Execute returned results - did you mean to call query?";

// An operating-system error (errno) or a message made by the program or a library.
struct IoError {
  int os_error = 0;  // 0 when only the message counts
  std::string message;
  static IoError from_errno(int e) { return IoError{e, {}}; }
  static IoError from_code(const std::error_code& ec) { return IoError{ec.value(), {}}; }
  static IoError from_message(std::string m) { return IoError{0, std::move(m)}; }
};

enum class ClipboardErrorKind { ContentNotAvailable, ClipboardNotSupported, ClipboardOccupied, ConversionFailure, Unknown };
struct ClipboardError {
  ClipboardErrorKind kind = ClipboardErrorKind::Unknown;
  std::string description;  // for Unknown
};

std::string db_error_text(const DbError& e);
std::string io_error_text(const IoError& e);
std::string io_error_text(int os_error);
std::string image_error_text(const std::string& codec_message);
std::string clipboard_error_text(const ClipboardError& e);
std::string shell_error_text(const std::string& shell_message);

}  // namespace zelvo
