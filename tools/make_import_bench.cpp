// make_import_bench <folder> [titles [days]]: a data set for timing the
// import of a large listing: CONFIG.ZOV (paths "./"), 100 titles "Aktie 000"
// to "Aktie 099" with WPK 500000 to 500099 and empty price files, the import
// profile "Bench" in Config.BTX, and KURSE.TXT with 2000 business days of
// one line per title, each day's lines title after title ("TT.MM.JJJJ WPK
// price", 200 000 lines). "1000 2000" makes a market's ten years: 1 000
// titles, 2 000 000 lines.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "maintenance/import_profiles.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/price_file.h"
#include "store/title_file.h"

namespace {

using namespace zov;

// The exit status is 1 for every failure; the code only appears in the message.
int Fail(const char* what, int code) {
  std::fprintf(stderr, "make_import_bench: %s (Fehler %d)\n", what, code);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int titles = argc > 2 ? std::atoi(argv[2]) : 100;
  int days = argc > 3 ? std::atoi(argv[3]) : 2000;
  // atoi returns 0 for text that is not a number, so such arguments fail the lower bounds.
  if (argc < 2 || argc > 4 || titles < 1 || titles > 99999 || days < 1 || days > 20000) {
    std::fprintf(stderr, "Aufruf: make_import_bench <Verzeichnis> [Titel [Tage]]\n");
    return 2;
  }
  // Five digits only above 1000 titles, e.g. 1001 titles gives "Aktie 01000". Up to 1000, the
  // indices 0 to 999 fit in three digits.
  const int digits = titles > 1000 ? 5 : 3;
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  // All later files are created relative to this folder, which is why both paths are "./".
  if (chdir(argv[1]) != 0) return Fail("Verzeichnis nicht erreichbar", 3);
  SetConfigDefaults(Data().Config);
  Data().Config.TitlePath.Set("./");
  Data().Config.PricePath.Set("./");
  if (int rc = SaveConfig(Data().Config)) return Fail("CONFIG.ZOV nicht geschrieben", rc);
  // Removing the file first makes OpenTitleFile start an empty TITEL.DAT. The error_code keeps a
  // missing file from throwing.
  std::filesystem::remove("TITEL.DAT", ec);
  if (int rc = OpenTitleFile().code()) return Fail("TITEL.DAT nicht angelegt", rc);
  for (int t = 0; t < titles; ++t) {
    char name[32], dos[16], wpk[8];
    std::snprintf(name, sizeof name, "Aktie %0*d", digits, t);
    std::snprintf(dos, sizeof dos, "AKT%0*d", digits, t);
    // 500000 + 99998 is still six digits, so wpk[8] holds it with the terminator.
    std::snprintf(wpk, sizeof wpk, "%06d", 500000 + t);
    TitleRecord r = MakeNewTitleRecord(name, dos);
    r.WPK.Set(wpk);
    if (int rc = AppendTitle(r).code()) return Fail("TITEL.DAT nicht geschrieben", rc);
    PriceFile f;
    if (int rc = OpenPriceFile(r.DosName.View(), f, FileOpenMode::CreateEmpty).code())
      return Fail("Kursdatei nicht angelegt", rc);
  }
  CloseTitleFile();

  std::filesystem::remove(std::string(kProfileFileName), ec);
  if (int rc = CreateEmptyProfileFileIfMissing()) return Fail("Config.BTX nicht angelegt", rc);
  if (int rc = OpenProfileFile(ImportProfiles(Data()))) return Fail("Config.BTX nicht geöffnet", rc);
  ImportProfile p = MakeNewProfile();
  p.ProviderName.Set("Bench                    ");
  // Matches the line format below: the date fills columns 1–10 and the WPK columns 12–17. The
  // %9.2f price fills columns 19–27.
  p.DateColumn = 1;
  p.DateFormat.Set("TT/MM/JJJJ");
  p.WpkColumn = 12;
  p.PriceFromColumn = 19;
  p.PriceToColumn = 27;
  if (int rc = AppendProfile(p, ImportProfiles(Data()))) return Fail("Config.BTX nicht geschrieben", rc);
  CloseProfileFile(ImportProfiles(Data()));

  std::ofstream out("KURSE.TXT", std::ios::binary | std::ios::trunc);
  std::string key = "19900102";
  for (int d = 0; d < days; ++d) {
    std::string date = KeyToScreenDate(key);
    for (int t = 0; t < titles; ++t) {
      char line[64];
      // Example: title 3 on day 40 gives 100 + 3 + (40 % 37) * 0.25 = 103.75. Prices repeat every
      // 37 days.
      std::snprintf(line, sizeof line, "%s %06d %9.2f\r\n", date.c_str(), 500000 + t, 100.0 + t + (d % 37) * 0.25);
      out << line;
    }
    key = NextBusinessDay(key);
  }
  // The stream state is checked once, after all lines are written.
  if (!out) return Fail("KURSE.TXT nicht geschrieben", 5);
  std::printf("make_import_bench: %d Titel, %lld Zeilen in %s\n", titles, static_cast<long long>(titles) * days, argv[1]);
  return 0;
}
