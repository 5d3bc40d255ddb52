// A price file (*.KRS) from arbitrary bytes: the series loader of the
// charts and analyses, for each kind of record, and the backward reader.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "store/config.h"
#include "store/lists.h"
#include "store/price_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zov::fuzz::ScratchDir();
  zov::SetConfigDefaults(zov::Config);
  zov::fuzz::WriteScratchFile("FUZZ.KRS", data, size);
  for (char kind : {'T', 'W', 'M'}) {
    std::string from, to;
    zov::PriceSeries series;
    zov::Float48 lowest, highest;
    (void)zov::LoadPriceSeries("FUZZ", 400, kind, from, to, series, lowest, highest);
    if (kind == 'T') {
      zov::PriceSeries averages;
      (void)zov::MovingAverageSeries(38, 400, series, averages, lowest, highest);
      zov::FreePriceList(averages);
    }
    zov::FreePriceList(series);
  }
  zov::PriceFile file;
  if (zov::OpenPriceFile("FUZZ", file, zov::FileOpenMode::ReadOnly) == 0) {
    std::int32_t pos = 1 << 30;
    zov::PriceRecord rec;
    (void)zov::FindLastOfKind(file, 'W', pos, rec);
    zov::ClosePriceFile(file);
  }
  return 0;
}
