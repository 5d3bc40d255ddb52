// A price file (*.KRS) from arbitrary bytes: the series loader of the
// charts and analyses, for each kind of record, and the backward reader.
// Every price loaded, and the extremes it names, lie between the lowest
// and the highest price of that kind in the file.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zov::fuzz::ScratchDir();
  zov::SetConfigDefaults(zov::Data().Config);
  zov::fuzz::WriteScratchFile("FUZZ.KRS", data, size);
  for (char kind : {'T', 'W', 'M'}) {
    std::string from, to;
    zov::PriceSeries series;
    zov::Float48 lowest, highest;
    const int count = zov::LoadPriceSeries("FUZZ", 400, kind, from, to, series, lowest, highest);
    // The file's own extremes of the kind, from its whole records.
    bool any = false;
    double low = 0, high = 0;
    for (std::size_t at = 0; at + sizeof(zov::PriceRecord) <= size; at += sizeof(zov::PriceRecord)) {
      zov::PriceRecord rec;
      std::memcpy(&rec, data + at, sizeof rec);
      if (rec.Kurstyp != kind) continue;
      const double v = rec.Kurs.ToDouble();
      if (!any || v < low) low = v;
      if (!any || v > high) high = v;
      any = true;
    }
    if (count > 0) {
      auto inside = [&](double v) { return any && v >= low && v <= high; };
      for (const zov::PriceNode* n = series.Head; n; n = n->Next)
        if (!inside(n->Kurs.ToDouble()))
          zov::fuzz::Fault(std::string("a ") + kind + " price of " + std::to_string(n->Kurs.ToDouble()) +
                           " outside the file's " + std::to_string(low) + " .. " + std::to_string(high));
      if (!inside(lowest.ToDouble()) || !inside(highest.ToDouble()) || lowest.ToDouble() > highest.ToDouble())
        zov::fuzz::Fault(std::string("the ") + kind + " extremes " + std::to_string(lowest.ToDouble()) + " .. " +
                         std::to_string(highest.ToDouble()) + " outside the file's");
    }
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
