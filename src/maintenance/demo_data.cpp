/*
 * Builds a fixed demonstration data folder: it deletes any older TITEL.DAT and .KRS files, saves a
 * default configuration whose paths are "./", adds a title record and an empty price file for each
 * entry of kTitles, then fills each price file with a random walk of business-day prices.
 * WriteDemoData drives these steps in order. WriteTitles must come before WritePrices, because
 * WritePrices looks each title up in the list that WriteTitles reloads into Data().Titles. Once
 * the title file is open, it stays open through all price writing and is closed on every later
 * exit.
 */
#include "maintenance/demo_data.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/strings.h"
#include "maintenance/titles.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/files/folder_tree.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"

namespace zov {
namespace {

struct DemoTitle {
  std::string_view name;
  std::string_view branche;
  std::string_view indexKz;
  std::string_view exchange;
  std::string_view nennwert;
  std::string_view wpk;
  std::string_view reuters;
  // The price before the first day; the first stored price already has one move applied.
  double start;
  double volatility;  // largest daily move, as a fraction
};

constexpr std::string_view kFrankfurt = "Frankfurt";
const std::string_view kDuesseldorf = "Düsseldorf"_cp;

const DemoTitle kTitles[] = {
    {"DAX", "Index", "J", kFrankfurt, "", "846900", "GDAX", 16400.0, 0.012},
    {"Allianz", "Versicherungen", "N", kFrankfurt, "50,-", "840400", "ALV", 230.0, 0.02},
    {"BASF", "Chemie", "N", kFrankfurt, "50,-", "515100", "BAS", 45.0, 0.022},
    {"Bayer", "Chemie", "N", kFrankfurt, "50,-", "575200", "BAY", 34.0, 0.028},
    {"Daimler-Benz", "Automobile", "N", kFrankfurt, "50,-", "550000", "DAI", 68.0, 0.024},
    {"Deutsche Bank", "Banken", "N", kFrankfurt, "50,-", "804010", "DBK", 12.0, 0.026},
    {"Dresdner Bank", "Banken", "N", kFrankfurt, "50,-", "804610", "DRB", 31.0, 0.022},
    {"Hoechst", "Chemie", "N", kFrankfurt, "50,-", "575800", "HFA", 52.0, 0.02},
    {"Lufthansa", "Verkehr", "N", kFrankfurt, "50,-", "823210", "LHA", 8.0, 0.03},
    {"Siemens", "Elektro", "N", kFrankfurt, "50,-", "723610", "SIE", 170.0, 0.02},
    {"Thyssen", "Stahl", "N", kFrankfurt, "50,-", "748500", "TKA", 6.5, 0.03},
    {"Volkswagen", "Automobile", "N", kFrankfurt, "50,-", "766400", "VOW", 110.0, 0.024},
    {"Commerzbank", "Banken", "N", kDuesseldorf, "50,-", "803200", "CBK", 11.0, 0.026},
    {"Degussa", "Chemie", "N", kDuesseldorf, "50,-", "542400", "DGS", 38.0, 0.022},
    {"Henkel", "Konsumgüter"_cp, "N", kDuesseldorf, "50,-", "604840", "HEN", 70.0, 0.016},
    {"Kaufhof", "Handel", "N", kDuesseldorf, "50,-", "780100", "KFH", 24.0, 0.025},
    {"Klöckner-Werke"_cp, "Stahl", "N", kDuesseldorf, "50,-", "679500", "KLK", 9.0, 0.032},
    {"Mannesmann", "Maschinenbau", "N", kDuesseldorf, "50,-", "656000", "MMW", 42.0, 0.022},
    {"Rheinmetall", "Maschinenbau", "N", kDuesseldorf, "50,-", "703000", "RHM", 250.0, 0.03},
    {"RWE", "Versorger", "N", kDuesseldorf, "50,-", "703700", "RWE", 36.0, 0.016},
    {"Veba", "Versorger", "N", kDuesseldorf, "50,-", "761440", "VEB", 29.0, 0.018},
};

// The last price day of the data set and the first (three years earlier).
constexpr std::string_view kFirstDay = "20231211";
// The loop compares YYYYMMDD strings as text, which orders them like dates; kLastDay is stored
// only if NextBusinessDay reaches it.
constexpr std::string_view kLastDay = "20261211";

// A small deterministic generator (the same numbers on every system).
struct Random {
  // A zero state would stay zero forever under the xorshift steps below.
  std::uint64_t state;
  double Next() {  // [0, 1)
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits divided by 2^53 give a double in [0, 1) with no rounding.
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

// Old demo files go first: the title file and the price files.
int RemoveOldData() {
  std::vector<FolderEntry> entries;
  if (int rc = ListFolder(".", entries)) return rc;
  for (const FolderEntry& e : entries) {
    if (!e.IsFile) continue;
    // Names are compared in upper-case CP437, so "titel.dat" or "x.krs" also match; a file named
    // just ".KRS" is kept.
    std::string up = UpCaseStr(Utf8ToCp437(e.Name));
    if (up == "TITEL.DAT" || (up.size() > 4 && up.substr(up.size() - 4) == ".KRS"))
      if (int rc = RemoveFile(e.Name)) return rc;
  }
  return 0;
}

int WriteTitles() {
  if (int rc = OpenTitleFile().code()) return rc;
  for (const DemoTitle& t : kTitles) {
    std::string dosName;
    // -2 when no DOS file name can be derived from the title name.
    if (!DeriveDosName(t.name, dosName)) return -2;
    TitleRecord r = MakeNewTitleRecord(t.name, dosName);
    r.Branche.Set(t.branche);
    r.IndexKz.Set(t.indexKz);
    r.Boersenplatz.Set(t.exchange);
    r.Nennwert.Set(t.nennwert);
    r.WPK.Set(t.wpk);
    r.ReutersKz.Set(t.reuters);
    if (int rc = AppendTitle(r).code()) return rc;
    PriceFile f;  // the empty price file of a new title
    // CreateEmpty makes the file that WritePrices later opens without that mode.
    if (int rc = OpenPriceFile(r.DosName.View(), f, FileOpenMode::CreateEmpty).code()) return rc;
  }
  // Reloaded so that FindTitleByName in WritePrices sees the titles just appended.
  return LoadTitleList(Data().Titles).code();
}

int WritePrices(const DemoTitle& t, int number, long& records) {
  TitleNode* node = FindTitleByName(t.name);
  if (!node) return -2;
  PriceFile f;
  if (int rc = OpenPriceFile(node->DosName.View(), f).code()) return rc;
  // Each title gets its own seed from its position (1 for DAX), so every run writes the same
  // prices.
  Random rnd{0x9E3779B97F4A7C15ULL + 7919ULL * static_cast<std::uint64_t>(number)};
  double price = t.start;
  for (std::string day(kFirstDay); day <= kLastDay; day = NextBusinessDay(day)) {
    // The move is uniform within ±volatility plus a 0.0002 drift; with Next() = 0.75 and
    // volatility 0.02, the factor is 1.0102, so 230 becomes 232.346.
    price *= 1.0 + (rnd.Next() - 0.5) * 2.0 * t.volatility + 0.0002;
    // This rounds half up to cents: 232.346 × 100 + 0.5 = 23235.1, which truncates to 23235,
    // giving 232.35.
    double cents = static_cast<double>(static_cast<long long>(price * 100.0 + 0.5)) / 100.0;
    Float48 kurs;
    if (int rc = EncodeFloat48(cents, kurs)) return rc;
    if (int rc = AppendDailyPrice(f, *node, MakePriceRecord(day, kurs, 'T'), AppendVariant::Entry).code()) return rc;
  }
  std::int32_t n = 0;
  // Counted from the file rather than from the days, since the Entry rule may store records
  // besides the daily ones.
  if (int rc = PriceRecordCount(f, n).code()) return rc;
  records += n;
  return SyncPriceFile(f).code();
}

}  // namespace

int WriteDemoData(const std::string& osFolder, DemoDataResult& result) {
  result = {};
  // Records the German description of the failed step and passes its code through.
  auto fail = [&](std::string_view what, int rc) {
    result.Failure = what;
    return rc;
  };
  if (MakeFolderWithParents(osFolder) != 0 || ChangeCurrentFolder(osFolder) != 0)
    return fail("Verzeichnis nicht erreichbar", 3);
  if (int rc = RemoveOldData()) return fail("alte Demodaten nicht entfernt", rc);

  SetConfigDefaults(Data().Config);
  Data().Config.TitlePath.Set("./");
  Data().Config.PricePath.Set("./");
  if (int rc = SaveConfig(Data().Config)) return fail("CONFIG.ZOV nicht geschrieben", rc);
  if (int rc = WriteTitles()) {
    CloseTitleFile();
    return fail("TITEL.DAT nicht geschrieben", rc);
  }
  int number = 0;
  for (const DemoTitle& t : kTitles) {
    // The pre-increment numbers the titles from 1, so after the loop number equals the count of
    // titles.
    if (int rc = WritePrices(t, ++number, result.PriceRecords)) {
      CloseTitleFile();
      return fail("Kursdatei nicht geschrieben", rc);
    }
  }
  CloseTitleFile();
  result.Titles = number;
  return 0;
}

}  // namespace zov
