// The import's listing reader and line cutting against random profiles:
// the first 45 bytes are a profile record as "Config.BTX" holds it, the
// next 4 choose fixed columns or fields (separator, decimal separator,
// quote), the rest is the listing, read line by line from a file and cut
// as the import cuts it.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "maintenance/price_import.h"
#include "maintenance/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = zov::kImportProfileSize + 4;
  if (size < kHead) return 0;
  zov::fuzz::ScratchDir();
  zov::ImportRun run;
  std::memcpy(&run.Profile, data, zov::kImportProfileSize);
  const std::uint8_t* mode = data + zov::kImportProfileSize;
  run.Delimited = (mode[0] & 1) != 0;
  static constexpr char kSeparators[] = {',', ';', '\t'};
  run.Csv.Separator = kSeparators[mode[1] % 3];
  run.Csv.Decimal = (mode[2] & 1) ? '.' : ',';
  run.Csv.Quote = (mode[3] & 1) ? '"' : 0;
  zov::fuzz::WriteScratchFile("LISTE.TXT", data + kHead, size - kHead);
  if (zov::OpenTextLines("LISTE.TXT", run.Text) != 0) return 0;
  std::string line;
  for (int n = 0; n < 200 && zov::ReadTextLine(run.Text, line) == 0; ++n) {
    zov::LineCut cut;
    zov::CutImportLine(run, line, cut);
    double value = 0;
    (void)zov::CutPrice(run, cut, cut.PriceText, value);
    std::string dateText;
    (void)zov::ParseLineDate(run.Profile, line, dateText);
  }
  zov::CloseTextLines(run.Text);
  return 0;
}
