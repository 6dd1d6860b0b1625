#pragma once
// Titles of imported pictures. Machine-made names (digests, timestamps, random
// tokens) are not worth showing, so they are stored as no title at all; the
// page applies the same rule to what it shows (machineName).
#include <string>
#include <string_view>

namespace zelvo {

// Whether a proposed title is machine-made. Counts Unicode characters.
bool looks_generated(std::string_view title);

// The title a new save gets: empty when machine-made, else trimmed.
std::string clean_import_title(std::string_view title);

}  // namespace zelvo
