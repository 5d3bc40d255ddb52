// The whole import of a listing: a random profile (read from "Config.BTX"
// as the import reads it, fixed columns or, with "Config.CSV", fields),
// a random listing and a random key script for the questions the import
// asks (a date, a price, a weekend, an abort), on a fresh small data
// folder with four titles. Both ways run: many titles by WPK and the
// whole file into one title.
//   bytes 0-44  the profile record
//   byte 45     bit 0 delimited, bits 1-2 separator, bit 3 decimal point,
//               bit 4 quote, bits 5-6 the title of the one-title way,
//               bit 7 mouse
//   byte 46     n, the length of the key script that follows
//   then        n bytes of script (see QueueScript), then the listing
// After the run every price file must still hold whole records in date
// order, each weekly and monthly record the average of the daily prices
// since the one before it of its kind, the title file whole title records.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "maintenance/delimited_profiles.h"
#include "maintenance/import_profiles.h"
#include "maintenance/price_import.h"
#include "platform/backends/scripted/headless.h"
#include "store/lists.h"
#include "store/float48.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/screen.h"

namespace {

using zov::fuzz::Fault;
using zov::fuzz::FileBytes;

// Each weekly and monthly record the average of the daily prices since
// the record of its kind before it, summed oldest first in the file's
// arithmetic (the first of each kind has nothing to start from).
void CheckAverages(const char* dos, const std::vector<std::uint8_t>& bytes) {
  std::vector<zov::PriceRecord> recs(bytes.size() / sizeof(zov::PriceRecord));
  if (!recs.empty()) std::memcpy(recs.data(), bytes.data(), recs.size() * sizeof(zov::PriceRecord));
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const zov::PriceRecord& r = recs[i];
    if (r.Kurstyp == 'T') continue;
    std::size_t from = i;
    while (from > 0 && recs[from - 1].Kurstyp != r.Kurstyp) --from;
    if (from == 0) continue;
    double sum = 0;
    int n = 0;
    for (std::size_t j = from; j < i; ++j)
      if (recs[j].Kurstyp == 'T') {
        sum = zov::Float48Add(sum, recs[j].Kurs.ToDouble());
        ++n;
      }
    const std::string where = std::string(dos) + ".KRS " + r.Kurstyp + " record " + std::to_string(i) + " " +
                              r.Datum.Str();
    if (n == 0) Fault(where + ": an average without daily prices");
    const double want = zov::Float48Div(sum, n), got = r.Kurs.ToDouble();
    if (std::fabs(got - want) > 1e-9 * std::max(1.0, std::fabs(want)))
      Fault(where + ": " + std::to_string(got) + " instead of the average " + std::to_string(want));
  }
}

void CheckPriceFile(const char* dos) {
  const std::string path = zov::fuzz::ScratchDir() + dos + ".KRS";
  std::vector<std::uint8_t> bytes = FileBytes(path);
  if (bytes.size() % sizeof(zov::PriceRecord) != 0)
    Fault(std::string(dos) + ".KRS holds " + std::to_string(bytes.size()) + " bytes, not whole records");
  std::string last;
  for (std::size_t at = 0; at < bytes.size(); at += sizeof(zov::PriceRecord)) {
    zov::PriceRecord rec;
    std::memcpy(&rec, bytes.data() + at, sizeof rec);
    const std::string date = rec.Datum.Str();
    if (rec.Kurstyp != 'T' && rec.Kurstyp != 'W' && rec.Kurstyp != 'M')
      Fault(std::string(dos) + ".KRS record " + std::to_string(at / 16) + " of kind " + std::to_string(rec.Kurstyp));
    if (date < last)
      Fault(std::string(dos) + ".KRS record " + std::to_string(at / 16) + " dated " + date + " after " + last);
    last = date;
  }
  CheckAverages(dos, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = zov::kImportProfileSize + 2;
  if (size < kHead) return 0;
  zov::fuzz::MakeDataFolder();
  const std::uint8_t mode = data[zov::kImportProfileSize];
  std::size_t scriptLen = std::min<std::size_t>(data[zov::kImportProfileSize + 1], size - kHead);
  const std::uint8_t* script = data + kHead;
  const std::uint8_t* listing = script + scriptLen;
  const std::size_t listingLen = size - kHead - scriptLen;

  zov::fuzz::WriteScratchFile("Config.BTX", data, zov::kImportProfileSize);
  zov::ImportRun run;
  {
    zov::ProfileFile file;
    if (zov::OpenProfileFile(file) != 0 || zov::ReadProfile(0, run.Input.Profile, file) != 0) return 0;
  }
  if (mode & 1) {
    static constexpr char kSeparators[] = {',', ';', '\t', ';'};
    zov::DelimitedSettings csv;
    csv.ProviderName = run.Input.Profile.ProviderName;
    csv.Separator = kSeparators[(mode >> 1) & 3];
    csv.Decimal = (mode & 8) ? '.' : ',';
    csv.Quote = (mode & 16) ? '"' : 0;
    zov::fuzz::WriteScratchFile("Config.CSV", reinterpret_cast<const std::uint8_t*>(&csv), sizeof csv);
    run.Input.Delimited = zov::FindDelimitedSettings(run.Input.Profile.ProviderName.View(), run.Input.Csv);
  }
  zov::fuzz::WriteScratchFile("LISTE.TXT", listing, listingLen);

  zov::fuzz::StartScriptedScreen((mode & 0x80) != 0);
  zov::headless::SetTodayForTests(1991, 6, 14);
  zov::ChooseScreenPalette(9);
  zov::BeginImportRun(run);
  run.Input.FileName = "LISTE.TXT";
  if (run.Input.Profile.DateColumn == 0) run.Input.CaptureDate = "14.06.1991";
  static constexpr const char* kOneTitle[] = {"840400", "723610", "543900", "550000"};
  if (run.Input.Profile.WpkColumn == 0) run.Input.Title = zov::FindTitleByWPK(kOneTitle[(mode >> 5) & 3]);
  zov::fuzz::QueueScript(script, scriptLen);
  zov::fuzz::PlayScript([&] { (void)zov::ImportListing(run); });
  zov::CloseTextLines(run.Text);
  run.Caches.Prices.CloseAll();

  for (const char* dos : {"ALLIANZ", "BAYER", "CONTI", "DAIMLER"}) CheckPriceFile(dos);
  std::vector<std::uint8_t> titles = FileBytes(zov::fuzz::ScratchDir() + "TITEL.DAT");
  if (titles.size() != 4 * sizeof(zov::TitleRecord)) Fault("TITEL.DAT of " + std::to_string(titles.size()) + " bytes");
  return 0;
}
