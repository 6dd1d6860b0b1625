/*
 * Turns the byte blocks of a drag into DragContents, filling each part on its own. The picture,
 * HTML, link and text parts each pick the first matching target in preference order, so a part
 * whose targets are all missing or empty stays unset. Every text block goes through
 * decode_drag_text, which chooses UTF-16 or UTF-8 from the first bytes. The link part then cuts
 * the decoded text down with first_line or first_uri. file_paths_from_uri_list walks a URI list
 * line by line the same way first_uri does, but it keeps every local file instead of stopping at
 * the first entry.
 */
#include "platform/linux/drag_offer.h"

#include "core/file_uri.h"
#include "core/unicode.h"

namespace zelvo {
namespace {

constexpr const char* JPEG = "image/jpeg";
constexpr const char* PNG = "image/png";
constexpr const char* TIFF = "image/tiff";
constexpr const char* HTML = "text/html";
constexpr const char* MOZ_URL = "text/x-moz-url";
constexpr const char* NETSCAPE_URL = "_NETSCAPE_URL";
constexpr const char* URI_LIST = "text/uri-list";
constexpr const char* TEXT_TARGETS[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

// An offered target with no bytes counts as absent, so the next type in preference order gets its
// turn.
const OfferedData* find(const std::vector<OfferedData>& offered, std::string_view target) {
  for (const OfferedData& o : offered) {
    if (o.target == target && !o.data.empty()) return &o;
  }
  return nullptr;
}

// Reads two bytes per unit and joins a valid surrogate pair: D83D then DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600. A lone or unpaired surrogate becomes the replacement character.
std::string utf16_to_utf8(const std::uint8_t* p, std::size_t n, bool little_endian) {
  std::string out;
  out.reserve(n);
  auto unit = [&](std::size_t i) -> char32_t {
    return little_endian ? char32_t(p[i] | (p[i + 1] << 8)) : char32_t((p[i] << 8) | p[i + 1]);
  };
  std::size_t i = 0;
  for (; i + 1 < n; i += 2) {
    char32_t u = unit(i);
    // The i + 3 < n test makes sure both bytes of the following unit exist before they are read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT_CHARACTER : u);
  }
  if (i < n) append_utf8(out, REPLACEMENT_CHARACTER);  // an odd byte left over
  return out;
}

std::string first_line(std::string_view text) {
  // With no line break, find_first_of gives npos and the whole text is kept before trimming.
  return std::string(trim_white_space(text.substr(0, text.find_first_of("\r\n"))));
}

// The first entry of a URI list: lines that are not comments.
std::string first_uri(std::string_view list) {
  while (!list.empty()) {
    std::size_t end = list.find('\n');
    std::string_view line = trim_white_space(list.substr(0, end));
    if (!line.empty() && line[0] != '#') return std::string(line);
    // The last line has no newline after it, so the loop ends here instead of removing past the
    // end.
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace

const std::vector<std::string>& drag_targets_wanted() {
  static const std::vector<std::string> targets = {
      JPEG,     PNG, TIFF, HTML, MOZ_URL, NETSCAPE_URL, URI_LIST, TEXT_TARGETS[0], TEXT_TARGETS[1],
      TEXT_TARGETS[2]};
  return targets;
}

std::string decode_drag_text(const std::vector<std::uint8_t>& data) {
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  std::string text;
  // The mark decides the byte order and is not decoded itself.
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    text = utf16_to_utf8(p + 2, n - 2, true);
  } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    text = utf16_to_utf8(p + 2, n - 2, false);
  } else if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    text = utf8_lossy(std::string_view(reinterpret_cast<const char*>(p + 3), n - 3));
  } else if (n >= 2 && n % 2 == 0 && p[1] == 0 && p[0] != 0) {
    text = utf16_to_utf8(p, n, true);  // UTF-16 without a mark: ASCII shows its zero bytes
  } else if (n >= 2 && n % 2 == 0 && p[0] == 0 && p[1] != 0) {
    text = utf16_to_utf8(p, n, false);
  } else {
    text = utf8_lossy(std::string_view(reinterpret_cast<const char*>(p), n));
  }
  while (!text.empty() && text.back() == '\0') text.pop_back();  // string targets often end in NUL
  return text;
}

DragContents read_drag_offer(const std::vector<OfferedData>& offered) {
  DragContents contents;
  // The first picture type found wins, and its extension is stored with the bytes.
  const std::pair<const char*, const char*> pictures[] = {{JPEG, "jpg"}, {PNG, "png"}, {TIFF, "tiff"}};
  for (auto [target, ext] : pictures) {
    if (const OfferedData* o = find(offered, target)) {
      contents.image = DragImage{o->data, ext};
      break;
    }
  }
  if (const OfferedData* o = find(offered, HTML)) contents.html = decode_drag_text(o->data);
  // The browser link types come before the URI list. Only their first line is kept, because the
  // first line holds the address.
  if (const OfferedData* o = find(offered, MOZ_URL)) {
    contents.url = first_line(decode_drag_text(o->data));
  } else if (const OfferedData* o = find(offered, NETSCAPE_URL)) {
    contents.url = first_line(decode_drag_text(o->data));
  } else if (const OfferedData* o = find(offered, URI_LIST)) {
    contents.url = first_uri(decode_drag_text(o->data));
  }
  for (const char* target : TEXT_TARGETS) {
    if (const OfferedData* o = find(offered, target)) {
      contents.text = decode_drag_text(o->data);
      break;
    }
  }
  return contents;
}

std::vector<std::string> file_paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  while (!uri_list.empty()) {
    std::size_t end = uri_list.find('\n');
    std::string line(trim_white_space(uri_list.substr(0, end)));
    if (!line.empty() && line[0] != '#') {
      // Entries that are not local files are dropped without a placeholder, so the result can be
      // shorter than the list.
      if (auto path = local_file_path(line)) paths.push_back(path_for_page(*path));
    }
    if (end == std::string_view::npos) break;
    uri_list.remove_prefix(end + 1);
  }
  return paths;
}

}  // namespace zelvo
