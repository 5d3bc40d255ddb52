// The line chart and the Point & Figure chart on random price files: the
// bytes become the chart settings of CONFIG.ZOV (read as the program reads
// them), the title's stored extremes, a key and mouse script for the chart
// dialog (studies, second title, stepping, parameters) and the price file
// itself; the chart is drawn on the headless graphics screen of a random
// adapter. Faults: crashes, sanitizer findings, exceptions, a pixel
// written outside the screen (checked by the graphics library in fuzz
// builds), a price file changed by drawing, and hangs (libFuzzer's
// -timeout).
//   byte 0       bit 0 P&F (else line chart), bits 1-3 adapter, bit 4
//                mouse, bit 5 extremes from the bytes (else from the file)
//   bytes 1-15   CONFIG.ZOV bytes 147-161 (price kind to net error limit)
//   bytes 16-17  P&F reversal and minimum trend
//   bytes 18-29  KursMin, KursMax (Float48) of the title
//   bytes 30-35  P&F box (Float48; 0 takes it from the price range)
//   byte 36      n, the length of the script that follows
//   then         n bytes of script (see QueueScript), then the price file
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "charts/pf_chart.h"
#include "fuzz_support.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/float48.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "ui/screen.h"

namespace {

constexpr std::size_t kHead = 37;
constexpr std::size_t kMaxPriceBytes = 16 * 800;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHead) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t scriptLen = std::min<std::size_t>(data[36], size - kHead);
  const std::uint8_t* script = data + kHead;
  const std::uint8_t* prices = script + scriptLen;
  const std::size_t priceLen = std::min(size - kHead - scriptLen, kMaxPriceBytes);

  zov::fuzz::MakeDataFolder();
  // The chart settings through the parameter file.
  zov::ConfigRecord rec = zov::Data().Config;
  auto* raw = reinterpret_cast<std::uint8_t*>(&rec);
  std::memcpy(raw + offsetof(zov::ConfigRecord, ChartPriceKind), data + 1, 15);
  raw[offsetof(zov::ConfigRecord, PnfReversal)] = data[16];
  raw[offsetof(zov::ConfigRecord, PnfMinTrend)] = data[17];
  rec.OverlayTitle.Set("Bayer");
  zov::fuzz::WriteScratchFile("CONFIG.ZOV", raw, sizeof rec);
  if (zov::LoadConfig() != 0) return 0;

  zov::fuzz::WriteScratchFile("DAIMLER.KRS", prices, priceLen);
  const std::string priceFile = zov::fuzz::ScratchDir() + "DAIMLER.KRS";
  const std::vector<std::uint8_t> pricesBefore = zov::fuzz::FileBytes(priceFile);
  zov::TitleNode* title = zov::FindTitleByWPK("550000");
  if (!title) zov::fuzz::Fault("the data folder lost its title");
  if (flags & 0x20) {
    std::memcpy(&title->KursMin, data + 18, 6);
    std::memcpy(&title->KursMax, data + 24, 6);
  } else {
    // The extremes of the file's daily prices, as the program keeps them.
    bool any = false;
    for (std::size_t at = 0; at + 16 <= priceLen; at += 16) {
      zov::PriceRecord p;
      std::memcpy(&p, prices + at, sizeof p);
      if (p.Kurstyp != 'T') continue;
      if (!any || p.Kurs.ToDouble() < title->KursMin.ToDouble()) title->KursMin = p.Kurs;
      if (!any || p.Kurs.ToDouble() > title->KursMax.ToDouble()) title->KursMax = p.Kurs;
      any = true;
    }
  }
  // The box as its field can give it: 0 (from the range) to 9999999.99.
  zov::Float48 boxBytes;
  std::memcpy(&boxBytes, data + 30, 6);
  double box = std::fabs(boxBytes.ToDouble());
  box = std::isfinite(box) && box <= 9999999.99 ? std::round(box * 100) / 100 : 0;

  zov::fuzz::StartScriptedScreen((flags & 0x10) != 0);
  zov::ChooseScreenPalette(9);
  static constexpr const char* kAdapters[] = {"VGA", "EGA", "CGA", "HERC"};
  zov::TheMachine().AdapterKind = zov::ChooseAdapter(kAdapters[(flags >> 1) & 3]);
  int driver = zov::TheMachine().AdapterKind, mode = 0, status = 0;
  zov::ChartState chart;
  zov::StartChartGraphics(chart, driver, mode, status);
  if (status != 0) zov::fuzz::Fault("no graphics screen for adapter " + std::to_string(zov::TheMachine().AdapterKind));
  zov::fuzz::QueueScript(script, scriptLen, 200);
  if (flags & 1) {
    zov::fuzz::PlayScript([&] { (void)zov::DrawPointFigureChart(chart, *title, box); });
  } else {
    zov::LineChartState state(chart);
    state.Title = title;
    zov::fuzz::PlayScript([&] {
      zov::InitChartScreen(state);
      if (zov::DrawSeries1(state) == 0) zov::RunLineChartLoop(state);
    });
  }
  if (std::getenv("ZOV_FUZZ_DEBUG")) {
    // What the input drew, for looking at a seed.
    std::size_t lit = 0;
    for (int i = 0; i < zov::GraphWidth() * zov::GraphHeight(); ++i) lit += zov::GraphPixels()[i] != 0;
    std::fprintf(stderr, "adapter %d, %d x %d, %zu pixels not 0, %llu frames, script left %zu\n", zov::TheMachine().AdapterKind,
                 zov::GraphWidth(), zov::GraphHeight(), lit,
                 static_cast<unsigned long long>(zov::GraphFrameCounter()), zov::headless::ScriptLeft());
  }
  zov::EndChartGraphics();
  // Drawing only reads the prices.
  if (zov::fuzz::FileBytes(priceFile) != pricesBefore) zov::fuzz::Fault("drawing the chart changed DAIMLER.KRS");
  return 0;
}
