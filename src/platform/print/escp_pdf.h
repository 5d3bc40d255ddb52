// The page printer for printers that do not speak ESC/P: the byte stream
// the program sends to LPT1 is laid out on paper as a 24-needle ESC/P
// printer would print it, and the pages are written as a PDF file whose
// text stays text (searchable, copyable) in an embedded fixed-pitch face.
//
// Understood: printable characters of code page 437, CR, LF, FF, VT, BS,
// HT; initialisation (ESC @), line spacing (ESC 0/1/2/3/A/+, ESC J, ESC j),
// pitch (ESC P/M/g, SI, DC2, SO, DC4, ESC W, ESC !), bold, double strike,
// italic and underline, margins (ESC l, ESC Q), justification (ESC a),
// positions (ESC $, ESC \), tab stops (ESC D), the upper control codes
// (ESC 6/7) and the bit-image modes (ESC *, ESC K/L/Y/Z). Every other
// control sequence is read over with its parameters and leaves no mark.
//
// Text is 10 characters per inch and 6 lines per inch after ESC @; bit
// images print at their modes' dot densities. The printer is a 24-needle
// one (ESC 3 n is n/180 inch, 24-dot images 1/180 inch a dot down), unless
// the stream's images are all 8-dot ones, as the program sends to 9-needle
// printers: then it is a 9-needle printer (ESC 3 n is n/216 inch, ESC A n
// n/72, the 8 needles 1/72 inch apart).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

enum class PaperSize { A4, Letter };

// "A4" or "Letter" (case ignored, blanks around allowed).
[[nodiscard]] bool ParsePaperSize(std::string_view text, PaperSize& out);

// Every position and size of the layout is counted in units of 1/2160
// inch: every pitch, line spacing and dot density of the printer is a
// whole number of them.
inline constexpr int kEscpUnitsPerInch = 2160;

// Characters printed in one go with the same look.
struct EscpTextRun {
  int X = 0;       // left edge of the first character cell
  int Y = 0;       // top of the character cells
  int Pitch = 0;   // width of one character cell
  int Height = 0;  // height of the characters
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  std::string Text;  // code page 437
};

// One bit-image command: Rows x Columns dots, 1 where a dot prints.
struct EscpBitImage {
  int X = 0;
  int Y = 0;
  int DotWidth = 0;
  int DotHeight = 0;
  int Columns = 0;
  int Rows = 0;
  std::vector<std::uint8_t> Dots;  // row by row, top row first
};

struct EscpPage {
  std::vector<EscpTextRun> Text;
  std::vector<EscpBitImage> Images;
};

struct EscpPaper {
  int Width = 0;   // units
  int Height = 0;  // units
};
EscpPaper PaperDimensions(PaperSize paper);

// Lays out a byte stream; positions are from the top left corner of the
// paper. A stream with bytes gives at least one page.
std::vector<EscpPage> LayOutEscp(std::string_view bytes, PaperSize paper);

// Writes the pages of a byte stream as PDF to an open file. 0, or an
// errno value when the file could not be written.
[[nodiscard]] int WriteEscpPdf(std::string_view bytes, PaperSize paper, int fd);

}  // namespace zov
