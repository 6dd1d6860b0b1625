#include "platform/linux/push_scripts.h"

#include <cstdint>
#include <cstring>

namespace zelvo::platform {
namespace {

// Appends JSON text with every character outside ASCII written as a \u
// escape. Outside ASCII only occurs inside strings, and the text is valid
// UTF-8 (our writers repair it). An all-ASCII script is kept by WebKit in
// single bytes, which halves what it copies and parses.
void append_ascii_json(std::string& out, std::string_view text) {
  static const char* const HEX = "0123456789abcdef";
  auto escape = [&](unsigned unit) {
    char e[6] = {'\\', 'u', HEX[(unit >> 12) & 15], HEX[(unit >> 8) & 15], HEX[(unit >> 4) & 15], HEX[unit & 15]};
    out.append(e, 6);
  };
  std::size_t i = 0, n = text.size();
  while (i < n) {
    std::size_t run = i;
    // Eight bytes at a time while none has its top bit set.
    for (std::uint64_t word; run + 8 <= n; run += 8) {
      std::memcpy(&word, text.data() + run, 8);
      if (word & 0x8080808080808080ull) break;
    }
    while (run < n && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    out.append(text.data() + i, run - i);
    if (run == n) break;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(k < n ? text[k] : 0); };
    unsigned lead = byte(run);
    unsigned cp;
    std::size_t len;
    if (lead >= 0xF0) cp = lead & 0x07, len = 4;
    else if (lead >= 0xE0) cp = lead & 0x0F, len = 3;
    else cp = lead & 0x1F, len = 2;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(run + k) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      escape(0xD800 + (cp >> 10));
      escape(0xDC00 + (cp & 0x3FF));
    } else {
      escape(cp);
    }
    i = run + len;
  }
}

}  // namespace

namespace {

// In valid JSON an unescaped quote always delimits a string, so this finds
// exactly the object keys "__proto__" (our writers never escape letters).
bool has_proto_key(std::string_view json) { return json.find("\"__proto__\":") != std::string_view::npos; }

std::string ascii_json(std::string_view json) {
  std::string ascii;
  ascii.reserve(json.size() + json.size() / 16);
  append_ascii_json(ascii, json);
  return ascii;
}

}  // namespace

std::optional<std::string> push_value(const std::string& encoded) {
  std::string_view value = std::string_view(encoded).substr(1);
  if (has_proto_key(value)) return std::nullopt;
  return ascii_json(value);
}

std::vector<PushPiece> push_pieces(std::string_view value, std::size_t piece_min) {
  const std::vector<PushPiece> whole{PushPiece{0, value.size()}};
  if (value.size() <= piece_min || value.size() < 2 || value.front() != '[' || value.back() != ']') return whole;
  std::vector<PushPiece> pieces;
  const std::size_t end = value.size() - 1;  // the closing bracket
  std::size_t from = 1;
  int depth = 0;
  for (std::size_t i = 1; i < end; ++i) {
    char c = value[i];
    if (c == '"') {
      // To the closing quote: one not preceded by an odd run of backslashes.
      for (std::size_t j = i + 1;; ++j) {
        j = value.find('"', j);
        if (j == std::string_view::npos) return whole;  // not JSON: never cut
        std::size_t slashes = 0;
        while (value[j - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) {
          i = j;
          break;
        }
      }
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0 && i - from >= piece_min) {
      pieces.push_back(PushPiece{from, i, true, pieces.size()});
      from = i + 1;
    }
  }
  if (pieces.empty()) return whole;  // no cut: one run is the whole value
  pieces.push_back(PushPiece{from, end, true, pieces.size()});
  for (PushPiece& piece : pieces) piece.count = pieces.size();
  return pieces;
}

std::string push_script(const std::string& key, std::string_view value, const PushPiece& piece) {
  std::string_view part = value.substr(piece.from, piece.to - piece.from);
  std::string script;
  script.reserve(part.size() + key.size() + 40);
  script += PUSH_RECEIVER;
  script += "([\"";
  script += key;
  script += "\",";
  if (!piece.elements) {
    script += part;
  } else {
    script += '[';
    script += part;
    script += "],";
    script += std::to_string(piece.index);
    script += ',';
    script += std::to_string(piece.count);
  }
  script += "])";
  return script;
}

EarlyRuns::EarlyRuns(std::string key, Send send, std::size_t run_min, std::size_t first_min)
    : m_key(std::move(key)), m_send(std::move(send)), m_run_min(run_min), m_first_min(first_min ? first_min : run_min) {}

std::optional<PushRun> EarlyRuns::make_run(std::string_view elements, std::size_t count) const {
  if (!elements.empty() && elements.front() == ',') elements.remove_prefix(1);
  if (has_proto_key(elements)) return std::nullopt;
  PushRun run{m_key, {}, m_runs, count};
  run.text.reserve(elements.size() + elements.size() / 16 + 2);
  run.text += '[';
  append_ascii_json(run.text, elements);
  run.text += ']';
  return run;
}

void EarlyRuns::written(std::string_view text) {
  if (m_broken || text.size() < m_sent + (m_runs ? m_run_min : m_first_min)) return;
  auto run = make_run(text.substr(m_sent), 0);
  if (!run) {
    m_broken = true;  // the whole answer goes another way
    return;
  }
  m_send(std::move(*run));
  ++m_runs;
  m_sent = text.size();
}

std::optional<PushRun> EarlyRuns::last_run(std::string_view value) const {
  if (m_broken || value.size() < m_sent + 1 || value.front() != '[' || value.back() != ']') return std::nullopt;
  return make_run(value.substr(m_sent, value.size() - 1 - m_sent), m_runs + 1);
}

void EarlyRuns::answered(std::string_view value, std::shared_ptr<const void> keep) {
  m_answered_last = last_run(value);
  m_answer = value;
  m_kept = std::move(keep);
}

std::string EarlyRuns::encoded_answer() const {
  std::string encoded;
  encoded.reserve(m_answer.size() + 1);
  encoded += 'o';
  encoded += m_answer;
  return encoded;
}

std::string EarlyRuns::drop_script() const { return std::string(PUSH_RECEIVER) + "([\"" + m_key + "\"])"; }

}  // namespace zelvo::platform
