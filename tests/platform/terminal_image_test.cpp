// The aids for showing the graphics screen in a terminal: the texts the
// chart drew (found again while on the screen, gone once covered), the
// tints of patterned lines, the terminal's answers, the picture's place and
// its sixel encoding.
#include "platform/backends/terminal/terminal_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/terminal/terminal_art.h"
#include "platform/graphics/graphics.h"
#include "support/graphics_screen.h"

namespace zov {
namespace {

class ScreenTextTest : public testing_support::VgaScreenTest {
 protected:
  // The visible characters as a string, in drawing order.
  std::string Visible() {
    std::vector<const GraphTextChar*> chars;
    art_.VisibleText(chars);
    std::string s;
    for (const GraphTextChar* c : chars) s += static_cast<char>(c->ch);
    return s;
  }
  ArtRecorder art_;
};

TEST_F(ScreenTextTest, TextsStayWhileOnTheScreenAndGoWhenCoveredOrErased) {
  SetColor(14);
  OutTextXY(100, 100, "315.91");
  SetTextStyle(kTriplexFont, kHorizDir, 4);
  OutTextXY(200, 50, "Allianz");
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  EXPECT_EQ(Visible(), "315.91Allianz");

  // A line through the label leaves it readable.
  SetColor(2);
  Line(90, 104, 160, 104);
  EXPECT_EQ(Visible(), "315.91Allianz");

  // A message box over the label: its own text shows, the label goes.
  std::vector<std::uint8_t> saved(ImageSize(96, 96, 160, 112));
  GetImage(96, 96, 160, 112, saved.data());
  SetFillStyle(kSolidFill, 1);
  Bar(96, 96, 160, 112);
  SetColor(15);
  OutTextXY(100, 100, "Taste");
  EXPECT_EQ(Visible(), "AllianzTaste");

  // The box taken away: the label is back, the box's text gone.
  PutImage(96, 96, saved.data(), kCopyPut);
  EXPECT_EQ(Visible(), "315.91Allianz");

  // Painted over in the text's own colour: gone.
  SetFillStyle(kSolidFill, 14);
  Bar(190, 30, 460, 120);
  EXPECT_EQ(Visible(), "315.91");

  ClearDevice();
  EXPECT_EQ(Visible(), "");
}

TEST_F(ScreenTextTest, RecolouredTextKeepsShowingInItsNewColour) {
  SetBkColor(0);
  SetColor(7);
  OutTextXY(20, 20, "Kurstyp");
  // The highlight of a selected row turns the text's colour.
  for (int y = 18; y < 30; ++y)
    for (int x = 18; x < 80; ++x)
      PutPixel(x, y, GetPixel(x, y) == 7 ? 0 : 3);
  std::vector<const GraphTextChar*> chars;
  art_.VisibleText(chars);
  ASSERT_EQ(chars.size(), 7u);
  EXPECT_EQ(chars[0]->colourNow, 0);
}

TEST_F(ScreenTextTest, PatternedLinesGetATintPerPatternInTheArt) {
  SetColor(7);
  SetLineStyle(kUserBitLn, 0xF0F0, kNormWidth);
  Line(0, 10, 100, 10);
  SetLineStyle(kUserBitLn, 0xCCCC, kNormWidth);
  Line(0, 20, 100, 20);
  SetLineStyle(kSolidLn, 0, kNormWidth);
  Line(0, 30, 100, 30);
  std::vector<std::uint8_t> art;
  art_.ArtPixels(art);
  const int a = art[10 * 640], b = art[20 * 640], solid = art[30 * 640];
  EXPECT_GE(a, 16);
  EXPECT_GE(b, 16);
  EXPECT_NE(a, b) << "two patterns, two colours";
  EXPECT_EQ(solid, 7) << "solid lines keep their colour";
  EXPECT_EQ(GetPixel(0, 10), 7) << "the screen itself keeps the colour";
  // Drawn over in another colour, the tint goes.
  SetColor(4);
  Line(0, 10, 100, 10);
  art_.ArtPixels(art);
  EXPECT_EQ(art[10 * 640], 4);

  // A new recorder (a new terminal screen) counts its patterns afresh.
  ArtRecorder fresh;
  SetColor(7);
  SetLineStyle(kUserBitLn, 0xCCCC, kNormWidth);
  Line(0, 40, 100, 40);
  fresh.ArtPixels(art);
  EXPECT_EQ(art[40 * 640], 16);
}

TEST(TermReplies, KittySixelITermAndCellSizeAreRead) {
  struct Case {
    std::string replies;
    bool kitty, sixel, iterm2, complete;
    int cellW, cellH;
  } cases[] = {
      {"\033_Gi=31;OK\033\\\033[6;20;10t\033[?62;4;22c", true, true, false, true, 10, 20},
      {"\033[?63;1;2;6;22c", false, false, false, true, 0, 0},
      {"\033P>|iTerm2 3.5.0\033\\\033[?62;4c", false, true, true, true, 0, 0},
      {"\033_Gi=31;ENOTSUPPORTED\033\\\033[?1;2c", false, false, false, true, 0, 0},
      {"\033[?4;1c", false, false, false, true, 0, 0},  // 4 as the class, not an attribute
      {"\033_Gi=31;OK\033\\", true, false, false, false, 0, 0},  // still waiting
  };
  for (const Case& c : cases) {
    bool complete = false;
    TermImageSupport s = ParseTermReplies(c.replies, complete);
    SCOPED_TRACE(c.replies.substr(1));
    EXPECT_EQ(s.kitty, c.kitty);
    EXPECT_EQ(s.sixel, c.sixel);
    EXPECT_EQ(s.iterm2, c.iterm2);
    EXPECT_EQ(complete, c.complete);
    EXPECT_EQ(s.cellW, c.cellW);
    EXPECT_EQ(s.cellH, c.cellH);
  }
  TermImageSupport s;
  s.sixel = s.iterm2 = true;
  EXPECT_EQ(ChooseTermGraphics(TermGraphics::kAuto, s), TermGraphics::kSixel);
  EXPECT_EQ(ChooseTermGraphics(TermGraphics::kText, s), TermGraphics::kText);
  EXPECT_EQ(ChooseTermGraphics(TermGraphics::kAuto, TermImageSupport{}), TermGraphics::kText);
  TermGraphics m;
  EXPECT_TRUE(ParseTermGraphics("Sixel", m));
  EXPECT_EQ(m, TermGraphics::kSixel);
  EXPECT_FALSE(ParseTermGraphics("png", m));
  EXPECT_TRUE(ParseTermGraphics("BLOCKS", m));
  EXPECT_EQ(m, TermGraphics::kBlocks);
  EXPECT_STREQ(TermGraphicsName(m), "blocks");
  EXPECT_EQ(ChooseTermGraphics(TermGraphics::kBlocks, s), TermGraphics::kBlocks);
}

TEST(TermReplies, KeysTypedWhileTheTerminalAnswersAreKeptInTheirOrder) {
  const struct {
    const char* name;
    std::string replies, typed;
    bool sixel;
  } cases[] = {
      {"letters before, between and after the answers", "ab\033_Gi=31;OK\033\\c\033[6;20;10td\033[?62;4c",
       "abcd", true},
      {"Alt-G, a cursor key, F1 and F5 among the answers",
       "\033g\033[6;13;6t\033[A\033OP\033[15~\033[?1;2c", "\033g\033[A\033OP\033[15~", false},
      {"an umlaut in UTF-8 and Esc alone", "\xC3\xA4\033[?62;4c\033", "\xC3\xA4\033", true},
  };
  for (const auto& c : cases) {
    bool complete = false;
    std::string typed;
    const TermImageSupport s = ParseTermReplies(c.replies, complete, &typed);
    EXPECT_EQ(typed, c.typed) << c.name;
    EXPECT_EQ(s.sixel, c.sixel) << c.name;
    EXPECT_TRUE(complete) << c.name;
  }
}

TEST(TermImageLayout, WholeNumbersWhereTheyFitAndTheLastRowFree) {
  // 130 x 50 cells of 10 x 20: 1300 x 980 below the last row: twice.
  TermImageLayout l = ComputeTermImageLayout(130, 50, 10, 20, 640, 480);
  EXPECT_EQ(l.imageW, 1280);
  EXPECT_EQ(l.imageH, 960);
  EXPECT_EQ(l.cols, 128);
  EXPECT_EQ(l.rows, 48);
  EXPECT_EQ(l.col, 1);
  EXPECT_EQ(l.row, 0);
  // 200-line screens show each row twice.
  l = ComputeTermImageLayout(80, 25, 9, 18, 640, 200);
  EXPECT_EQ(l.imageW, 640);
  EXPECT_EQ(l.imageH, 400);
  EXPECT_LE(l.row + l.rows, 24);
  // Too small for 1:1: shrunk, the shape kept.
  l = ComputeTermImageLayout(80, 25, 6, 12, 640, 480);
  EXPECT_LE(l.imageW, 480);
  EXPECT_LE(l.imageH, 24 * 12);
  EXPECT_NEAR(static_cast<double>(l.imageW) / l.imageH, 640.0 / 480, 0.02);
}

TEST(TermImageEncoder, SixelCarriesTheSixteenColoursAndOnlyChangedRowsAreSentAgain) {
  std::array<RgbColour, 16> pal = StandardPalette(kVga);
  // Two rows of pixels: colour 1 then colour 14 over 3 columns.
  const std::uint8_t px[] = {1, 1, 14, 1, 1, 14};
  std::string six = EncodeSixel(px, 3, 2, pal);
  EXPECT_EQ(six.rfind("\033P0;1;0q\"1;1;3;2", 0), 0u);
  EXPECT_NE(six.find("#14;2;100;100;33"), std::string::npos) << "yellow in percent";
  // Colour 1: columns 0 and 1 in rows 0 and 1 (bits 0 and 1: '?' + 3);
  // colour 14: column 2 after two empty columns.
  EXPECT_NE(six.find("#1BB$#14??B-"), std::string::npos) << six;
  EXPECT_EQ(six.substr(six.size() - 2), "\033\\");

  // A VGA screen in 64 x 25 cells of 10 x 20: 24 cell rows of it.
  std::vector<std::uint8_t> screen(640 * 480, 3);
  TermImageLayout l = ComputeTermImageLayout(64, 25, 10, 20, 640, 480);
  ASSERT_EQ(l.rows, 24);
  TermImageEncoder enc(TermGraphics::kSixel);
  std::string first = enc.Update(l, screen.data(), 640, 480, pal);
  EXPECT_EQ(first.rfind("\033[1;1H\033P", 0), 0u);
  EXPECT_NE(first.find("\"1;1;640;480"), std::string::npos);
  EXPECT_EQ(enc.Update(l, screen.data(), 640, 480, pal), "") << "unchanged: nothing";
  screen[250 * 640 + 5] = 12;  // a pixel in cell row 12 (from 0)
  std::string band = enc.Update(l, screen.data(), 640, 480, pal);
  EXPECT_EQ(band.rfind("\033[13;1H", 0), 0u) << band.substr(1, 20);
  EXPECT_NE(band.find("\"1;1;640;20"), std::string::npos) << "one cell row";
  enc.SetTmuxPassthrough(true);
  screen[0] = 4;
  std::string wrapped = enc.Update(l, screen.data(), 640, 480, pal);
  EXPECT_EQ(wrapped.rfind("\033Ptmux;\033\033[", 0), 0u);
}

std::string FromBase64(const std::string& text) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t v = kDigits.find(c);
    if (v == std::string::npos) continue;  // padding
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be(16), be(20)};
}

TEST(TermImageEncoder, KittyAndITermGetASmallPaletteImageAtTheTerminalsPixels) {
  const std::array<RgbColour, 16> pal = StandardPalette(kVga);
  std::vector<std::uint8_t> screen(640 * 480, 11);
  for (int x = 0; x < 640; ++x) screen[240 * 640 + x] = 13;  // a line across
  const TermImageLayout l = ComputeTermImageLayout(128, 49, 10, 20, 640, 480);
  ASSERT_EQ(l.imageW, 1280);

  TermImageEncoder kitty(TermGraphics::kKitty);
  const std::string k = kitty.Update(l, screen.data(), 640, 480, pal);
  EXPECT_LT(k.size(), 100000u);
  // Chunks of at most 4096 base64 bytes, the first with the picture's keys,
  // all but the last saying more follow.
  std::string data;
  std::size_t at = k.find("\033_Ga=T,f=100");
  ASSERT_NE(at, std::string::npos) << k.substr(0, 80);
  int chunks = 0;
  bool last = false;
  while (at != std::string::npos) {
    const std::size_t semi = k.find(';', at), end = k.find("\033\\", at);
    ASSERT_TRUE(semi != std::string::npos && end != std::string::npos);
    const std::string keys = k.substr(at, semi - at), chunk = k.substr(semi + 1, end - semi - 1);
    EXPECT_LE(chunk.size(), 4096u);
    EXPECT_FALSE(last) << "a chunk after the last";
    last = keys.find("m=0") != std::string::npos;
    data += chunk;
    ++chunks;
    at = k.find("\033_G", end);
  }
  EXPECT_TRUE(last);
  EXPECT_EQ(PngSize(FromBase64(data)), std::make_pair(l.cols * 10, l.rows * 20)) << chunks << " chunks";
  EXPECT_EQ(kitty.Update(l, screen.data(), 640, 480, pal), "") << "unchanged: nothing";

  TermImageEncoder iterm(TermGraphics::kIterm2);
  const std::string t = iterm.Update(l, screen.data(), 640, 480, pal);
  const std::size_t head = t.find("\033]1337;File=inline=1;size="), colon = t.find(':', head);
  ASSERT_NE(head, std::string::npos) << t.substr(0, 80);
  ASSERT_NE(colon, std::string::npos);
  ASSERT_EQ(t.back(), '\a');
  const std::string png = FromBase64(t.substr(colon + 1, t.size() - colon - 2));
  EXPECT_NE(t.find("size=" + std::to_string(png.size()) + ";"), std::string::npos);
  EXPECT_EQ(PngSize(png), std::make_pair(l.cols * 10, l.rows * 20));
  EXPECT_LT(t.size(), 100000u);
}

}  // namespace
}  // namespace zov
