/*
 * Checks the CP437 conversions in both directions: the _cp suffix at compile time, a byte-by-byte
 * round trip through UTF-8, terminal text with control bytes turned into glyphs, replacement of
 * characters CP437 lacks, and rejection of overlong and surrogate UTF-8.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

TEST(Cp437, LiteralsBecomeCp437AtCompileTime) {
  constexpr std::string_view about = "Über ZOV"_cp;
  // The static_assert only compiles if the conversion runs in a constant expression; each
  // character becomes one byte, so the two-byte UTF-8 letter counts once.
  static_assert(about.size() == 8);
  EXPECT_EQ(about, std::string_view("\x9A" "ber ZOV"));
  EXPECT_EQ("Ändern äöüÄÖÜß"_cp, std::string_view("\x8E" "ndern \x84\x94\x81\x8E\x99\x9A\xE1"));
  EXPECT_EQ("╔═╗║╚╝┌─┐│└┘"_cp, std::string_view("\xC9\xCD\xBB\xBA\xC8\xBC\xDA\xC4\xBF\xB3\xC0\xD9"));
}

TEST(Cp437, RoundTripsEveryByteThroughUnicode) {
  // Each byte from 32 to 255 goes through alone, so a failure names the one byte that did not come
  // back.
  for (int b = 32; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = Cp437ToUtf8(one);
    EXPECT_EQ(Utf8ToCp437(utf8), one) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
}

TEST(Cp437, TextForTheTerminalCarriesNoControlBytes) {
  // A title named with an OSC and a colour sequence reaches the terminal as glyphs.
  std::string text = Cp437ToTerminalUtf8("A\x1B]0;x\x07\x1B[31mB\x7F\n\tC");
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    EXPECT_FALSE(b < 0x20 || b == 0x7F) << "byte " << int(b);
  }
  EXPECT_EQ(text, "A←]0;x•←[31mB⌂◙○C");
  // With true as the second argument the line feed stays a real newline, while the escape byte
  // still becomes a glyph.
  EXPECT_EQ(Cp437ToTerminalUtf8("a\nb\x1B", true), "a\nb←");
  EXPECT_EQ(Cp437ToTerminalUtf8("\x84"), "ä");
}

TEST(Cp437, CharactersWithoutCp437FormAreReplaced) {
  bool lossy = false;
  // The third argument is the replacement byte, and lossy reports that at least one character was
  // replaced.
  EXPECT_EQ(Utf8ToCp437("a€b", '_', &lossy), "a_b");
  EXPECT_TRUE(lossy);
  EXPECT_TRUE(IsValidUtf8("Müller"));
  EXPECT_FALSE(IsValidUtf8("M\x81ller"));
}

TEST(Cp437, OverlongAndSurrogateFormsAreNotUtf8) {
  // An overlong "../" must not become a path step; nor a surrogate a character.
  for (const char* s : {"\xC0\xAE\xC0\xAE\xC0\xAF", "\xC1\xA2", "\xE0\x80\xAF", "\xED\xA0\x80",
                        "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(IsValidUtf8(s)) << s;
    // Whatever the invalid input turns into, none of '.', '/' or 'b' may appear in it.
    EXPECT_EQ(Utf8ToCp437(s).find_first_of("./b"), std::string::npos) << s;
  }
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));  // U+1F600 stays valid
}

}  // namespace
}  // namespace zov
