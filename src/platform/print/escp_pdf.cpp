/*
 * Turns a stream of ESC/P printer commands into laid-out pages of text runs and dot images, then
 * draws them into a PDF with cairo. Layout walks the bytes once with a print head (position,
 * pitch, styles, margins, tabs) in printer units. It gathers equally styled characters into runs,
 * places each line on the page at its end, and starts pages on overflow or form feed. LayOutEscp
 * lays out for 24 needles and again for 9 when only 8-dot images appeared. WriteEscpPdf draws each
 * page's images, then its text, and gives back a write errno or EIO.
 */
#include "platform/print/escp_pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/cp437.h"

namespace zov {
namespace {

// ---- The control bytes ------------------------------------------------

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kVerticalTab = 0x0B;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kShiftOut = 0x0E;        // double width for the rest of the line
constexpr std::uint8_t kShiftIn = 0x0F;         // condensed
constexpr std::uint8_t kDeviceControl2 = 0x12;  // condensed off
constexpr std::uint8_t kDeviceControl4 = 0x14;  // one-line double width off
constexpr std::uint8_t kCancel = 0x18;          // forget the text of the line
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;
// With ESC 7 in force, bytes 0x80..0x9F are controls too; Step handles them as their counterparts
// 0x00..0x1F.
constexpr std::uint8_t kFirstUpperControl = 0x80;
constexpr std::uint8_t kLastUpperControl = 0x9F;

// The letters after ESC.
constexpr std::uint8_t kEscInitialise = '@';
constexpr std::uint8_t kEscLineSpacing8th = '0';
constexpr std::uint8_t kEscLineSpacing7_72 = '1';
constexpr std::uint8_t kEscLineSpacing6th = '2';
constexpr std::uint8_t kEscLineSpacing180 = '3';
constexpr std::uint8_t kEscLineSpacing60 = 'A';
constexpr std::uint8_t kEscLineSpacing360 = '+';
constexpr std::uint8_t kEscFeed180 = 'J';
constexpr std::uint8_t kEscReverseFeed180 = 'j';
constexpr std::uint8_t kEscPica = 'P';
constexpr std::uint8_t kEscElite = 'M';
constexpr std::uint8_t kEscMicron = 'g';
constexpr std::uint8_t kEscBoldOn = 'E';
constexpr std::uint8_t kEscBoldOff = 'F';
constexpr std::uint8_t kEscDoubleStrikeOn = 'G';
constexpr std::uint8_t kEscDoubleStrikeOff = 'H';
constexpr std::uint8_t kEscItalicOn = '4';
constexpr std::uint8_t kEscItalicOff = '5';
constexpr std::uint8_t kEscUnderline = '-';
constexpr std::uint8_t kEscDoubleWidth = 'W';
constexpr std::uint8_t kEscMasterSelect = '!';
constexpr std::uint8_t kEscLeftMargin = 'l';
constexpr std::uint8_t kEscRightMargin = 'Q';
constexpr std::uint8_t kEscJustify = 'a';
constexpr std::uint8_t kEscUpperPrintable = '6';
constexpr std::uint8_t kEscUpperControl = '7';
constexpr std::uint8_t kEscAbsolutePosition = '$';
constexpr std::uint8_t kEscRelativePosition = '\\';
constexpr std::uint8_t kEscTabStops = 'D';
constexpr std::uint8_t kEscBitImage = '*';
constexpr std::uint8_t kEscBitImage60 = 'K';
constexpr std::uint8_t kEscBitImage120 = 'L';
constexpr std::uint8_t kEscBitImage120Fast = 'Y';
constexpr std::uint8_t kEscBitImage240 = 'Z';
// Read over, with their parameters.
constexpr std::uint8_t kEscVerticalTabStops = 'B';
constexpr std::uint8_t kEscChannelTabStops = 'b';
constexpr std::uint8_t kEscExtended = '(';
constexpr std::uint8_t kEscNineNeedleImage = '^';
constexpr std::uint8_t kEscUserCharacters = '&';
constexpr std::uint8_t kEscRasterImage = '.';
constexpr std::uint8_t kEscPageLength = 'C';
constexpr std::uint8_t kEscSheetFeeder = 0x19;

// Master select bits (ESC !).
constexpr int kMasterElite = 0x01;
constexpr int kMasterCondensed = 0x04;
constexpr int kMasterBold = 0x08;
constexpr int kMasterDoubleStrike = 0x10;
constexpr int kMasterDoubleWidth = 0x20;
constexpr int kMasterItalic = 0x40;
constexpr int kMasterUnderline = 0x80;

// Number of parameter bytes of the fixed-length commands that are read
// over without effect.
int FixedParameterCount(std::uint8_t letter) {
  // Escape skips only positive counts, so 0 and -1 both leave the stream right after the letter.
  switch (letter) {
    case '8': case '9': case '<': case '=': case '>': case '#': case 'O': case 'T':
      return 0;
    case 'N': case 'R': case 't': case 'x': case 'k': case 'p': case 'r': case 'S':
    case 'U': case 'w': case 'I': case 'm': case 'i': case 's': case 'q': case '/':
    case ' ': case '%': case kEscSheetFeeder:
      return 1;
    case 'c': case 'e': case 'f': case '?':
      return 2;
    case 'X': case ':':
      return 3;
    default:
      return -1;  // unknown: only ESC and the letter are read over
  }
}

// The bit-image modes of ESC *: the mode number, dots across per inch,
// dots in a column and their spacing down (dots per inch).
struct ImageMode {
  int Mode = 0;
  int DotsPerInch = 0;
  int Needles = 0;
  int NeedlesPerInch = 0;
};

// The modes that ESC K, L, Y and Z stand for.
constexpr int kMode60 = 0, kMode120 = 1, kMode120Fast = 2, kMode240 = 3;

// ImageModeFor takes the first entry with the mode number. A mode missing here has its data
// skipped and prints nothing.
constexpr ImageMode kImageModes[] = {
    // 8 dots a column
    {kMode60, 60, 8, 60}, {kMode120, 120, 8, 60}, {kMode120Fast, 120, 8, 60},
    {kMode240, 240, 8, 60}, {4, 80, 8, 60}, {6, 90, 8, 60},
    // 24 dots a column
    {32, 60, 24, 180}, {33, 120, 24, 180}, {38, 90, 24, 180}, {39, 180, 24, 180},
    {40, 360, 24, 180},
    // 48 dots a column
    {71, 180, 48, 360}, {72, 360, 48, 360}, {73, 360, 48, 360},
};

bool ImageModeFor(int mode, ImageMode& out) {
  for (const ImageMode& m : kImageModes)
    if (m.Mode == mode) {
      out = m;
      return true;
    }
  return false;
}

// Modes the printer does not know still have to be read over: the mode
// number tells the column height (below 32: 8 dots, below 64: 24, else 48).
constexpr int kNineNeedleDots = 8;  // the image modes of 9-needle printers

// Mode 5 is unlisted and below 32, so 100 columns skip 100 bytes; mode 50 skips 300, and mode 80
// skips 600.
int BytesPerColumnOfUnknownMode(int mode) {
  constexpr int kFirst24DotMode = 32, kFirst48DotMode = 64;
  return mode < kFirst24DotMode ? 1 : mode < kFirst48DotMode ? 3 : 6;
}

constexpr int kUnits = kEscpUnitsPerInch;
// All positions are in printer units: x from the printer's column 0, y from the top edge of the
// paper.
constexpr int kLineWidth = 8 * kUnits;        // 80 columns at 10 cpi
constexpr int kTopOffset = kUnits / 6;        // first line one line below the edge
constexpr int kBottomOffset = kUnits / 12;    // nothing prints closer to the bottom edge
constexpr int kTextHeight = kUnits / 6;       // characters fill a 1/6 inch line
constexpr int kDefaultLineSpacing = kUnits / 6;
constexpr int kDefaultTabColumns = 8;
constexpr int kPicaCpi = 10, kEliteCpi = 12, kMicronCpi = 15;
// The steps of the spacing and position commands.
constexpr int kUnit60th = kUnits / 60;
constexpr int kUnit180th = kUnits / 180;
constexpr int kUnit360th = kUnits / 360;
// A 9-needle printer counts its fine steps in 1/216 inch and its coarse
// ones in 1/72; its 8 needles are 1/72 inch apart.
constexpr int kUnit216th = kUnits / 216;
constexpr int kUnit72nd = kUnits / 72;
constexpr int kEighthInch = kUnits / 8;
constexpr int kSevenSeventySecondsInch = kUnits * 7 / 72;

// Gives units per character. Condensed pica takes 7/120 inch a character and condensed elite 1/20.
// Any other pitch, such as micron, is not narrowed and keeps kUnits / cpi.
int CondensedPitch(int cpi) {
  // Condensed pica is 17.14 cpi (120/7), condensed elite 20 cpi.
  constexpr int kCondensedPica = kUnits * 7 / 120, kCondensedElite = kUnits / 20;
  return cpi == kPicaCpi ? kCondensedPica : cpi == kEliteCpi ? kCondensedElite : kUnits / cpi;
}

// Switch parameters take the byte 1 or the character '1' as on; any other value, such as 0, '0' or
// 2, means off.
bool FlagOn(std::uint8_t n) { return n == 1 || n == '1'; }

enum class Justify { Left, Center, Right };

// Holds the whole print-head state, the line being built and the pages made so far. Run starts
// from the state left by the constructor and hands the pages out by moving them.
class Layout {
 public:
  // The 8-inch line is centred on the paper; paper narrower than that starts the line at the left
  // edge. The first line lies one line below the top.
  Layout(PaperSize paper, bool nineNeedles)
      : paper_(PaperDimensions(paper)), nineNeedles_(nineNeedles) {
    leftEdge_ = std::max(0, (paper_.Width - kLineWidth) / 2);
    Reset();
    y_ = kTopOffset;
  }

  // Bit images of 8 dots only, none of 24 or 48: a stream for a 9-needle
  // printer.
  bool ForNineNeedles() const { return sawEightDotImage_ && !sawTallImage_; }

  // After the last byte, any open line is placed. A final page without marks is dropped unless it
  // is the only one, so an empty stream still gives one blank page and a trailing form feed adds
  // no empty page.
  std::vector<EscpPage> Run(std::string_view bytes) {
    data_ = bytes;
    pos_ = 0;
    while (pos_ < data_.size()) Step();
    EndLine();
    if (!pageHasMarks_ && !pages_.empty()) return std::move(pages_);
    pages_.push_back(std::move(page_));
    return std::move(pages_);
  }

 private:
  // ---- reading the stream ----
  bool Have(std::size_t n) const { return data_.size() - pos_ >= n; }
  // Reads without a bounds check; callers test Have or pos_ first.
  std::uint8_t Byte() { return static_cast<std::uint8_t>(data_[pos_++]); }
  void SkipAll() { pos_ = data_.size(); }
  // A count beyond the end stops at the end, so a truncated command ends the stream.
  void Skip(std::size_t n) { pos_ = Have(n) ? pos_ + n : data_.size(); }
  // Consumes the NUL itself as well.
  void SkipToNul() {
    while (pos_ < data_.size() && Byte() != kNul) {
    }
  }

  // Under ESC 7, 0x80..0x9F fold down and then act as controls, so 0x8D becomes 0x0D, a carriage
  // return; otherwise every byte from 0x80 prints. DEL prints nothing.
  void Step() {
    std::uint8_t c = Byte();
    if (c >= kFirstUpperControl && c <= kLastUpperControl && !upperPrintable_)
      c = static_cast<std::uint8_t>(c - kFirstUpperControl);
    else if (c >= kFirstUpperControl) {
      PrintChar(c);
      return;
    }
    if (c >= kFirstPrintable && c != kDelete) {
      PrintChar(c);
      return;
    }
    switch (c) {
      // Carriage return places the line's text and ends one-line double width, but y stays, so
      // later text overprints the same line.
      case kCarriageReturn: EndLine(); x_ = leftMargin_; break;
      case kLineFeed:
      case kVerticalTab: LineFeed(); break;
      case kFormFeed: FormFeed(); break;
      case kBackspace: x_ = std::max(leftMargin_, x_ - Pitch()); break;
      case kTab: Tab(); break;
      case kShiftOut: lineDoubleWidth_ = true; break;
      case kDeviceControl4: lineDoubleWidth_ = false; break;
      case kShiftIn: condensed_ = true; break;
      case kDeviceControl2: condensed_ = false; break;
      // Runs not yet placed are dropped, so cancelled text never reaches the page; styles are
      // kept.
      case kCancel: line_.clear(); x_ = leftMargin_; break;
      case kEscape: Escape(); break;
      default: break;  // other control codes print nothing
    }
  }

  // An ESC at the end of the stream ends it. arg gives one parameter byte or, at the end, consumes
  // the rest and gives -1, which each user tests before acting.
  void Escape() {
    if (!Have(1)) return SkipAll();
    std::uint8_t letter = Byte();
    if (letter == kShiftIn) { condensed_ = true; return; }
    if (letter == kShiftOut) { lineDoubleWidth_ = true; return; }
    auto arg = [&]() -> int { return Have(1) ? Byte() : (SkipAll(), -1); };
    int n = 0;
    switch (letter) {
      // The pending line is placed in the old style before the reset, then the head returns to the
      // new left margin, 0.
      case kEscInitialise: EndLine(); Reset(); x_ = leftMargin_; return;
      case kEscLineSpacing8th: lineSpacing_ = kEighthInch; return;
      case kEscLineSpacing7_72: lineSpacing_ = kSevenSeventySecondsInch; return;
      case kEscLineSpacing6th: lineSpacing_ = kDefaultLineSpacing; return;
      // Fine and coarse steps follow the needle count: ESC 3 36 is 36/180 = 0.2 inch for 24
      // needles, and 36/216 = 1/6 inch for 9.
      case kEscLineSpacing180: if ((n = arg()) >= 0) lineSpacing_ = n * FineStep(); return;
      case kEscLineSpacing60: if ((n = arg()) >= 0) lineSpacing_ = n * CoarseStep(); return;
      case kEscLineSpacing360: if ((n = arg()) >= 0) lineSpacing_ = n * kUnit360th; return;
      // These feed at once instead of at the next line end. A reverse feed never goes above the
      // first line.
      case kEscFeed180: if ((n = arg()) >= 0) { EndLine(); y_ += n * FineStep(); } return;
      case kEscReverseFeed180:
        if ((n = arg()) >= 0) { EndLine(); y_ = std::max(kTopOffset, y_ - n * FineStep()); }
        return;
      case kEscPica: cpi_ = kPicaCpi; return;
      case kEscElite: cpi_ = kEliteCpi; return;
      case kEscMicron: cpi_ = kMicronCpi; return;
      case kEscBoldOn: bold_ = true; return;
      case kEscBoldOff: bold_ = false; return;
      case kEscDoubleStrikeOn: doubleStrike_ = true; return;
      case kEscDoubleStrikeOff: doubleStrike_ = false; return;
      case kEscItalicOn: italic_ = true; return;
      case kEscItalicOff: italic_ = false; return;
      case kEscUnderline: if ((n = arg()) >= 0) underline_ = FlagOn(n); return;
      case kEscDoubleWidth: if ((n = arg()) >= 0) doubleWidth_ = FlagOn(n); return;
      // Every attribute is replaced, so a clear elite bit selects pica even after ESC g.
      case kEscMasterSelect:
        if ((n = arg()) >= 0) {
          cpi_ = (n & kMasterElite) ? kEliteCpi : kPicaCpi;
          condensed_ = (n & kMasterCondensed) != 0;
          bold_ = (n & kMasterBold) != 0;
          doubleStrike_ = (n & kMasterDoubleStrike) != 0;
          doubleWidth_ = (n & kMasterDoubleWidth) != 0;
          italic_ = (n & kMasterItalic) != 0;
          underline_ = (n & kMasterUnderline) != 0;
        }
        return;
      // Margins count columns of the current base pitch, so at 12 cpi, ESC l 10 is 10/12 inch. A
      // left margin not left of the right one is ignored. The head moves right onto the margin
      // only while the line is still empty.
      case kEscLeftMargin:
        if ((n = arg()) >= 0) {
          int m = n * BasePitch();
          if (m < rightMargin_) leftMargin_ = m;
          if (line_.empty()) x_ = std::max(x_, leftMargin_);
        }
        return;
      // The right margin is kept within the 8-inch line and is ignored unless it lies right of the
      // left margin.
      case kEscRightMargin:
        if ((n = arg()) >= 0) {
          int m = n * BasePitch();
          if (m > leftMargin_) rightMargin_ = std::min(m, kLineWidth);
        }
        return;
      case kEscJustify:
        if ((n = arg()) >= 0) {
          // Takes 0..2 as bytes or as digits: 1 centres, 2 aligns right, and any other value gives
          // left.
          int j = n >= '0' ? n - '0' : n;
          justify_ = j == 1 ? Justify::Center : j == 2 ? Justify::Right : Justify::Left;
        }
        return;
      case kEscUpperPrintable: upperPrintable_ = true; return;
      case kEscUpperControl: upperPrintable_ = false; return;
      // Counts 1/60 inch from the left margin: lo 44 and hi 1 give 300 steps, 5 inches in. A
      // target past the right margin is ignored.
      case kEscAbsolutePosition: {
        if (!Have(2)) return SkipAll();
        int lo = Byte(), hi = Byte();
        int to = leftMargin_ + (lo + (hi << 8)) * kUnit60th;
        if (to <= rightMargin_) x_ = to;
        return;
      }
      // A signed 16-bit count of 1/180 inch: lo 0xC4 and hi 0xFF give -60, a third of an inch
      // left. Moves that leave the margins are ignored.
      case kEscRelativePosition: {
        if (!Have(2)) return SkipAll();
        int lo = Byte(), hi = Byte();
        int steps = static_cast<std::int16_t>(lo | (hi << 8));
        int to = x_ + steps * kUnit180th;
        if (to >= leftMargin_ && to <= rightMargin_) x_ = to;
        return;
      }
      case kEscTabStops: ReadTabStops(); return;
      case kEscBitImage: {
        // ESC * m nL nH: the mode, then nL + 256 nH columns of data.
        if (!Have(3)) return SkipAll();
        int mode = Byte();
        int lo = Byte(), hi = Byte();
        BitImage(mode, lo + (hi << 8));
        return;
      }
      case kEscBitImage60:
      case kEscBitImage120:
      case kEscBitImage120Fast:
      case kEscBitImage240: {
        if (!Have(2)) return SkipAll();
        int lo = Byte(), hi = Byte();
        // The same images as ESC * with modes 0 to 3.
        int mode = letter == kEscBitImage60       ? kMode60
                   : letter == kEscBitImage120    ? kMode120
                   : letter == kEscBitImage120Fast ? kMode120Fast
                                                   : kMode240;
        BitImage(mode, lo + (hi << 8));
        return;
      }
      // Vertical tab stops run up to a NUL.
      case kEscVerticalTabStops: SkipToNul(); return;
      // ESC b has a channel byte before its stops.
      case kEscChannelTabStops: Skip(1); SkipToNul(); return;
      case kEscExtended: {
        // ESC ( c nL nH and nL + 256 nH bytes of parameters.
        if (!Have(3)) return SkipAll();
        Skip(1);
        int lo = Byte(), hi = Byte();
        Skip(static_cast<std::size_t>(lo + (hi << 8)));
        return;
      }
      // ESC ^ m nL nH, then two bytes per column.
      case kEscNineNeedleImage: {
        if (!Have(3)) return SkipAll();
        Skip(1);
        int lo = Byte(), hi = Byte();
        Skip(static_cast<std::size_t>(2 * (lo + (hi << 8))));
        return;
      }
      case kEscUserCharacters: SkipUserCharacters(); return;
      case kEscRasterImage: SkipRasterImage(); return;
      case kEscPageLength:
        // ESC C n (lines) or ESC C NUL n (inches).
        if ((n = arg()) == kNul) arg();
        return;
      default: {
        // An unknown letter reads over only ESC and itself.
        int count = FixedParameterCount(letter);
        if (count > 0) Skip(static_cast<std::size_t>(count));
        return;
      }
    }
  }

  // Stops must rise. The list ends at NUL, or at a stop not above the last, which also skips the
  // rest up to the NUL. Stops are kept in the pitch of the moment and measured from the left
  // margin: ESC D 8 16 NUL at 10 cpi gives 0.8 and 1.6 inch. ESC D NUL alone clears every stop.
  void ReadTabStops() {
    tabs_.clear();
    int last = 0;
    while (Have(1)) {
      int column = Byte();
      if (column == kNul || column <= last) {
        if (column != kNul) SkipToNul();
        break;
      }
      tabs_.push_back(column * BasePitch());
      last = column;
    }
  }

  // ESC & NUL first last, then per character a0 a1 a2 and a1 columns of
  // three bytes.
  void SkipUserCharacters() {
    if (!Have(3)) return SkipAll();
    Skip(1);
    int first = Byte(), last = Byte();
    // Stops early when fewer than three header bytes remain.
    for (int ch = first; ch <= last && Have(3); ++ch) {
      Skip(1);
      int columns = Byte();
      Skip(1);
      constexpr std::size_t kBytesPerColumn = 3;  // 24 needles
      Skip(static_cast<std::size_t>(columns) * kBytesPerColumn);
    }
  }

  // ESC . c v h m nL nH and m rows of nL + 256 nH dots, either plain or
  // run-length coded (c = 1).
  void SkipRasterImage() {
    if (!Have(6)) return SkipAll();
    int compression = Byte();
    Skip(2);
    int rows = Byte();
    int lo = Byte(), hi = Byte();
    // Rows are padded to whole bytes: 4 rows of 100 dots take 4 × 13 = 52 bytes.
    std::size_t total = static_cast<std::size_t>(rows) * ((lo + (hi << 8) + 7) / 8);
    if (compression != 1) return Skip(total);
    constexpr int kRepeatFlag = 0x80;
    constexpr int kRepeatBase = 257;
    std::size_t done = 0;
    // Counts decoded bytes, not stream bytes. A count c below 0x80 is followed by c + 1 literal
    // bytes. From 0x80, one byte stands for 257 - c bytes, so 0xFE covers 3.
    while (done < total && Have(1)) {
      int count = Byte();
      if (count < kRepeatFlag) {
        Skip(static_cast<std::size_t>(count) + 1);
        done += static_cast<std::size_t>(count) + 1;
      } else {
        Skip(1);
        done += static_cast<std::size_t>(kRepeatBase - count);
      }
    }
  }

  // ---- the print head ----
  void Reset() {
    // Position, pending line and pages stay; only the head's settings return to their defaults.
    cpi_ = kPicaCpi;
    condensed_ = bold_ = doubleStrike_ = italic_ = underline_ = false;
    doubleWidth_ = lineDoubleWidth_ = false;
    lineSpacing_ = kDefaultLineSpacing;
    leftMargin_ = 0;
    rightMargin_ = kLineWidth;
    justify_ = Justify::Left;
    upperPrintable_ = true;
    tabs_.clear();
    // cpi_ is pica by now, so stops fall every 8 columns from 8 to 72; column 80 equals the line
    // width and is left out.
    for (int col = kDefaultTabColumns; col * BasePitch() < kLineWidth; col += kDefaultTabColumns)
      tabs_.push_back(col * BasePitch());
  }

  int BasePitch() const { return kUnits / cpi_; }
  // A 9-needle printer counts fine steps in 1/216 inch and coarse ones in 1/72; a 24-needle one
  // uses 1/180 and 1/60.
  int FineStep() const { return nineNeedles_ ? kUnit216th : kUnit180th; }
  int CoarseStep() const { return nineNeedles_ ? kUnit72nd : kUnit60th; }
  // Elite and micron characters are smaller than pica ones.
  int CharHeight() const { return kTextHeight * kPicaCpi / cpi_; }
  // Condensed first, then doubled for either kind of double width: pica, condensed and double wide
  // is 14/120 inch.
  int Pitch() const {
    int p = condensed_ ? CondensedPitch(cpi_) : BasePitch();
    return (doubleWidth_ || lineDoubleWidth_) ? 2 * p : p;
  }

  // Both the stops and the head are measured from the left margin. The head goes to the first stop
  // right of it that lies within the right margin; with none, it stays.
  void Tab() {
    for (int stop : tabs_)
      if (stop > x_ - leftMargin_ && leftMargin_ + stop <= rightMargin_) {
        x_ = leftMargin_ + stop;
        return;
      }
  }

  // Starts a new page when something `height` high no longer fits above
  // the bottom of the paper.
  void MakeRoom(int height) {
    // A head still on the top line never breaks the page, so something taller than the page is
    // placed there rather than making endless empty pages. The open line is placed first so it
    // stays on the old page.
    if (y_ + height <= paper_.Height - kBottomOffset || y_ <= kTopOffset) return;
    FlushLine();
    NewPage();
  }

  // Only y returns to the top; x and the styles carry over to the new page.
  void NewPage() {
    pages_.push_back(std::move(page_));
    page_ = EscpPage{};
    pageHasMarks_ = false;
    y_ = kTopOffset;
  }

  // A character that would pass the right margin first wraps with a line feed, then the page
  // breaks if a text line no longer fits. It joins the last run only when y, pitch, height and
  // styles match and it lands right where that run ends. Otherwise a new run begins, so a
  // backspace or a tab splits runs.
  void PrintChar(std::uint8_t c) {
    int pitch = Pitch();
    if (x_ + pitch > rightMargin_) LineFeed();
    MakeRoom(kTextHeight);
    // Bold and double strike both just give heavy text.
    bool heavy = bold_ || doubleStrike_;
    int at = leftEdge_ + x_;
    if (!line_.empty()) {
      EscpTextRun& last = line_.back();
      if (last.Y == y_ && last.Pitch == pitch && last.Height == CharHeight() && last.Bold == heavy && last.Italic == italic_ &&
          last.Underline == underline_ &&
          last.X + pitch * static_cast<int>(last.Text.size()) == at) {
        last.Text.push_back(static_cast<char>(c));
        x_ += pitch;
        return;
      }
    }
    EscpTextRun run;
    run.X = at;
    run.Y = y_;
    run.Pitch = pitch;
    run.Height = CharHeight();
    run.Bold = heavy;
    run.Italic = italic_;
    run.Underline = underline_;
    run.Text.push_back(static_cast<char>(c));
    line_.push_back(std::move(run));
    x_ += pitch;
  }

  // The text of the line goes onto the page, moved for centred or right
  // justification.
  void FlushLine() {
    if (line_.empty()) return;
    // Centre and right move the line by the room left between the margins: a 4-inch line, centred
    // between margins 8 inches apart, starts 2 inches right of the left margin. Runs only move
    // right, so a line wider than the margins stays where it was printed.
    if (justify_ != Justify::Left) {
      int from = line_.front().X, to = from;
      for (const EscpTextRun& r : line_) {
        from = std::min(from, r.X);
        to = std::max(to, r.X + r.Pitch * static_cast<int>(r.Text.size()));
      }
      const int width = to - from;
      const int room = (rightMargin_ - leftMargin_) - width;
      const int start = leftEdge_ + leftMargin_ + (justify_ == Justify::Center ? room / 2 : room);
      const int shift = start - from;
      if (shift > 0)
        for (EscpTextRun& r : line_) r.X += shift;
    }
    for (EscpTextRun& r : line_) page_.Text.push_back(std::move(r));
    line_.clear();
    pageHasMarks_ = true;
  }

  void EndLine() {
    FlushLine();
    // Ends only the width set by SO for one line; ESC W width stays on.
    lineDoubleWidth_ = false;
  }

  // y grows by the spacing; the page break waits for the next thing printed.
  void LineFeed() {
    EndLine();
    x_ = leftMargin_;
    y_ += lineSpacing_;
  }

  void FormFeed() {
    EndLine();
    x_ = leftMargin_;
    NewPage();
  }

  // Unknown modes only consume their data. Known modes record their needle count for
  // ForNineNeedles, take the column bytes (fewer if the stream ends early) and clip to the columns
  // that fit before the right margin. The head then advances over every column read, clipped or
  // not, unless none fit.
  void BitImage(int mode, int columns) {
    ImageMode m;
    if (!ImageModeFor(mode, m)) {
      Skip(static_cast<std::size_t>(columns) * BytesPerColumnOfUnknownMode(mode));
      return;
    }
    if (m.Needles == kNineNeedleDots) sawEightDotImage_ = true;
    else sawTallImage_ = true;
    const int bytesPerColumn = m.Needles / 8;
    const std::size_t size = static_cast<std::size_t>(columns) * bytesPerColumn;
    std::string_view data = data_.substr(pos_, std::min(size, data_.size() - pos_));
    Skip(size);
    columns = static_cast<int>(data.size()) / bytesPerColumn;
    EscpBitImage img;
    img.DotWidth = kUnits / m.DotsPerInch;
    // 8-dot images on a 9-needle printer have rows 1/72 inch apart; on a 24-needle one they keep
    // 1/60.
    img.DotHeight = m.Needles == kNineNeedleDots && nineNeedles_ ? kUnit72nd : kUnits / m.NeedlesPerInch;
    // Dots beyond the right margin are not printed.
    int fits = (rightMargin_ - x_) / img.DotWidth;
    int shown = std::clamp(columns, 0, std::max(0, fits));
    if (shown == 0) return;
    MakeRoom(m.Needles * img.DotHeight);
    img.X = leftEdge_ + x_;
    img.Y = y_;
    img.Columns = shown;
    img.Rows = m.Needles;
    img.Dots.assign(static_cast<std::size_t>(img.Columns) * img.Rows, 0);
    bool any = false;
    constexpr std::uint8_t kTopNeedle = 0x80;
    for (int col = 0; col < shown; ++col)
      for (int row = 0; row < m.Needles; ++row) {
        // A column is bytesPerColumn bytes, top to bottom, with the high bit the top needle: in a
        // 24-dot column, row 9 is bit 0x40 of the second byte. Dots are stored row by row.
        auto b = static_cast<std::uint8_t>(data[col * bytesPerColumn + row / 8]);
        if (b & (kTopNeedle >> (row % 8))) {
          img.Dots[static_cast<std::size_t>(row) * img.Columns + col] = 1;
          any = true;
        }
      }
    x_ += columns * img.DotWidth;
    // A blank image is not stored but still marks the page, so the page is kept.
    if (any) page_.Images.push_back(std::move(img));
    pageHasMarks_ = true;
  }

  EscpPaper paper_;
  bool nineNeedles_ = false;
  int leftEdge_ = 0;  // paper edge to the printer's column 0
  std::string_view data_;
  std::size_t pos_ = 0;

  int x_ = 0;  // from column 0 of the printer
  int y_ = 0;  // from the top edge of the paper
  int cpi_ = kPicaCpi;
  bool condensed_ = false, bold_ = false, doubleStrike_ = false, italic_ = false;
  bool underline_ = false, doubleWidth_ = false, lineDoubleWidth_ = false;
  bool upperPrintable_ = true;
  int lineSpacing_ = kDefaultLineSpacing;
  int leftMargin_ = 0, rightMargin_ = kLineWidth;
  Justify justify_ = Justify::Left;
  std::vector<int> tabs_;

  // Runs of the current line not yet on the page; justification needs the whole line before it is
  // placed.
  std::vector<EscpTextRun> line_;
  EscpPage page_;
  // Tells Run whether the last page holds anything worth keeping.
  bool pageHasMarks_ = false;
  std::vector<EscpPage> pages_;
  bool sawEightDotImage_ = false;
  bool sawTallImage_ = false;
};

// ---- PDF ------------------------------------------------------------------

constexpr double kPointsPerUnit = 72.0 / kUnits;

// Tried in order for each face; when no file loads, a cairo toy face of the monospace family is
// used.
constexpr const char* kFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/dejavu/",
    "/usr/local/share/fonts/",
};
// Indexed by face number: bit 1 bold, bit 2 oblique.
constexpr const char* kFaceFiles[4] = {
    "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
    "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"};
constexpr const char* kFallbackFamily = "monospace";

// The four faces, loaded once for the life of the program.
struct Faces {
  cairo_font_face_t* Face[4] = {};
  // Advance and descent are per unit of font size, so DrawText scales them directly.
  double Advance[4] = {};  // advance of a character at size 1
  double Descent[4] = {};
};

// Its address ties the FreeType face to the cairo face, so the FreeType face is released when
// cairo drops the cairo face.
const cairo_user_data_key_t kFreeTypeFaceKey{};

// A file that is missing, unreadable or refused by FreeType moves on to the next folder.
cairo_font_face_t* LoadFace(FT_Library lib, int which) {
  for (const char* folder : kFontFolders) {
    std::string path = std::string(folder) + kFaceFiles[which];
    if (access(path.c_str(), R_OK) != 0) continue;
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &ft) != 0) continue;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_set_user_data(face, &kFreeTypeFaceKey, ft,
                                      [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face);
      FT_Done_Face(ft);
      continue;
    }
    return face;
  }
  return cairo_toy_font_face_create(kFallbackFamily,
                                    (which & 2) ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                                    (which & 1) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// Built once by a static initialiser on first use. Measures with "M"; an advance of 0 or less, or
// a descent outside 0..0.5, falls back to 0.6 and 0.2.
const Faces& TheFaces() {
  static Faces faces = [] {
    Faces f;
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);  // kept for the life of the program
    for (int i = 0; i < 4; ++i) {
      f.Face[i] = lib ? LoadFace(lib, i) : LoadFace(nullptr, i);
      // Measured unhinted at a large size, so no rounding spoils them.
      constexpr double kMeasureSize = 1000;
      cairo_matrix_t size, identity;
      cairo_matrix_init_identity(&identity);
      cairo_matrix_init_scale(&size, kMeasureSize, kMeasureSize);
      cairo_font_options_t* opts = cairo_font_options_create();
      cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
      cairo_scaled_font_t* sf = cairo_scaled_font_create(f.Face[i], &size, &identity, opts);
      cairo_text_extents_t te;
      cairo_font_extents_t fe;
      cairo_scaled_font_text_extents(sf, "M", &te);
      cairo_scaled_font_extents(sf, &fe);
      constexpr double kUsualAdvance = 0.6, kUsualDescent = 0.2;
      const double advance = te.x_advance / kMeasureSize, descent = fe.descent / kMeasureSize;
      f.Advance[i] = advance > 0 ? advance : kUsualAdvance;
      f.Descent[i] = descent > 0 && descent < 0.5 ? descent : kUsualDescent;
      cairo_scaled_font_destroy(sf);
      cairo_font_options_destroy(opts);
    }
    return f;
  }();
  return faces;
}

struct StreamTarget {
  int Fd = -1;
  int Error = 0;
};

// Writes the whole chunk and retries after signals. A failed write keeps its errno, and a write of
// zero bytes counts as EIO; either way cairo gets a write error.
cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  auto* t = static_cast<StreamTarget*>(closure);
  while (length > 0) {
    ssize_t n = write(t->Fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      t->Error = n < 0 ? errno : EIO;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// Scales the face so one advance equals the run's pitch and its height equals the run's height. At
// 10 cpi the pitch is 7.2 points, so an advance of 0.6 gives a scale of 12 across. The baseline
// sits one descent above the bottom of the run's cell.
void DrawText(cairo_t* cr, const Faces& faces, const EscpTextRun& run) {
  const int which = (run.Bold ? 1 : 0) | (run.Italic ? 2 : 0);
  const double pitch = run.Pitch * kPointsPerUnit;
  const double height = run.Height * kPointsPerUnit;
  // As wide as the cell and as high as the run's characters (condensed and
  // double-wide characters keep the height of their pitch).
  const double across = pitch / faces.Advance[which];
  const double down = height;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, across, down);
  cairo_set_font_face(cr, faces.Face[which]);
  cairo_set_font_matrix(cr, &m);

  std::string utf8;
  // Each CP437 byte becomes its Unicode character.
  for (char c : run.Text) AppendUtf8(utf8, kCp437ToUnicode[static_cast<unsigned char>(c)]);
  const double x0 = run.X * kPointsPerUnit;
  const double baseline = (run.Y + run.Height) * kPointsPerUnit - faces.Descent[which] * down;

  cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  if (cairo_scaled_font_text_to_glyphs(sf, x0, baseline, utf8.data(), static_cast<int>(utf8.size()),
                                       &glyphs, &glyphCount, &clusters, &clusterCount,
                                       &flags) == CAIRO_STATUS_SUCCESS) {
    // Every character in its own cell, whatever the face's advance.
    if (glyphCount == static_cast<int>(run.Text.size()))
      for (int i = 0; i < glyphCount; ++i) {
        glyphs[i].x = x0 + i * pitch;
        glyphs[i].y = baseline;
      }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, glyphCount,
                           clusters, clusterCount, flags);
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
  }
  // The underline runs the full cell width of every character, a tenth of the height below the
  // baseline.
  if (run.Underline) {
    const double lineWidth = height * 0.06;
    const double y = baseline + height * 0.1;
    cairo_set_line_width(cr, lineWidth);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x0 + pitch * static_cast<double>(run.Text.size()), y);
    cairo_stroke(cr);
  }
}

// Builds an alpha mask with one pixel per dot and scales it so each pixel covers one dot cell;
// nearest filtering keeps the dots sharp-edged. If the mask cannot be made, the image is left out.
void DrawImage(cairo_t* cr, const EscpBitImage& img) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, img.Columns, img.Rows);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  // Flushing before writing pixels directly, and marking them dirty afterwards, keeps cairo's view
  // of the surface right; rows are stride bytes apart.
  cairo_surface_flush(mask);
  unsigned char* pixels = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  constexpr unsigned char kInk = 0xFF;
  for (int row = 0; row < img.Rows; ++row)
    for (int col = 0; col < img.Columns; ++col)
      pixels[row * stride + col] =
          img.Dots[static_cast<std::size_t>(row) * img.Columns + col] ? kInk : 0;
  cairo_surface_mark_dirty(mask);

  cairo_save(cr);
  cairo_translate(cr, img.X * kPointsPerUnit, img.Y * kPointsPerUnit);
  cairo_scale(cr, img.DotWidth * kPointsPerUnit, img.DotHeight * kPointsPerUnit);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

}  // namespace

// Trims spaces only, not tabs, and ignores case, so " Letter " gives Letter. Anything else returns
// false and leaves out unchanged.
bool ParsePaperSize(std::string_view text, PaperSize& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string lower;
  for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "a4") {
    out = PaperSize::A4;
    return true;
  }
  if (lower == "letter") {
    out = PaperSize::Letter;
    return true;
  }
  return false;
}

// Letter is 8.5 by 11 inches, built from tenths; A4 is 210 by 297 mm, rounded to whole units.
EscpPaper PaperDimensions(PaperSize paper) {
  constexpr double kMillimetresPerInch = 25.4;
  constexpr double kA4WidthMm = 210, kA4HeightMm = 297;
  constexpr int kLetterWidthTenths = 85, kLetterHeightTenths = 110;
  if (paper == PaperSize::Letter)
    return {kLetterWidthTenths * kUnits / 10, kLetterHeightTenths * kUnits / 10};
  return {static_cast<int>(std::lround(kA4WidthMm * kUnits / kMillimetresPerInch)),
          static_cast<int>(std::lround(kA4HeightMm * kUnits / kMillimetresPerInch))};
}

// Only when the first pass saw 8-dot images and no taller ones is the whole stream laid out again
// with 9-needle line steps and 1/72 inch dot rows. A stream without images stays 24-needle.
std::vector<EscpPage> LayOutEscp(std::string_view bytes, PaperSize paper) {
  Layout for24(paper, false);
  std::vector<EscpPage> pages = for24.Run(bytes);
  if (!for24.ForNineNeedles()) return pages;
  return Layout(paper, true).Run(bytes);
}

// Returns 0, the errno of a failed write, or EIO for other cairo failures; a write error comes
// first. The descriptor is left open.
int WriteEscpPdf(std::string_view bytes, PaperSize paper, int fd) {
  const std::vector<EscpPage> pages = LayOutEscp(bytes, paper);
  const EscpPaper size = PaperDimensions(paper);
  const Faces& faces = TheFaces();
  StreamTarget target{fd, 0};
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      WriteToFd, &target, size.Width * kPointsPerUnit, size.Height * kPointsPerUnit);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "ZOV");
  cairo_t* cr = cairo_create(surface);
  for (const EscpPage& page : pages) {
    // Images are drawn first, so text on the same spot lies over them.
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const EscpBitImage& img : page.Images) DrawImage(cr, img);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const EscpTextRun& run : page.Text) DrawText(cr, faces, run);
    cairo_show_page(cr);
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing flushes the PDF to the stream, so write errors may show only here; that is why the
  // surface status is read after it.
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (target.Error != 0) return target.Error;
  return status == CAIRO_STATUS_SUCCESS ? 0 : EIO;
}

}  // namespace zov
