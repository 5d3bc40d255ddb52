#include "platform/print/escp_pdf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/data_dir.h"
#include "support/pdf_tools.h"

namespace zov {
namespace {

using namespace std::string_literals;

constexpr int kInch = kEscpUnitsPerInch;
// Column 0 of the printer: the 8-inch line centred on A4 paper.
const int kA4Left = (PaperDimensions(PaperSize::A4).Width - 8 * kInch) / 2;

std::string AllText(const std::vector<EscpPage>& pages) {
  std::string text;
  for (const EscpPage& p : pages)
    for (const EscpTextRun& r : p.Text) text += r.Text;
  return text;
}

TEST(EscpLayout, TextAtTenCharactersAndSixLinesPerInch) {
  std::vector<EscpPage> pages = LayOutEscp("AB\r\nC\n\nD", PaperSize::A4);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<EscpTextRun>& t = pages[0].Text;
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].Text, "AB");
  EXPECT_EQ(t[0].X, kA4Left);
  EXPECT_EQ(t[0].Pitch, kInch / 10);
  EXPECT_EQ(t[1].Text, "C");
  EXPECT_EQ(t[1].X, kA4Left);  // a line feed starts at the left margin
  EXPECT_EQ(t[1].Y - t[0].Y, kInch / 6);
  EXPECT_EQ(t[2].Y - t[1].Y, 2 * kInch / 6);
  EXPECT_GT(t[0].Y, 0);
}

TEST(EscpLayout, ControlSequencesPrintNothingAndLoseNoText) {
  const std::string cases[] = {
      "\x1B~"s,                                        // unknown letter
      "\x1B(U\x01\x00\x0A"s,                           // extended command with its length
      "\x1Bx\x01"s, "\x1Bt\x01"s, "\x1BR\x02"s,       // quality, table, country
      "\x1B\x19\x01"s,                                 // sheet feeder
      "\x1B" "B\x05\x0A\x00"s,                         // vertical tabs up to NUL
      "\x1B&\x00" "AA\x00\x02\x00" "123456"s,          // one user character of two columns
      "\x1B^\x00\x02\x00" "abcd"s,                     // 9-needle image, two bytes a column
      "\x1B*\x05\x03\x00" "xyz"s,                      // image mode the printer has not
      "\x1B.\x01\x0A\x0A\x01\x10\x00\xFE" "A"s,        // raster, run-length coded
      "\x1B" "C\x00\x0B"s,                             // page length in inches
      "\x07\x00\x11\x13\x7F"s,                         // bell, NUL, DC1, DC3, DEL
      "\x1B@\x1B" "E\x1B" "F\x1B-\x01\x1B-\x00"s,      // known, without text of their own
  };
  for (const std::string& seq : cases) {
    std::vector<EscpPage> pages = LayOutEscp("Vor" + seq + "nach", PaperSize::A4);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(AllText(pages), "Vornach") << testing::PrintToString(seq);
  }
  // A stream cut inside a command ends without harm.
  for (const std::string& cut : {"Text\x1B*\x27\xE8\x03\x01\x02"s, "Text\x1B"s, "Text\x1B(U\x05"s})
    EXPECT_EQ(AllText(LayOutEscp(cut, PaperSize::A4)), "Text");
}

TEST(EscpLayout, FormFeedsAndFullPagesStartNewPages) {
  EXPECT_EQ(LayOutEscp("eins\fzwei\f", PaperSize::A4).size(), 2u);  // no blank page at the end
  EXPECT_EQ(LayOutEscp("\f\fdrei", PaperSize::A4).size(), 3u);       // blank sheets are fed
  std::string lines;
  for (int i = 0; i < 68; ++i) lines += "Zeile\r\n";
  EXPECT_EQ(LayOutEscp(lines, PaperSize::A4).size(), 1u);
  std::vector<EscpPage> letter = LayOutEscp(lines, PaperSize::Letter);
  ASSERT_EQ(letter.size(), 2u);
  EXPECT_EQ(letter[1].Text.front().Y, letter[0].Text.front().Y);
  EXPECT_EQ(letter[0].Text.size() + letter[1].Text.size(), 68u);
}

TEST(EscpLayout, ReportHeadingCentredBoldUnderlinedThenIndentedElite) {
  std::string stream = "\x1B" "6\x1B" "M" "\x1B" "a\x01\x1B" "E\x1B-\x01\r\nTitel\r\n\r\n"
                       "\x1Bl\x08\x1B" "a\x00\x1B" "F\x1B-\x00     Zeile \x84\x94\x81\r\n\r\n\r\n\x1B@X"s;
  std::vector<EscpPage> pages = LayOutEscp(stream, PaperSize::A4);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<EscpTextRun>& t = pages[0].Text;
  ASSERT_EQ(t.size(), 3u);
  const int elite = kInch / 12;
  EXPECT_EQ(t[0].Text, "Titel");
  EXPECT_TRUE(t[0].Bold && t[0].Underline);
  EXPECT_EQ(t[0].Pitch, elite);
  EXPECT_EQ(t[0].X + 5 * elite / 2, kA4Left + 4 * kInch);  // the middle of the line
  EXPECT_EQ(t[1].Text, "     Zeile \x84\x94\x81");
  EXPECT_FALSE(t[1].Bold || t[1].Underline);
  EXPECT_EQ(t[1].X, kA4Left + 8 * elite);
  // ESC @ goes back to pica and the left edge.
  EXPECT_EQ(t[2].Pitch, kInch / 10);
  EXPECT_EQ(t[2].X, kA4Left);
}

TEST(EscpLayout, BitImagesAtTheirDensitiesWithPassesJoiningUp) {
  // 24 needles at 180 dpi: two columns, the first with the top needle,
  // the second with the bottom one; then a pass of 8 needles at 240 dpi.
  std::string stream = "\x1B" "3\x18" "\x1B*\x27\x02\x00" "\x80\x00\x00" "\x00\x00\x01" "\r\n"
                       "\x1B*\x03\x01\x00\x01\r\n"s;
  std::vector<EscpPage> pages = LayOutEscp(stream, PaperSize::A4);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<EscpBitImage>& im = pages[0].Images;
  ASSERT_EQ(im.size(), 2u);
  EXPECT_EQ(im[0].X, kA4Left);
  EXPECT_EQ(im[0].DotWidth, kInch / 180);
  EXPECT_EQ(im[0].DotHeight, kInch / 180);
  ASSERT_EQ(im[0].Rows, 24);
  ASSERT_EQ(im[0].Columns, 2);
  EXPECT_EQ(im[0].Dots[0], 1);
  EXPECT_EQ(im[0].Dots[1], 0);
  EXPECT_EQ(im[0].Dots[23 * 2 + 1], 1);
  EXPECT_EQ(im[0].Dots[23 * 2 + 0], 0);
  EXPECT_EQ(im[1].DotWidth, kInch / 240);
  EXPECT_EQ(im[1].DotHeight, kInch / 60);
  EXPECT_EQ(im[1].Rows, 8);
  EXPECT_EQ(im[1].Dots[7], 1);  // the bottom needle
  // ESC 3 24: the next pass starts right under the 24 dots of the first.
  EXPECT_EQ(im[1].Y - im[0].Y, 24 * kInch / 180);

  // Only 8-dot images: the hardcopy of a 9-needle printer, needles 1/72
  // inch apart and ESC 3 24 the height of the 8 of them.
  std::vector<EscpPage> nine =
      LayOutEscp("\x1B" "3\x18" "\x1B*\x03\x01\x00\xFF\r\n\x1B*\x03\x01\x00\xFF\r\n"s, PaperSize::A4);
  ASSERT_EQ(nine.size(), 1u);
  ASSERT_EQ(nine[0].Images.size(), 2u);
  EXPECT_EQ(nine[0].Images[0].DotHeight, kInch / 72);
  EXPECT_EQ(nine[0].Images[0].DotWidth, kInch / 240);
  EXPECT_EQ(nine[0].Images[1].Y - nine[0].Images[0].Y, 8 * kInch / 72);
}

TEST(EscpPdf, StreamWithUnknownSequencesGivesItsTextAsText) {
  if (!testing_support::HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  testing_support::TempDataDir dir;
  std::string stream = "\x1B@\x1B~\x1B(U\x01\x00\x0A" "Gr\x81\xE1" "e aus \x8E" "gypten\r\n"
                       "\x1B\x19\x01\xDA\xC4\xC4\xBF Box\r\n"s;
  int fd = open("out.pdf", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(WriteEscpPdf(stream, PaperSize::A4, fd), 0);
  close(fd);
  EXPECT_EQ(testing_support::PdfPages("out.pdf"), 1);
  std::string text = testing_support::PdfText("out.pdf");
  EXPECT_NE(text.find("Grüße aus Ägypten"), std::string::npos) << text;
  EXPECT_NE(text.find("┌──┐ Box"), std::string::npos) << text;
  EXPECT_EQ(text.find("(U"), std::string::npos) << text;
  // The face is embedded.
  std::string fonts = testing_support::CommandOutput("pdffonts out.pdf");
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
}

TEST(EscpPdf, WriteErrorIsReported) {
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_NE(WriteEscpPdf("Text\r\n", PaperSize::A4, fd), 0);
  close(fd);
}

TEST(EscpPaperSetting, ParsesTheTwoSizes) {
  PaperSize p = PaperSize::A4;
  EXPECT_TRUE(ParsePaperSize(" letter ", p));
  EXPECT_EQ(p, PaperSize::Letter);
  EXPECT_TRUE(ParsePaperSize("A4", p));
  EXPECT_EQ(p, PaperSize::A4);
  EXPECT_FALSE(ParsePaperSize("A5", p));
}

}  // namespace
}  // namespace zov
