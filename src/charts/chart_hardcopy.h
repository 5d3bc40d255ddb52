// Hardcopy of a chart screen (Alt-F10): the chart printed in the bit-image
// mode of the printer, and the same picture kept as a PNG file in the data
// folder (the current directory, beside CONFIG.ZOV), so a chart can be kept
// without a dot-matrix printer. A printer that takes PDF ("pdf:", "lp:")
// gets the chart in its screen colours, upright on the page under its
// title and date range, instead of the bit image. The key bar at the top and the hint bar at
// the bottom are left out of both.
#pragma once

#include <string>

namespace zov {

// Pictures are named "ZOV0001.PNG" to "ZOV9999.PNG": the first free number.
inline constexpr int kMaxChartPictures = 9999;

struct ChartHardcopyResult {
  bool PrinterReady = false;  // the printer was ready, so the hardcopy was sent
  bool Printed = false;       // ... and delivered completely
  bool Interrupted = false;   // a key stopped the printout after a pass
  int PictureResult = 0;      // 0 saved; else a DOS-style error number (5: no free name)
  std::string PictureName;    // e.g. "ZOV0001.PNG" (CP437), empty when not saved
};

// The heading of a chart printed as PDF (CP437): the title and the line
// with the date range, as the chart shows them.
struct ChartCaption {
  std::string Title;
  std::string Dates;
};

// The first free picture name in the current directory, or "" when all
// are used.
std::string NextChartPictureName();

// Saves the whole graphics screen as it is under the next free name in the
// current directory. Result 0 or a DOS-style error number; name gets the
// file name used.
int SaveChartPicture(std::string& name);

// The Alt-F10 action of the charts: hides the pointer, blanks the key bar
// (0, 0)-(GetMaxX(), 28) and the hint strip (0, GetMaxY() - 13)-(GetMaxX(), GetMaxY()), saves
// the picture, prints the screen when the printer is ready (printer type
// from the parameter record), brings both strips back and shows the
// pointer. A key that stopped the printout is taken. With report, a
// message box then tells the picture's name and how the printout went.
ChartHardcopyResult ChartHardcopy(bool report = true, const ChartCaption& caption = {});
// The message box of a hardcopy: the picture's name (or that it could not
// be saved) and how the printout went; waits for a key.
void ReportChartHardcopy(const ChartHardcopyResult& result);

}  // namespace zov
