// Data folders prepared to do harm, seen by the whole program: price files
// of absurd values, dates out of order and a cut-off last record, and
// parameters out of every range, through the charts, the analysis, the
// correction and the commands for scripts; a title file that is a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/technical_analysis.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "charts/pf_chart.h"
#include "maintenance/price_correction.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/machine/keys.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/hostile_data.h"
#include "support/price_records.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using testing_support::HostileParameters;
using testing_support::HostilePriceFiles;
using testing_support::Raw;
using testing_support::ReadAll;
using testing_support::Rec;
using testing_support::ScreenWhenWaiting;
using testing_support::TempDataDir;

// The exit status of the commands on each hostile file under each
// parameter record, as worked out once: four digits a file (report with
// the market analysis, chart with its studies, Point & Figure chart,
// export) in the order EXTREM GROSS NULL MINUS WIRR RAUSCH GUT EINER LEER.
// A 255-character path finds no file at all.
const std::map<std::string, std::string>& StatusTable() {
  static const std::map<std::string, std::string> table = {
      {"defaults", "2220 2200 0000 0000 0100 2100 0000 2220 2220"},
      {"days 0", "2220 2200 2100 2100 2100 2100 2100 2220 2220"},
      {"days 1", "2220 2200 2000 2000 2100 2100 2000 2220 2220"},
      {"days -1 (65535)", "2220 2200 2100 2100 2100 2100 2100 2220 2220"},
      {"days 32767", "2220 2200 0100 0100 0100 0100 0100 2220 2220"},
      {"days -32768", "2220 2200 2100 2100 2100 2100 2100 2220 2220"},
      {"spacing 0, no scale, no width", "2220 2200 0000 0000 0100 2100 0000 2220 2220"},
      {"all bytes 255", "2220 2220 0220 0220 0220 2220 0220 2220 2220"},
      {"percent and error limit absurd", "2220 2200 0000 0000 0100 2100 0000 2220 2220"},
      {"percent 0, error limit 0", "2220 2200 0000 0000 0100 2100 0000 2220 2220"},
      {"255-character texts", "2222 2222 2222 2222 2222 2222 2222 2222 2222"},
      {"index a hostile title", "2220 2200 0000 0000 0100 2100 0000 2220 2220"},
  };
  return table;
}

// The weekly chart on a logarithmic scale, under the defaults.
int WeeklyLogStatus(const std::string& dos) { return dos == "WIRR" || dos == "GUT" ? 0 : 2; }

struct ExpectedStatus {
  int report = -1, chart = -1, pnf = -1, exported = -1;
};

ExpectedStatus ExpectedFor(const std::string& dos, const std::string& parameters) {
  static const std::vector<std::string> kOrder = {"EXTREM", "GROSS", "NULL",  "MINUS", "WIRR",
                                                  "RAUSCH", "GUT",   "EINER", "LEER"};
  ExpectedStatus e;
  auto row = StatusTable().find(parameters);
  auto at = std::find(kOrder.begin(), kOrder.end(), dos);
  if (row == StatusTable().end() || at == kOrder.end()) {
    ADD_FAILURE() << "no exit status worked out for " << dos << " under " << parameters;
    return e;
  }
  const std::string digits = row->second.substr(static_cast<std::size_t>(at - kOrder.begin()) * 5, 4);
  e.report = digits[0] - '0';
  e.chart = digits[1] - '0';
  e.pnf = digits[2] - '0';
  e.exported = digits[3] - '0';
  return e;
}

class HostilePricesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start({.mouse = false});
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(dir_.path() + "/");
    Data().Config.PricePath.Set(dir_.path() + "/");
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
    Data().Config.IndexTitle.Set("GUT");
    Data().Config.MarketExchange.Set("Frankfurt");
    ASSERT_EQ(SaveConfig(), 0);
    defaults_ = Data().Config;
    CloseTitleFile();
  }
  void TearDown() override {
    FreeTitleList();
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    headless::Stop();
  }

  // Every file of the data folder but the pictures the commands write.
  std::map<std::string, std::string> DataFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename();
      if (name != "c.png" && name != "p.png") files[name] = ReadAll(e.path());
    }
    return files;
  }

  // Runs one command for scripts in the process: its exit status is the
  // one expected, and the data folder is left as it was, byte for byte.
  void Command(std::vector<std::string> args, int expected) {
    const std::string what = args[0] + " " + args[1];
    const auto before = DataFiles();
    args.push_back("--data");
    args.push_back(dir_.path());
    std::ostringstream out, err;
    int rc = RunCommandLine(args, out, err);
    EXPECT_EQ(rc, expected) << what << ": " << err.str();
    EXPECT_TRUE(DataFiles() == before) << what << " changed the data folder";
  }

  TempDataDir dir_;
  ConfigRecord defaults_;
};

// Every hostile price file through the commands for scripts (report with
// the market analysis, both charts, export) under every hostile parameter
// record: no crash, no endless loop, the exit status the file calls for,
// and the data folder untouched.
TEST_F(HostilePricesTest, CommandsForScriptsTakeAbsurdPricesAndParameters) {
  bool first = true;
  for (const auto& [what, change] : HostileParameters()) {
    SCOPED_TRACE(what);
    Data().Config = defaults_;
    change(Data().Config);
    ASSERT_EQ(SaveConfig(), 0);
    for (const auto& [dos, bytes] : HostilePriceFiles()) {
      SCOPED_TRACE(dos);
      const ExpectedStatus want = ExpectedFor(dos, what);
      Command({"report", dos, "--market"}, want.report);
      Command({"chart", dos, "--png", dir_.path() + "/c.png", "--average", "38,200,N", "--regression",
               "--overlay", "GUT"},
              want.chart);
      if (first) Command({"chart", dos, "--png", dir_.path() + "/c.png", "--log", "--kind", "W"}, WeeklyLogStatus(dos));
      Command({"pnf", dos, "--png", dir_.path() + "/p.png"}, want.pnf);
      Command({"export", dos}, want.exported);
      if (HasFatalFailure()) return;
    }
    first = false;
  }
}

// The dialogs on the same files: the line chart with every key of its bar,
// the Point & Figure chart, the analysis and the correction, under the
// default parameters and under those out of range. The charts and the
// analysis leave the titles, the prices and the parameter record as they
// were.
TEST_F(HostilePricesTest, DialogsTakeAbsurdPricesAndParameters) {
  auto run = [this](const std::function<void()>& dialog, bool onlyReads = true) {
    const auto before = DataFiles();
    try {
      dialog();
    } catch (const headless::ScriptExhausted&) {
    }
    if (GraphActive()) EndChartGraphics();
    headless::Start({.mouse = false});
    if (onlyReads) {
      const auto after = DataFiles();
      for (const auto& [name, bytes] : after) {
        auto old = before.find(name);
        EXPECT_TRUE(old != before.end() && old->second == bytes) << name << " written";
      }
      EXPECT_EQ(after.size(), before.size()) << "files removed";
    }
  };
  const auto parameters = HostileParameters();
  for (std::size_t p : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{6}, std::size_t{7}}) {
    SCOPED_TRACE(parameters[p].first);
    Data().Config = defaults_;
    parameters[p].second(Data().Config);
    // The record on disk is the one in memory: a dialog that stores its
    // settings (the analysis screen's "S", reached by the letters after a
    // title name is unique) writes the same bytes again.
    ASSERT_EQ(SaveConfig(), 0);
    for (const auto& [dos, bytes] : HostilePriceFiles()) {
      SCOPED_TRACE(dos);
      FreeTitleList();
      ASSERT_EQ(LoadTitleList(), 0);
      Data().CurrentTitle.Clear();
      headless::Keys(dos);
      headless::Enter();
      for (std::uint8_t k : {scan::kF5, scan::kF6, scan::kF7, scan::kF8, scan::kF9, scan::kF5, scan::kLeft,
                             scan::kRight, scan::kHome, scan::kEnd})
        headless::Extended(k);
      headless::Keys("\t+-");
      headless::Esc();
      run(RunLineChart);
      Data().CurrentTitle.Clear();
      headless::Keys(dos);
      headless::Enter();
      headless::Extended(scan::kF5);
      headless::Extended(scan::kF6);
      headless::Esc();
      run(RunPointFigure);
      // The analysis screen starts on its Ok field with the current title.
      Data().CurrentTitle.Set(FindTitleByName(dos));
      ASSERT_NE(Data().CurrentTitle.Node, nullptr);
      headless::Enter();
      run(TechnicalAnalysis);
      Data().CurrentTitle.Clear();
      headless::Keys(dos);
      headless::Enter();
      for (int i = 0; i < 12; ++i) headless::Enter();
      run(CorrectPrices, false);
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
    SetConfigDefaults(Data().Config);
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Alpha", "ALPHA")), 0);
    CloseTitleFile();
  }
  fs::rename("TITEL.DAT", elsewhere / "TITEL.DAT");
  fs::create_symlink(elsewhere / "TITEL.DAT", "TITEL.DAT");
  const std::string before = ReadAll(elsewhere / "TITEL.DAT");
  headless::Start({.mouse = false});
  ASSERT_EQ(StartUp(""), 0);
  DrawDesktop();
  std::string screen = ScreenWhenWaiting(MenuLoop);
  EXPECT_NE(screen.find("Titeldatei nur lesbar"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TITEL.DAT ist ein Verweis"), std::string::npos) << screen;
  ASSERT_NE(FindTitleByName("Alpha"), nullptr);
  EXPECT_TRUE(fs::is_symlink("TITEL.DAT"));
  EXPECT_EQ(ReadAll(elsewhere / "TITEL.DAT"), before);
  FreeTitleList();
  CloseTitleFile();
  headless::Stop();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

// A data folder "daten" beside a folder "anderswo" that stands for the
// rest of the disk. A FIFO that blocks a reader fails the test instead of
// stopping the run.
class HostileDataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(60);
    daten_ = fs::path(dir_.path()) / "daten";
    anderswo_ = fs::path(dir_.path()) / "anderswo";
    fs::create_directories(daten_);
    fs::create_directories(anderswo_);
    ASSERT_EQ(chdir(daten_.c_str()), 0);
    SetConfigDefaults(Data().Config);
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Alpha", "ALPHA")), 0);
    CloseTitleFile();
    std::ofstream("ALPHA.KRS", std::ios::binary) << testing_support::RecordBytes({Rec("19910603", 100)});
  }
  void TearDown() override {
    FreeTitleList();
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    alarm(0);
  }

  // One command for scripts in the process: its exit status and messages.
  int Command(std::vector<std::string> args, std::string& err) {
    args.push_back("--data");
    args.push_back(daten_.string());
    std::ostringstream out, errs;
    int rc = RunCommandLine(args, out, errs);
    err = errs.str();
    EXPECT_EQ(chdir(daten_.c_str()), 0);
    return rc;
  }

  TempDataDir dir_;
  fs::path daten_, anderswo_;
};

// A FIFO (or a link to one) where the title file or a price file is
// expected: the commands for scripts say what they cannot read and end
// with status 2, the program starts and names the title file it cannot
// read; nothing waits for a writer.
TEST_F(HostileDataFolderTest, AFifoWhereADataFileIsExpectedBlocksNoReader) {
  ASSERT_EQ(mkfifo((anderswo_ / "pipe").c_str(), 0644), 0);
  struct Case {
    const char* what;
    const char* file;
    bool link;
    std::vector<std::string> command;
    const char* message;
  } cases[] = {
      {"price file a FIFO", "ALPHA.KRS", false, {"export", "Alpha"}, "Kursdatei von Alpha nicht lesbar"},
      {"price file a link to a FIFO", "ALPHA.KRS", true, {"export", "Alpha"}, "Kursdatei von Alpha nicht lesbar"},
      {"title file a FIFO", "TITEL.DAT", false, {"titles"}, "TITEL.DAT nicht lesbar"},
      {"title file a link to a FIFO", "TITEL.DAT", true, {"titles"}, "TITEL.DAT nicht lesbar"},
      {"title file a FIFO, export", "TITEL.DAT", false, {"export", "Alpha"}, "TITEL.DAT nicht lesbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = ReadAll(c.file);
    fs::rename(c.file, anderswo_ / "kept");
    if (c.link) fs::create_symlink(anderswo_ / "pipe", c.file);
    else ASSERT_EQ(mkfifo(c.file, 0644), 0);
    std::string err;
    EXPECT_EQ(Command(c.command, err), kExitError);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (std::string(c.file) == "TITEL.DAT") {
      headless::Start({.mouse = false});
      ASSERT_EQ(StartUp(""), 0);
      DrawDesktop();
      std::string screen = ScreenWhenWaiting(MenuLoop);
      EXPECT_NE(screen.find("Titeldatei nicht lesbar"), std::string::npos) << screen;
      FreeTitleList();
      CloseTitleFile();
      headless::Stop();
    }
    fs::remove(c.file);
    fs::rename(anderswo_ / "kept", c.file);
    EXPECT_EQ(ReadAll(c.file), kept);
  }
}

// A price path that names a folder outside the data folder: starting the
// program leaves every file there alone, even under the names of scratch
// files. In the data folder, a leftover that is no file of the program's
// (a link) is removed and the user is told; the file it pointed to stays.
TEST_F(HostileDataFolderTest, StartUpClearsLeftoversOnlyInTheDataFolder) {
  ASSERT_EQ(LoadConfig(), 0);
  Data().Config.PricePath.Set(anderswo_.string() + "/");
  ASSERT_EQ(SaveConfig(), 0);
  for (const char* name : {"ALPHA.Neu", "TempZov.~~~", "titel.neu", "TITEL.DAT.tmp~", "ALPHA.KRS.tmp~"})
    testing_support::WriteAll(anderswo_ / name, "not yours");
  testing_support::WriteAll(anderswo_ / "target", "kept");
  testing_support::WriteAll(daten_ / "TempZov.~~~", "a dead run's log");
  fs::create_symlink(anderswo_ / "target", daten_ / "Titel.neu");
  const auto outside = testing_support::FolderImage(anderswo_);

  headless::Start({.mouse = false});
  ASSERT_EQ(StartUp(""), 0);
  DrawDesktop();
  std::string screen = ScreenWhenWaiting(MenuLoop);
  EXPECT_EQ(testing_support::FolderImage(anderswo_), outside);
  EXPECT_FALSE(fs::exists(daten_ / "TempZov.~~~"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(daten_ / "Titel.neu")));
  EXPECT_NE(screen.find("Reste entfernt"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Titel.neu"), std::string::npos) << screen;
  FreeTitleList();
  CloseTitleFile();
  headless::Stop();
}

}  // namespace
}  // namespace zov
