#include "charts/chart_hardcopy.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/number_format.h"
#include "base/strings.h"
#include "charts/chart_engine.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png_writer.h"
#include "platform/print/printer_port.h"
#include "platform/print/screen_pdf.h"
#include "platform/files/result_codes.h"
#include "store/config.h"
#include "store/data_set.h"
#include "ui/hardcopy.h"
#include "ui/printer.h"
#include "ui/screen.h"

namespace zov {
namespace {

std::string PictureName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "ZOV%04d.PNG", number);
  return name;
}

// A strip drawn onto itself with exclusive-or: blank, and back again.
ScreenImage BlankStrip(int x1, int y1, int x2, int y2) {
  ScreenImage strip = SaveRect(x1, y1, x2, y2);
  if (strip) PutImage(strip.Left, strip.Top, strip.Buffer.get(), kXorPut);
  return strip;
}

void BringBackStrip(ScreenImage& strip) {
  if (!strip) return;
  PutImage(strip.Left, strip.Top, strip.Buffer.get(), kXorPut);
  strip = ScreenImage{};
}

// The chart between the key bar and the hint strip as a PDF document on a
// printer that takes PDF. True when it was printed.
bool PrintChartDocument(const ChartCaption& caption) {
  std::vector<std::uint8_t> pdf;
  if (ScreenAreaPdf(ScreenArea{0, 29, GetMaxX(), GetMaxY() - 14}, Cp437ToUtf8(caption.Title), Cp437ToUtf8(caption.Dates),
                    PrinterPaper(), pdf) != 0) {
    SetLastPrinterStatus(kPrinterStatusFailed);
    return false;
  }
  const std::uint8_t status =
      PrinterPortWriteDocument(0, std::string_view(reinterpret_cast<const char*>(pdf.data()), pdf.size()));
  SetLastPrinterStatus(status);
  return status == kPrinterStatusOk;
}

}  // namespace

std::string NextChartPictureName() {
  for (int n = 1; n <= kMaxChartPictures; ++n) {
    std::string name = PictureName(n);
    if (!FileExists(name)) return name;
  }
  return {};
}

int SaveChartPicture(std::string& name) {
  name = NextChartPictureName();
  if (name.empty()) return kAccessDenied;
  const std::string target = OsPath(name);
  // Written under a scratch name first, so no half picture carries the name.
  const std::string scratch = target + ".~~~";
  if (WriteGraphPng(scratch) != grOk) {
    name.clear();
    return DosErrorFromErrno(EIO);
  }
  if (int err = ReplaceFile(scratch, target); err != 0) {
    (void)RemoveFile(scratch);  // best effort: a stale one goes at the next start
    name.clear();
    return err;
  }
  return 0;
}

ChartHardcopyResult ChartHardcopy(bool report, const ChartCaption& caption) {
  ChartHardcopyResult result;
  HideMouse();
  ScreenImage keyBar = BlankStrip(0, 0, GetMaxX(), 28);
  ScreenImage hintBar = BlankStrip(0, GetMaxY() - 13, GetMaxX(), GetMaxY());

  result.PictureResult = SaveChartPicture(result.PictureName);
  if (PrinterReady()) {
    result.PrinterReady = true;
    if (PrinterTargetTakesPdf()) {
      result.Printed = PrintChartDocument(caption);
    } else {
      result.Printed = HardCopy(1.0, 1.0, Data().Config.PrinterType == 1);
      if (KeyPressed()) {
        // The key stopped the printout; it has done its work.
        result.Interrupted = true;
        ReadKeyCode();
      }
    }
  }

  BringBackStrip(hintBar);
  BringBackStrip(keyBar);
  ShowMouse();

  if (report) ReportChartHardcopy(result);
  return result;
}

void ReportChartHardcopy(const ChartHardcopyResult& result) {
  const std::string line1 = result.PictureResult == 0 ? Cat("Bild gespeichert: ", result.PictureName)
                                                      : std::string("Bild nicht gespeichert !");
  std::string line2;
  if (!result.PrinterReady) line2 = "Drucker nicht bereit";
  else if (!result.Printed) line2 = Cat("Drucker: ", PrinterErrorText(LastPrinterStatus()));
  else if (result.Interrupted) line2 = "Hardcopy abgebrochen";
  else line2 = "Hardcopy gedruckt";
  ShowChartMessage(line1, line2, true);
  ShowMouse();
}

}  // namespace zov
