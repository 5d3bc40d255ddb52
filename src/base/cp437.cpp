/*
 * Converts text between CP437 bytes and UTF-8. CP437 goes out through the kCp437ToUnicode table
 * and AppendUtf8; UTF-8 comes in through DecodeUtf8 and UnicodeToCp437.
 */
#include "base/cp437.h"

namespace zov {

// Writes a code point as one byte below 0x80, two below 0x800, three below 0x10000, four
// otherwise; e.g. U+00E4 gives 0xE4>>6 = 3 → 0xC3, then 0xE4 & 0x3F = 0x24 → 0xA4.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char ch : cp437) {
    auto b = static_cast<unsigned char>(ch);
    // Bytes below 0x80, control codes included, pass through as themselves; only the upper half
    // goes through the table.
    AppendUtf8(out, b < 0x80 ? static_cast<char32_t>(b) : kCp437ToUnicode[b]);
  }
  return out;
}

std::string Cp437ToTerminalUtf8(std::string_view cp437, bool keepLineEnds) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char ch : cp437) {
    auto b = static_cast<unsigned char>(ch);
    // Control bytes (below 0x20 and 0x7F) are looked up in the table like the upper half, so the
    // terminal gets a visible glyph instead of a control code; with keepLineEnds a '\n' still
    // passes as a line end.
    bool control = b < 0x20 || b == 0x7F;
    if (keepLineEnds && b == '\n') control = false;
    AppendUtf8(out, (b < 0x80 && !control) ? static_cast<char32_t>(b) : kCp437ToUnicode[b]);
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, char replacement, bool* lossy) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = DecodeUtf8(utf8, i);
    int c = UnicodeToCp437(cp);
    // Each decoded code point yields exactly one output byte; one without a CP437 counterpart
    // becomes the replacement byte. *lossy is only ever set to true, never cleared, so the caller
    // must start it at false.
    if (c < 0) {
      c = static_cast<unsigned char>(replacement);
      if (lossy) *lossy = true;
    }
    out += static_cast<char>(c);
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t before = i;
    char32_t cp = DecodeUtf8(s, i);
    // A 0xFFFD from the decoder counts as invalid input, except when the three bytes consumed are
    // the encoded replacement character itself.
    if (cp == 0xFFFD && !(i - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

}  // namespace zov
