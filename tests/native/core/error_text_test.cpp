/*
 * Checks the user-facing texts built for OS, clipboard, image and database errors: OS errors carry
 * an "(os error N)" suffix after a readable description, each clipboard kind maps to a fixed
 * sentence, and codec and database messages pass through with a trailing newline removed.
 */
#include "core/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zelvo {
namespace {

// Only the suffix is matched exactly; the description is matched by a fragment in any letter case.
TEST(ErrorTexts, OsErrorsEndWithTheirNumberInParentheses) {
  struct Case {
    int errnum;
    const char* ending;
    const char* fragment;
  } cases[] = {
      {ENOENT, "(os error 2)", "no such file"},
      {EACCES, "(os error 13)", "permission denied"},
      {EPERM, "(os error 1)", "operation not permitted"},
      {ENOSPC, "(os error 28)", "no space left"},
  };
  for (const auto& c : cases) {
    std::string t = io_error_text(IoError::from_errno(c.errnum));
    ASSERT_GE(t.size(), std::string(c.ending).size());
    EXPECT_EQ(t.substr(t.size() - std::string(c.ending).size()), c.ending) << t;
    std::string lower;
    // Each byte goes through unsigned char before std::tolower, because passing a negative char
    // value is undefined behaviour.
    for (char ch : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(lower.find(c.fragment), std::string::npos) << t;
  }
  // An error built from a message rather than an errno gets no number appended.
  EXPECT_EQ(io_error_text(IoError::from_message("library not found")), "library not found");
}

TEST(ErrorTexts, ClipboardTextsAreWordForWord) {
  EXPECT_EQ(clipboard_error_text({ClipboardErrorKind::ContentNotAvailable, ""}),
            "The clipboard contents were not available in the requested format or the clipboard is empty.");
  EXPECT_EQ(clipboard_error_text({ClipboardErrorKind::ClipboardNotSupported, ""}),
            "The selected clipboard is not supported with the current system configuration.");
  EXPECT_EQ(clipboard_error_text({ClipboardErrorKind::ClipboardOccupied, ""}),
            "The native clipboard is not accessible due to being held by another party.");
  EXPECT_EQ(clipboard_error_text({ClipboardErrorKind::ConversionFailure, ""}),
            "The image or the text that was about the be transferred to/from the clipboard could not be converted to "
            "the appropriate format.");
  // Only the Unknown kind is given a detail string, and it appears after a colon; the other kinds
  // are given an empty detail.
  EXPECT_EQ(clipboard_error_text({ClipboardErrorKind::Unknown, "X server gone"}),
            "Unknown error while interacting with the clipboard: X server gone");
}

TEST(ErrorTexts, CodecAndDatabaseTextsPassThroughAsOneLine) {
  EXPECT_EQ(image_error_text("VipsForeignLoad: buffer is not in a known format\n"),
            "VipsForeignLoad: buffer is not in a known format");
  // Only the message is shown, not code 13, and the QUERY_RETURNED_NO_ROWS marker with code 0
  // becomes a full sentence.
  EXPECT_EQ(db_error_text({13, "database or disk is full"}), "database or disk is full");
  EXPECT_EQ(db_error_text({0, QUERY_RETURNED_NO_ROWS}), "Query returned no rows");
}

}  // namespace
}  // namespace zelvo
