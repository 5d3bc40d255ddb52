// Data folders prepared to do harm, seen by the whole program: price files
// of absurd values, dates out of order and a cut-off last record, and
// parameters out of every range, through the charts, the analysis, the
// correction and the commands for scripts; a title file that is a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/technical_analysis.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "charts/pf_chart.h"
#include "maintenance/price_correction.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "shell/command_line.h"
#include "shell/commands.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/price_records.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using testing_support::Rec;
using testing_support::TempDataDir;

Float48 Raw(std::initializer_list<int> bytes) {
  Float48 f;
  int i = 0;
  for (int b : bytes) f.Bytes[i++] = static_cast<std::uint8_t>(b);
  return f;
}

PriceRecord RawRec(const std::string& date, const Float48& kurs, char kind = 'T') {
  return MakePriceRecord(date, kurs, kind);
}

std::string Bytes(const std::vector<PriceRecord>& recs) {
  return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(PriceRecord));
}

// Business days from 02.01.1991 on, each price from `price`.
std::vector<PriceRecord> Days(int count, const std::function<Float48(int)>& price) {
  std::vector<PriceRecord> out;
  std::string d = "19910102";
  for (int k = 0; k < count; ++k, d = NextBusinessDay(d)) {
    out.push_back(RawRec(d, price(k)));
    // Averages of the same value: every kind has its records.
    if (k % 5 == 4) out.push_back(RawRec(d, price(k), 'W'));
    if (k % 21 == 20) out.push_back(RawRec(d, price(k), 'M'));
  }
  return out;
}

// The price files of the hostile titles (name, bytes).
std::vector<std::pair<std::string, std::string>> HostilePriceFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  const Float48 largest = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  const Float48 smallest = Raw({0x01, 0, 0, 0, 0, 0});
  const Float48 mostNegative = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // The largest and the smallest values by turns, and a few below zero.
  files.push_back({"EXTREM", Bytes(Days(300, [&](int k) { return k % 7 == 3 ? mostNegative : k % 2 ? largest : smallest; }))});
  // Nothing but the largest value (every sum overflows).
  files.push_back({"GROSS", Bytes(Days(300, [&](int) { return largest; }))});
  // Zero and "negative zero" (exponent 0, the rest set).
  files.push_back({"NULL", Bytes(Days(300, [](int k) { return k % 2 ? Raw({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) : Float48{}; }))});
  // Below zero throughout.
  files.push_back({"MINUS", Bytes(Days(300, [](int k) { return testing_support::F(-1.0 - k); }))});
  // Dates backwards, each twice, averages of other kinds mixed in, and a
  // record cut short at the end.
  {
    std::vector<PriceRecord> recs = Days(200, [](int k) { return testing_support::F(10 + k % 13); });
    std::reverse(recs.begin(), recs.end());
    std::vector<PriceRecord> twice;
    for (const PriceRecord& r : recs) {
      twice.push_back(r);
      twice.push_back(r);
      if (twice.size() % 11 == 0) twice.push_back(RawRec(r.Datum.Str(), r.Kurs, 'W'));
      if (twice.size() % 23 == 0) twice.push_back(RawRec(r.Datum.Str(), r.Kurs, 'M'));
    }
    files.push_back({"WIRR", Bytes(twice) + std::string(9, '\x42')});
  }
  // Random bytes: dates, kinds and values of no meaning.
  {
    std::mt19937 rng(18);
    std::string bytes(16 * 400 + 5, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    // Some of them daily records of any value.
    for (std::size_t i = 0; i + 16 <= bytes.size(); i += 32) bytes[i + 15] = 'T';
    files.push_back({"RAUSCH", bytes});
  }
  // A title of good standing, the index and the second title of the charts.
  files.push_back({"GUT", Bytes(Days(300, [](int k) { return testing_support::F(100 + k % 17); }))});
  // One price only, and an empty file.
  files.push_back({"EINER", Bytes({Rec("19910102", 5)})});
  files.push_back({"LEER", ""});
  return files;
}

class HostilePricesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start({.mouse = false});
    SetConfigDefaults(Config);
    Config.TitlePath.Set(dir_.path() + "/");
    Config.PricePath.Set(dir_.path() + "/");
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    for (const auto& [dos, bytes] : HostilePriceFiles()) {
      TitleRecord r = MakeNewTitleRecord(dos, dos);
      // The extremes as the file gives them (the charts scale by them).
      for (std::size_t i = 0; i + sizeof(PriceRecord) <= bytes.size(); i += sizeof(PriceRecord)) {
        PriceRecord rec;
        std::memcpy(&rec, bytes.data() + i, sizeof rec);
        if (rec.Kurstyp != 'T') continue;
        if (rec.Kurs.ToDouble() < r.KursMin.ToDouble()) r.KursMin = rec.Kurs;
        if (rec.Kurs.ToDouble() > r.KursMax.ToDouble()) r.KursMax = rec.Kurs;
      }
      r.IndexKz.Set(dos == "GUT" ? "J" : "N");
      r.Boersenplatz.Set("Frankfurt");
      ASSERT_EQ(AppendTitle(r), 0);
      std::ofstream(dir_.path() + "/" + dos + ".KRS", std::ios::binary) << bytes;
    }
    // The index of the market analysis is one of them.
    Config.IndexTitle.Set("GUT");
    Config.MarketExchange.Set("Frankfurt");
    ASSERT_EQ(SaveConfig(), 0);
    defaults_ = Config;
    CloseTitleFile();
  }
  void TearDown() override {
    FreeTitleList();
    CurrentTitle.Clear();
    CloseTitleFile();
    headless::Stop();
  }

  // Runs one command for scripts in the process; its exit status.
  int Command(std::vector<std::string> args) {
    args.push_back("--data");
    args.push_back(dir_.path());
    std::ostringstream out, err;
    int rc = RunCommandLine(args, out, err);
    EXPECT_TRUE(rc == kExitDone || rc == kExitPassedOver || rc == kExitError) << args[0] << " " << args[1];
    return rc;
  }

  TempDataDir dir_;
  ConfigRecord defaults_;
};

// Parameter records with fields out of every range.
std::vector<std::pair<std::string, std::function<void(ConfigRecord&)>>> HostileParameters() {
  auto days = [](std::int16_t v) {
    return [v](ConfigRecord& c) {
      for (Int16LE* f : {&c.MovingAverageDays, &c.TrendPoints, &c.AnalysisDays, &c.RsiDays, &c.OverboughtDays,
                         &c.MomentumDays})
        f->Set(v);
    };
  };
  return {
      {"defaults", [](ConfigRecord&) {}},
      {"days 0", days(0)},
      {"days 1", days(1)},
      {"days -1 (65535)", days(-1)},
      {"days 32767", days(32767)},
      {"days -32768", days(-32768)},
      {"spacing 0, no scale, no width",
       [](ConfigRecord& c) {
         c.ChartSpacing = 0;
         c.ChartScale = 0;
         c.ChartLineWidth = 0;
         c.PnfReversal = 0;
         c.PnfMinTrend = 0;
       }},
      {"all bytes 255",
       [](ConfigRecord& c) {
         c.ChartSpacing = 255;
         c.ChartScale = 255;
         c.ChartLineWidth = 255;
         c.ChartVerticalLines = 255;
         c.PnfReversal = 255;
         c.PnfMinTrend = 255;
         c.ChartPriceKind = '\xFF';
         c.EntryMode = '\xFF';
         c.PrinterType = 255;
       }},
      {"percent and error limit absurd",
       [](ConfigRecord& c) {
         c.BreakthroughPercent = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         c.NetErrorLimit = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
       }},
      {"percent 0, error limit 0",
       [](ConfigRecord& c) {
         c.BreakthroughPercent = Float48{};
         c.NetErrorLimit = Float48{};
       }},
      {"255-character texts",
       [](ConfigRecord& c) {
         c.OverlayTitle.Set(std::string(255, 'X'));
         c.OverlayTitle.Length = 255;
         c.IndexTitle.Length = 255;  // longer than its field
         c.MarketExchange.Length = 255;
         c.BackupDrive.Length = 255;
         c.PricePath.Length = 255;
         c.TitlePath.Length = 255;
       }},
      {"index a hostile title",
       [](ConfigRecord& c) {
         c.IndexTitle.Set("RAUSCH");
         c.MarketExchange.Set("Frankfurt");
       }},
  };
}

// Every hostile price file through the commands for scripts (report with
// the market analysis, both charts, export) under every hostile parameter
// record: no crash, no endless loop, an exit status of its own.
TEST_F(HostilePricesTest, CommandsForScriptsTakeAbsurdPricesAndParameters) {
  bool first = true;
  for (const auto& [what, change] : HostileParameters()) {
    SCOPED_TRACE(what);
    Config = defaults_;
    change(Config);
    ASSERT_EQ(SaveConfig(), 0);
    for (const auto& [dos, bytes] : HostilePriceFiles()) {
      SCOPED_TRACE(dos);
      Command({"report", dos, "--market"});
      Command({"chart", dos, "--png", dir_.path() + "/c.png", "--average", "38,200,N", "--regression",
               "--overlay", "GUT"});
      if (first) Command({"chart", dos, "--png", dir_.path() + "/c.png", "--log", "--kind", "W"});
      Command({"pnf", dos, "--png", dir_.path() + "/p.png"});
      Command({"export", dos});
      if (HasFatalFailure()) return;
    }
    first = false;
  }
}

// The dialogs on the same files: the line chart with every key of its bar,
// the Point & Figure chart, the analysis and the correction, under the
// default parameters and under those out of range.
TEST_F(HostilePricesTest, DialogsTakeAbsurdPricesAndParameters) {
  auto run = [](const std::function<void()>& dialog) {
    try {
      dialog();
    } catch (const headless::ScriptExhausted&) {
    }
    if (GraphActive()) EndChartGraphics();
    headless::Start({.mouse = false});
  };
  const auto parameters = HostileParameters();
  for (std::size_t p : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{6}, std::size_t{7}}) {
    SCOPED_TRACE(parameters[p].first);
    Config = defaults_;
    parameters[p].second(Config);
    for (const auto& [dos, bytes] : HostilePriceFiles()) {
      SCOPED_TRACE(dos);
      FreeTitleList();
      ASSERT_EQ(LoadTitleList(), 0);
      CurrentTitle.Clear();
      headless::Keys(dos);
      headless::Enter();
      for (std::uint8_t k : {scan::kF5, scan::kF6, scan::kF7, scan::kF8, scan::kF9, scan::kF5, scan::kLeft,
                             scan::kRight, scan::kHome, scan::kEnd})
        headless::Extended(k);
      headless::Keys("\t+-");
      headless::Esc();
      run(RunLineChart);
      CurrentTitle.Clear();
      headless::Keys(dos);
      headless::Enter();
      headless::Extended(scan::kF5);
      headless::Extended(scan::kF6);
      headless::Esc();
      run(RunPointFigure);
      CurrentTitle.Clear();
      headless::Keys(dos);
      headless::Enter();
      headless::Extended(scan::kPgDn);
      headless::Enter();
      run(TechnicalAnalysis);
      CurrentTitle.Clear();
      headless::Keys(dos);
      headless::Enter();
      for (int i = 0; i < 12; ++i) headless::Enter();
      run(CorrectPrices);
      if (HasFatalFailure()) return;
    }
  }
}

// TITEL.DAT a link to a file elsewhere: the program starts, shows the
// titles read through the link and says why nothing can be stored; the
// file the link points to is left as it was.
TEST(HostileStartTest, ALinkedTitleFileIsNamedAtStartUp) {
  TempDataDir dir;
  const fs::path elsewhere = fs::path(dir.path()) / "anderswo";
  fs::create_directories(elsewhere);
  fs::create_directories(fs::path(dir.path()) / "daten");
  ASSERT_EQ(chdir("daten"), 0);
  {
    SetConfigDefaults(Config);
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Alpha", "ALPHA")), 0);
    CloseTitleFile();
  }
  fs::rename("TITEL.DAT", elsewhere / "TITEL.DAT");
  fs::create_symlink(elsewhere / "TITEL.DAT", "TITEL.DAT");
  std::ifstream in(elsewhere / "TITEL.DAT", std::ios::binary);
  const std::string before(std::istreambuf_iterator<char>(in), {});
  headless::Start({.mouse = false});
  ASSERT_EQ(StartUp(""), 0);
  DrawDesktop();
  std::string screen;
  try {
    MenuLoop();
  } catch (const headless::ScriptExhausted& e) {
    screen = e.what();
  }
  EXPECT_NE(screen.find("Titeldatei nur lesbar"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TITEL.DAT ist ein Verweis"), std::string::npos) << screen;
  ASSERT_NE(FindTitleByName("Alpha"), nullptr);
  EXPECT_TRUE(fs::is_symlink("TITEL.DAT"));
  std::ifstream after(elsewhere / "TITEL.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before);
  FreeTitleList();
  CloseTitleFile();
  headless::Stop();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

}  // namespace
}  // namespace zov
