/*
 * Tests the configuration record against its on-disk form and against LoadConfig and SaveConfig. A
 * fixture file is mapped byte for byte onto the ConfigRecord fields. The load and save tests cover
 * defaults written for a missing file, a short file being replaced, a longer file being kept, and
 * file names matched without regard to case. They also check that a failed save is reported. A
 * second group checks that typed folders are stored relative to the data folder and that
 * RepairMovedPaths rewrites paths that no longer exist. Fixture tests work on files under dir_,
 * reached through Path().
 */
#include <cstring>
#include <filesystem>

#include "store_test_util.h"

namespace zov {
namespace {

using namespace testing_store;

class ConfigTest : public TempDirTest {};

TEST_F(ConfigTest, FixtureBytesMapToTheFields) {
  auto bytes = ReadBytes(Fixture("config.bin"));
  // The fixture must hold exactly one record, so the memcpy below fills every field and nothing
  // more.
  ASSERT_EQ(bytes.size(), sizeof(ConfigRecord));
  ConfigRecord r;
  std::memcpy(&r, bytes.data(), sizeof r);
  EXPECT_EQ(r.TitlePath.View(), "/daten/zov/");
  EXPECT_EQ(r.PricePath.View(), "/daten/kurse/");
  EXPECT_EQ(r.PrinterType, 1);
  EXPECT_EQ(r.BackupDrive.View(), "B:");
  EXPECT_EQ(r.EntryMode, 'E');
  EXPECT_EQ(r.ChartPriceKind, 'W');
  EXPECT_EQ(r.ChartScale, 1);
  EXPECT_EQ(r.ChartSpacing, 7);
  EXPECT_EQ(r.ChartVerticalLines, 1);
  EXPECT_EQ(r.ChartLineWidth, 0);
  EXPECT_EQ(r.MovingAverageDays.Get(), 200);
  EXPECT_EQ(r.TrendPoints.Get(), 25);
  // The field is a six-byte real, so the expected value is 0.05 rounded the same way rather than
  // the double 0.05.
  EXPECT_EQ(r.NetErrorLimit.ToDouble(), RoundToFloat48(0.05));
  EXPECT_EQ(r.OverlayTitle.View(), "Siemens");
  EXPECT_EQ(r.PnfReversal, 2);
  EXPECT_EQ(r.PnfMinTrend, 4);
  EXPECT_EQ(r.AnalysisDays.Get(), 100);
  EXPECT_EQ(r.RsiDays.Get(), 14);
  EXPECT_EQ(r.OverboughtDays.Get(), 30);
  EXPECT_EQ(r.MomentumDays.Get(), 90);
  EXPECT_EQ(r.BreakthroughPercent.ToDouble(), 3.5);
  EXPECT_EQ(r.IndexTitle.View(), "DAX 30");
  EXPECT_EQ(r.MarketExchange.View(), "D\x81sseldorf");
}

TEST_F(ConfigTest, MissingFileGivesDefaultsAndWritesThem) {
  ConfigRecord r;
  // With no file present, LoadConfig fills the defaults, writes them out and still returns 0.
  ASSERT_EQ(LoadConfig(r), 0);
  // The data folder itself, wherever it is later copied or moved.
  EXPECT_EQ(r.TitlePath.View(), "./");
  EXPECT_EQ(r.PricePath.View(), "./");
  EXPECT_EQ(r.PrinterType, 0);
  EXPECT_EQ(r.BackupDrive.View(), "A:");
  EXPECT_EQ(r.EntryMode, 'A');
  EXPECT_EQ(r.ChartPriceKind, 'T');
  EXPECT_EQ(r.ChartSpacing, 5);
  EXPECT_EQ(r.ChartLineWidth, 3);
  EXPECT_EQ(r.MovingAverageDays.Get(), 90);
  EXPECT_EQ(r.TrendPoints.Get(), 30);
  EXPECT_EQ(r.NetErrorLimit, F(0.025));
  EXPECT_EQ(r.OverlayTitle.View(), "DAX");
  EXPECT_EQ(r.PnfReversal, 3);
  EXPECT_EQ(r.PnfMinTrend, 3);
  EXPECT_EQ(r.AnalysisDays.Get(), 50);
  EXPECT_EQ(r.RsiDays.Get(), 25);
  EXPECT_EQ(r.OverboughtDays.Get(), 20);
  EXPECT_EQ(r.MomentumDays.Get(), 60);
  EXPECT_EQ(r.BreakthroughPercent, F(2.5));
  EXPECT_EQ(r.IndexTitle.View(), "DAX");
  EXPECT_EQ(r.MarketExchange.View(), "Frankfurt");

  auto bytes = ReadBytes(Path("CONFIG.ZOV"));
  // The written file is the raw record: 476 bytes that equal the memory image of r.
  ASSERT_EQ(bytes.size(), 476u);
  EXPECT_EQ(std::memcmp(bytes.data(), &r, 476), 0);
}

TEST_F(ConfigTest, ShortFileIsReplacedLongerFileIsKept) {
  auto fixture = ReadBytes(Fixture("config.bin"));
  // 475 bytes: deleted and replaced by the defaults.
  WriteBytes(Path("CONFIG.ZOV"), fixture.data(), 475);
  ConfigRecord r;
  ASSERT_EQ(LoadConfig(r), 0);
  EXPECT_EQ(r.MarketExchange.View(), "Frankfurt");
  // The 475-byte file was deleted and written again at full size with the defaults.
  EXPECT_EQ(ReadBytes(Path("CONFIG.ZOV")).size(), 476u);

  // 477 bytes: the first 476 are taken and the file stays as it is.
  auto longer = fixture;
  longer.push_back(0x5A);
  WriteBytes(Path("CONFIG.ZOV"), longer.data(), longer.size());
  ASSERT_EQ(LoadConfig(r), 0);
  // Only the first 476 bytes are read, so the extra 0x5A byte never reaches the record.
  EXPECT_EQ(std::memcmp(&r, fixture.data(), 476), 0);
  // Loading does not rewrite a longer file; it keeps its trailing byte.
  EXPECT_EQ(ReadBytes(Path("CONFIG.ZOV")), longer);
}

TEST_F(ConfigTest, NameIsFoundWithoutRegardToCase) {
  auto fixture = ReadBytes(Fixture("config.bin"));
  WriteBytes(Path("config.zov"), fixture.data(), fixture.size());
  ConfigRecord r;
  ASSERT_EQ(LoadConfig(r), 0);
  EXPECT_EQ(r.IndexTitle.View(), "DAX 30");
  r.ChartSpacing = 9;
  ASSERT_EQ(SaveConfig(r), 0);
  // The save goes to the lower-case name that was found, and no second, upper-case file appears.
  EXPECT_FALSE(std::filesystem::exists(Path("CONFIG.ZOV")));
  // Byte 149 of the record holds ChartSpacing, which is set to 9 above.
  EXPECT_EQ(ReadBytes(Path("config.zov"))[149], 9);
}

TEST_F(ConfigTest, FailedSaveIsReported) {
  // A directory in the file's place cannot be replaced, even by root.
  std::filesystem::create_directories(Path("CONFIG.ZOV/x"));
  ConfigRecord r;
  SetConfigDefaults(r);
  r.ChartSpacing = 1;
  ConfigRecord copy = r;
  EXPECT_NE(SaveConfig(r), 0);
  // A failed save leaves the record exactly as it was before the call.
  EXPECT_EQ(std::memcmp(&copy, &r, sizeof r), 0);
  // LoadConfig goes on with the defaults and reports the failed save.
  ConfigRecord loaded;
  // The load returns nonzero because its attempt to write the defaults fails, yet the record holds
  // the defaults.
  EXPECT_NE(LoadConfig(loaded), 0);
  EXPECT_EQ(loaded.MarketExchange.View(), "Frankfurt");
}

TEST_F(ConfigTest, SaveLeavesNoTemporaryFile) {
  ConfigRecord r;
  SetConfigDefaults(r);
  ASSERT_EQ(SaveConfig(r), 0);
  ASSERT_EQ(SaveConfig(r), 0);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++files;
  }
  // Two saves in a row leave only CONFIG.ZOV in the folder, so no extra file is left behind.
  EXPECT_EQ(files, 1);
}

TEST(ConfigPaths, DirectoryPrefixEndsInSlash) {
  // Surrounding spaces are trimmed and a slash is appended; a path of only spaces gives an empty
  // string, not "/".
  EXPECT_EQ(DirectoryPrefix(" /data/zov "), "/data/zov/");
  EXPECT_EQ(DirectoryPrefix("./"), "./");
  EXPECT_EQ(DirectoryPrefix("   "), "");
}

}  // namespace
}  // namespace zov

namespace zov {
namespace {

using namespace testing_store;

class DataFolderPathTest : public TempDirTest {};

TEST_F(DataFolderPathTest, PathsInsideTheFolderAreWrittenRelativeToIt) {
  std::filesystem::create_directories(Path("kurse/neu"));
  // The link "verweis" points back at dir_ itself.
  std::filesystem::create_directory_symlink(dir_, Path("verweis"));
  const struct {
    std::string typed, stored;
  } cases[] = {
      {dir_ + "/", "./"},
      {dir_, "./"},
      {dir_ + "/kurse/neu/", "./kurse/neu/"},
      {dir_ + "/verweis/kurse/", "./verweis/kurse/"},
      {"kurse/", "kurse/"},
      {"/tmp/", "/tmp/"},
      {dir_ + "x/", dir_ + "x/"},  // a sibling whose name starts alike
  };
  // Paths under dir_ become "./…", and the link is kept by name rather than resolved. Relative and
  // outside paths are left unchanged. dir_ + "x/" shares dir_'s leading characters but lies
  // outside it, so a plain string-prefix test would be wrong.
  for (const auto& c : cases) EXPECT_EQ(DataFolderRelative(c.typed), c.stored) << c.typed;
}

TEST_F(DataFolderPathTest, AMovedFolderUsesItselfAndAPathElsewhereIsKept) {
  ConfigRecord rec;
  SetConfigDefaults(rec);
  rec.TitlePath.Set("/nicht/mehr/da/");
  rec.PricePath.Set("/nicht/mehr/da/kurse/");
  // Without a title file of its own the folder cannot stand in.
  EXPECT_EQ(RepairMovedPaths(rec), 0u);
  EXPECT_EQ(rec.TitlePath.View(), "/nicht/mehr/da/");

  // An empty TITEL.DAT in the folder is enough for the folder to stand in.
  WriteBytes(Path("TITEL.DAT"), "", 0);
  EXPECT_EQ(RepairMovedPaths(rec), kTitlePathRepaired | kPricePathRepaired);
  EXPECT_EQ(rec.TitlePath.View(), "./");
  // The missing price path becomes "./" as well, not "./kurse/".
  EXPECT_EQ(rec.PricePath.View(), "./");

  // Prices kept on another disk that is there stay where they are.
  testing_support::TempFolder elsewhere;
  rec.PricePath.Set(elsewhere.path() + "/");
  // A path that exists outside the data folder is not rewritten.
  EXPECT_EQ(RepairMovedPaths(rec), 0u);
  EXPECT_EQ(rec.PricePath.Str(), elsewhere.path() + "/");
  // Only the outside folder and "../" lead out; "./" and dir_ itself do not.
  EXPECT_TRUE(LeadsOutsideDataFolder(rec.PricePath.View()));
  EXPECT_FALSE(LeadsOutsideDataFolder(rec.TitlePath.View()));
  EXPECT_FALSE(LeadsOutsideDataFolder(dir_ + "/"));
  EXPECT_TRUE(LeadsOutsideDataFolder("../"));
}

}  // namespace
}  // namespace zov
