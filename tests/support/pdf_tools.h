// Reading PDF printouts back with poppler's tools (pdftotext, pdfinfo,
// pdftoppm). Tests that use them skip when the tools are missing:
//   if (!testing_support::HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/commands.h"

namespace zov::testing_support {

inline bool HavePoppler() {
  return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1 "
                     "&& command -v pdftoppm >/dev/null 2>&1") == 0;
}

// The text of a PDF (UTF-8), laid out as on the page; pages end with a
// form feed. Text of a fixed pitch (points per character, 7.2 for 10 cpi)
// keeps its columns exactly.
inline std::string PdfText(const std::string& pdf, double fixedPitch = 0) {
  std::string layout = fixedPitch > 0 ? "-fixed " + std::to_string(fixedPitch) : "-layout";
  return CommandOutput("pdftotext " + layout + " -enc UTF-8 " + ShellQuoted(pdf) + " - 2>/dev/null");
}

// The number of pages pdfinfo reports, -1 when it cannot read the file.
inline int PdfPages(const std::string& pdf) {
  std::string info = CommandOutput("pdfinfo " + ShellQuoted(pdf) + " 2>/dev/null");
  std::size_t at = info.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::atoi(info.c_str() + at + 6);
}

// A page rendered in grey levels (0 black .. 255 white).
struct GreyPage {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Pixels;
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 255;
    return Pixels[static_cast<std::size_t>(y) * Width + x];
  }
};

// Renders one page (1-based) at `dpi` with pdftoppm; empty when it fails.
inline GreyPage RenderPdfPage(const std::string& pdf, int page, int dpi) {
  GreyPage out;
  std::string pgm = CommandOutput("pdftoppm -gray -r " + std::to_string(dpi) + " -f " +
                                  std::to_string(page) + " -l " + std::to_string(page) + " " +
                                  ShellQuoted(pdf) + " 2>/dev/null");
  // Binary PGM: "P5", width, height, maximum, one byte per pixel.
  std::size_t pos = 0;
  auto token = [&]() {
    while (pos < pgm.size() && (pgm[pos] == ' ' || pgm[pos] == '\n' || pgm[pos] == '\r' ||
                                pgm[pos] == '\t'))
      ++pos;
    std::size_t start = pos;
    while (pos < pgm.size() && !(pgm[pos] == ' ' || pgm[pos] == '\n' || pgm[pos] == '\r' ||
                                 pgm[pos] == '\t'))
      ++pos;
    return pgm.substr(start, pos - start);
  };
  if (token() != "P5") return out;
  int w = std::atoi(token().c_str());
  int h = std::atoi(token().c_str());
  token();
  ++pos;
  if (w <= 0 || h <= 0 || pgm.size() < pos + static_cast<std::size_t>(w) * h) return out;
  out.Width = w;
  out.Height = h;
  out.Pixels.assign(pgm.begin() + static_cast<long>(pos),
                    pgm.begin() + static_cast<long>(pos) + static_cast<long>(w) * h);
  return out;
}

}  // namespace zov::testing_support
