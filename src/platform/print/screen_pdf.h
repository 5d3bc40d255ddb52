// A part of the graphics screen as a one-page PDF in the screen's colours:
// the picture upright across the page's width under a heading (a title and
// a line below it) written as text, so that the page can be searched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/print/escp_pdf.h"

namespace zov {

struct ScreenArea {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // both corners included
};

// The pixels of `area` (clipped to the screen) on a page of `paper`, with
// the heading above them (UTF-8; an empty line is left out). 0, or a
// result code: kNoSuchRecord without a graphics screen or area,
// kDeviceFault when cairo failed.
[[nodiscard]] int ScreenAreaPdf(const ScreenArea& area, const std::string& titleUtf8, const std::string& lineUtf8,
                                PaperSize paper, std::vector<std::uint8_t>& out);

}  // namespace zov
