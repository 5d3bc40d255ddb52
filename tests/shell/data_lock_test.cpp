// Several ZOV processes on one data folder: the commands and dialogs that
// write take the folder's lock, wait for each other, and never lose or
// disorder a price or write stale title extremes.
#include "store/data_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/price_entry.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/backends/scripted/headless.h"
#include "platform/files/result_codes.h"
#include "shell/command_line.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "support/commands.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "support/files.h"
#include "support/price_records.h"

namespace zov {
namespace {

using testing_support::F;
using testing_support::Rec;
using testing_support::ShellQuoted;

// The lock as another process would hold it: its own open file of the
// lock file.
class ForeignLock {
 public:
  explicit ForeignLock(const std::string& dir) {
    EXPECT_EQ(OpenLockFile(dir + "/" + std::string(kLockFileName), fd_), 0);
    EXPECT_EQ(TryLockFile(fd_), 0);
  }
  ~ForeignLock() { Release(); }
  void Release() { (void)CloseFile(fd_); }

 private:
  int fd_ = -1;
};

class DataLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::UseDataPaths(dir_.path() + "/", dir_.path() + "/");
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
  }
  void TearDown() override {
    SetLockPause(nullptr);
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    CloseTitleFile();
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  // A title with its daily prices; KursMin/KursMax follow them.
  void AddTitle(const std::string& name, const std::string& dos, const std::string& wpk,
                const std::vector<PriceRecord>& recs) {
    TitleRecord t = MakeNewTitleRecord(name, dos);
    t.WPK.Set(wpk);
    for (const auto& r : recs) {
      if (r.Kurstyp != 'T') continue;
      if (r.Kurs.ToDouble() < t.KursMin.ToDouble()) t.KursMin = r.Kurs;
      if (r.Kurs.ToDouble() > t.KursMax.ToDouble()) t.KursMax = r.Kurs;
    }
    ASSERT_EQ(AppendTitle(t), 0);
    PriceFile f;
    ASSERT_EQ(OpenPriceFile(dos, f, FileOpenMode::CreateEmpty), 0);
    for (const auto& r : recs) ASSERT_EQ(AppendPrice(f, r), 0);
  }
  std::vector<PriceRecord> Prices(const std::string& dos) const {
    return testing_support::RecordsOf<PriceRecord>(testing_support::ReadAll(Path(dos + ".KRS")));
  }
  TitleRecord TitleOnDisk(int n) const {
    auto recs = testing_support::RecordsOf<TitleRecord>(testing_support::ReadAll(Path("TITEL.DAT")));
    return recs.at(static_cast<std::size_t>(n));
  }
  // The command line in this process, as CommandLineTest runs it.
  int RunHere(std::vector<std::string> args, std::string& err) {
    args.push_back("--data");
    args.push_back(dir_.path());
    std::ostringstream out, errs;
    std::string here = CurrentFolder();
    int rc = RunCommandLine(args, out, errs);
    EXPECT_EQ(ChangeCurrentFolder(here), 0);
    err = errs.str();
    return rc;
  }

  testing_support::TempDataDir dir_;
};

// "TT.MM.JJJJ;WPK;price" lines: `days` business days from `first` on for
// each WPK; the prices of every title, by date, into `expected`.
std::string Listing(const std::vector<std::string>& wpks, const std::string& first, int days, double base,
                    std::map<std::string, std::map<std::string, double>>& expected) {
  std::string text;
  std::string key = first;
  for (int d = 0; d < days; ++d, key = NextBusinessDay(key)) {
    for (std::size_t t = 0; t < wpks.size(); ++t) {
      double price = base + static_cast<double>(t) + d * 0.25;
      char number[32];
      std::snprintf(number, sizeof number, "%.2f", price);
      std::string priceText = number;
      priceText[priceText.find('.')] = ',';
      text += KeyToScreenDate(key) + ";" + wpks[t] + ";" + priceText + "\n";
      expected[wpks[t]][key] = price;
    }
  }
  return text;
}

// Two imports of different years into the same titles, started together
// as two processes of the built program, several times over: whatever a
// run reports as stored is in its files, every file stays in date order,
// and a run that could not store says so.
TEST_F(DataLockTest, TwoImportsStartedTogetherLoseNothingAndKeepTheOrder) {
  constexpr int kTitles = 40, kDays = 60, kRounds = 4;
  std::vector<std::string> wpks, dos;
  for (int t = 0; t < kTitles; ++t) {
    wpks.push_back(std::to_string(700000 + t));
    dos.push_back("T" + std::to_string(t));
  }
  std::map<std::string, std::map<std::string, double>> prices[2];
  testing_support::WriteAll(Path("a.csv"), Listing(wpks, "20000103", kDays, 10, prices[0]));
  testing_support::WriteAll(Path("b.csv"), Listing(wpks, "20030103", kDays, 500, prices[1]));
  const std::string bin = ShellQuoted(ZOV_BINARY), data = ShellQuoted(dir_.path());
  auto importOf = [&](int run) {
    const std::string n = std::to_string(run);
    return "( " + bin + " import --csv " + ShellQuoted(Path(run ? "b.csv" : "a.csv")) +
           " --wpk-field 2 --date-field 1 --price-field 3 --data " + data + " >" + ShellQuoted(Path("out" + n)) +
           " 2>" + ShellQuoted(Path("err" + n)) + "; echo $? >" + ShellQuoted(Path("rc" + n)) + " ) &";
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CloseTitleFile();
    testing_support::WriteAll(Path("TITEL.DAT"), "");
    ASSERT_EQ(OpenTitleFile(), 0);
    for (int t = 0; t < kTitles; ++t) AddTitle("Titel " + std::to_string(t), dos[t], wpks[t], {});
    ASSERT_EQ(std::system((importOf(0) + " " + importOf(1) + " wait").c_str()), 0);
    bool stored[2];
    for (int run = 0; run < 2; ++run) {
      const std::string n = std::to_string(run);
      const int rc = std::atoi(testing_support::ReadAll(Path("rc" + n)).c_str());
      const std::string out = testing_support::ReadAll(Path("out" + n)), err = testing_support::ReadAll(Path("err" + n));
      stored[run] = rc == kExitDone;
      if (stored[run]) {
        EXPECT_EQ(out, "Eingelesen: " + std::to_string(kTitles * kDays) + ", übergangen: 0, WPK unbekannt: 0\n");
      } else {
        // A run that stored nothing or not all says so, line by line.
        EXPECT_EQ(rc, kExitPassedOver) << err;
        EXPECT_NE(err.find("liegt nicht nach dem letzten Kurs"), std::string::npos) << err;
      }
    }
    // The later year always lands whole, whichever run went first.
    EXPECT_TRUE(stored[1]);
    for (int t = 0; t < kTitles; ++t) {
      std::map<std::string, double> daily;
      std::string last;
      for (const PriceRecord& r : Prices(dos[t])) {
        if (r.Kurstyp != 'T') continue;
        EXPECT_LT(last, r.Datum.Str()) << dos[t];
        last = r.Datum.Str();
        daily[last] = r.Kurs.ToDouble();
      }
      for (int run = 0; run < 2; ++run) {
        if (!stored[run]) continue;
        for (const auto& [key, price] : prices[run][wpks[t]]) {
          auto it = daily.find(key);
          ASSERT_NE(it, daily.end()) << dos[t] << " " << key << " of run " << run;
          EXPECT_EQ(F(it->second), F(price));
        }
      }
      // Extremes over both runs' prices as stored.
      TitleRecord rec = TitleOnDisk(t);
      double lo = 1e18, hi = 0;
      for (const auto& [key, price] : daily) lo = std::min(lo, price), hi = std::max(hi, price);
      EXPECT_EQ(rec.KursMin, F(lo)) << dos[t];
      EXPECT_EQ(rec.KursMax, F(hi)) << dos[t];
    }
  }
}

// A command finds the folder in use: it says that it waits and stores its
// prices once the other process is done; after 30 s it gives up with
// exit 2, having written nothing.
TEST_F(DataLockTest, ACommandWaitsForTheOtherWriterAndGivesUpAfterThirtySeconds) {
  AddTitle("Allianz", "ALLIANZ", "840400", {Rec("20240531", 100)});
  CloseTitleFile();
  testing_support::WriteAll(Path("in.csv"), "03.06.2024;840400;101,5\n");
  const std::vector<std::string> import = {"import", "--csv", Path("in.csv"), "--wpk-field", "2", "--date-field", "1",
                                           "--price-field", "3"};
  const std::string busy = "zov: Datenordner wird von einem anderen ZOV-Prozess benutzt";
  {
    ForeignLock other(dir_.path());
    int pauses = 0;
    SetLockPause([&](double) {
      if (++pauses > 300) FAIL() << "not given up after 30 s";
    });
    std::string err;
    EXPECT_EQ(RunHere(import, err), kExitError);
    EXPECT_EQ(err, busy + ", warte bis zu 30 s\n" + busy + "\n");
    EXPECT_EQ(pauses, 300);  // 30 s in steps of 0.1 s
    EXPECT_EQ(Prices("ALLIANZ").size(), 1u);
  }
  SetLockPause(nullptr);
  {
    ForeignLock other(dir_.path());
    int pauses = 0;
    SetLockPause([&](double) {
      if (++pauses == 5) other.Release();
    });
    std::string err;
    EXPECT_EQ(RunHere(import, err), kExitDone) << err;
    EXPECT_EQ(err, busy + ", warte bis zu 30 s\n");
    EXPECT_EQ(Prices("ALLIANZ").back().Datum.Str(), "20240603");
    EXPECT_EQ(Prices("ALLIANZ").back().Kurstyp, 'T');
  }
}

// ---- The screen: a dialog that holds the title list while another
// process imports.

class ScreenWhileImportingTest : public DataLockTest {
 protected:
  void SetUp() override {
    DataLockTest::SetUp();
    Data().Config.EntryMode = 'E';
    ASSERT_EQ(SaveConfig(), 0);
    Fresh();
  }
  // Alpha with its history, the title list loaded as the screen keeps it.
  void Fresh() {
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    testing_support::WriteAll(Path("TITEL.DAT"), "");
    ASSERT_EQ(OpenTitleFile(), 0);
    AddTitle("Alpha", "ALPHA", "111111", history_);
    ASSERT_EQ(LoadTitleList(Data().Titles), 0);
    headless::Start({.mouse = false});
  }
  void TearDown() override {
    headless::Stop();
    DataLockTest::TearDown();
  }
  // Another ZOV process imports Alpha's prices of 28.06. to 02.07.1991,
  // among them a new low and a new high.
  void ImportElsewhere() {
    testing_support::WriteAll(Path("other.csv"),
                              "28.06.1991;111111;50\n01.07.1991;111111;200\n02.07.1991;111111;120\n");
    const std::string cmd = ShellQuoted(ZOV_BINARY) + " import --csv " + ShellQuoted(Path("other.csv")) +
                            " --wpk-field 2 --date-field 1 --price-field 3 --data " + ShellQuoted(dir_.path()) +
                            " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::vector<std::string> Dailies() const {
    std::vector<std::string> out;
    for (const PriceRecord& r : Prices("ALPHA"))
      if (r.Kurstyp == 'T') out.push_back(r.Datum.Str() + " " + std::to_string(static_cast<int>(r.Kurs.ToDouble())));
    return out;
  }
  const std::vector<PriceRecord> history_ = {Rec("19910624", 100), Rec("19910625", 95), Rec("19910626", 102),
                                             Rec("19910627", 103)};
};

// The entry dialog shows Alpha's last price (27.06.); while the user types
// a new one, another process imports. The dialog then stores after the
// imported prices, keeps their extremes, and refuses a date they passed.
TEST_F(ScreenWhileImportingTest, TheEntryDialogStoresAfterTheOtherProcessAndKeepsItsExtremes) {
  struct Case {
    const char* date;
    bool stored;
  } cases[] = {{"03071991", true}, {"28061991", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Fresh();
    using namespace headless;
    KeepScreensAtKeys(true);
    Keys("Alpha");
    Enter();
    Keys(c.date);
    Enter();
    Keys("150");
    Enter();
    Call([&] { ImportElsewhere(); });
    Enter();  // "Kurseingabe korrekt ?" Ja
    if (!c.stored) Enter();  // the message
    Keys("j");  // end
    EnterPrices();
    EXPECT_TRUE(ScriptEmpty());
    std::vector<std::string> expected = {"19910624 100", "19910625 95", "19910626 102", "19910627 103",
                                         "19910628 50",  "19910701 200", "19910702 120"};
    if (c.stored) expected.push_back("19910703 150");
    EXPECT_EQ(Dailies(), expected);
    bool told = false;
    for (const std::string& s : ScreensAtKeys()) told = told || s.find("Kurs nicht gespeichert") != std::string::npos;
    EXPECT_EQ(told, !c.stored);
    TitleRecord rec = TitleOnDisk(0);
    EXPECT_EQ(rec.KursMin, F(50));
    EXPECT_EQ(rec.KursMax, F(200));
    TitleNode* alpha = FindTitleByName("Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->KursMax, F(200));
  }
}

// A dialog that finds the folder in use says so and tries again when the
// user asks: the price is stored once the other process is done.
TEST_F(ScreenWhileImportingTest, TheEntryDialogOffersToTryAgainWhileAnotherProcessWrites) {
  using namespace headless;
  std::optional<ForeignLock> other;
  other.emplace(dir_.path());
  KeepScreensAtKeys(true);
  Keys("Alpha");
  Enter();
  Keys("28061991");
  Enter();
  Keys("104");
  Enter();
  Enter();  // "Kurseingabe korrekt ?" Ja: the folder is in use
  Keys("j");  // "Nochmal versuchen ?" while it still is
  Call([&] { other.reset(); });
  Keys("j");  // and once more
  Keys("j");  // end
  EnterPrices();
  EXPECT_TRUE(ScriptEmpty());
  // (Every key was taken: the box came twice.)
  bool shown = false;
  for (const std::string& s : ScreensAtKeys())
    shown = shown || (s.find("Datenordner wird von einem anderen ZOV-Prozess benutzt") != std::string::npos &&
                      s.find("Nochmal versuchen ?") != std::string::npos);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Dailies().back(), "19910628 104");
}

}  // namespace
}  // namespace zov
