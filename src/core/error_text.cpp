/*
 * Turns each kind of underlying error into the display text a command answers, adding only the OS
 * error number. Database and shell messages pass through unchanged, codec messages lose their
 * trailing newlines and spaces, and each clipboard kind maps to a fixed sentence.
 */
#include "core/error_text.h"

#include <cstring>

namespace zelvo {

std::string db_error_text(const DbError& e) { return e.message; }

std::string io_error_text(int os_error) {
  char buf[256];
  // GNU strerror_r returns the message, possibly not in buf.
  const char* msg = strerror_r(os_error, buf, sizeof buf);
  // For example, os_error 2 gives the system's message followed by " (os error 2)", the fragment
  // the page matches on.
  return std::string(msg) + " (os error " + std::to_string(os_error) + ")";
}

std::string io_error_text(const IoError& e) {
  // A nonzero errno takes the place of the message, which is then ignored.
  if (e.os_error != 0) return io_error_text(e.os_error);
  return e.message;
}

std::string image_error_text(const std::string& codec_message) {
  // Codec libraries end their messages with a newline; the text is one line.
  std::string t = codec_message;
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

std::string clipboard_error_text(const ClipboardError& e) {
  switch (e.kind) {
    case ClipboardErrorKind::ContentNotAvailable:
      return "The clipboard contents were not available in the requested format or the clipboard is empty.";
    case ClipboardErrorKind::ClipboardNotSupported:
      return "The selected clipboard is not supported with the current system configuration.";
    case ClipboardErrorKind::ClipboardOccupied:
      return "The native clipboard is not accessible due to being held by another party.";
    case ClipboardErrorKind::ConversionFailure:
      return "The image or the text that was about the be transferred to/from the clipboard could not be converted "
             "to the appropriate format.";
    case ClipboardErrorKind::Unknown:
      break;
  }
  // Unknown falls through to here and is the one kind that carries its own description.
  return "Unknown error while interacting with the clipboard: " + e.description;
}

std::string shell_error_text(const std::string& shell_message) { return shell_message; }

}  // namespace zelvo
