// Data folders prepared to do harm: titles whose price file name leads
// out of the folder, links in the folder pointing elsewhere, price files
// full of nonsense. Every dialog that reads or writes prices runs on them:
// nothing outside the data folder is read into a price file or written,
// nothing crashes or hangs, and where the user must act he is told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/backup.h"
#include "maintenance/import_profiles.h"
#include "maintenance/price_correction.h"
#include "maintenance/price_entry.h"
#include "maintenance/price_import.h"
#include "maintenance/reorganisation.h"
#include "maintenance/system_parameters.h"
#include "maintenance/text_lines.h"
#include "maintenance/titles.h"
#include "platform/machine/keys.h"
#include "platform/files/drives.h"
#include "platform/backends/scripted/headless.h"
#include "platform/files/settings.h"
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
#include "support/profiles.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using testing_support::F;
using testing_support::Rec;

using FolderImage = std::map<std::string, std::string>;

using testing_support::MakeTestProfile;
using testing_support::ReadAll;
using testing_support::RecordBytes;
using testing_support::WriteAll;

// Every entry below a folder but `skip` (relative name -> bytes, links
// by their target), so that any change, new file or new link shows.
FolderImage TakeImage(const fs::path& dir, const fs::path& skip = {}) {
  FolderImage image;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    if (!skip.empty() && it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    std::string name = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) image[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) image[name] = ReadAll(it->path());
    else image[name] = "<folder>";
  }
  return image;
}

// A data folder "data" inside a folder of its own ("root"): whatever
// lies beside the data folder stands for the rest of the disk.
class HostileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    old_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    rootFolder_.emplace("zov-hostile");
    root_ = rootFolder_->path();
    data_ = root_ / "data";
    fs::create_directories(data_ / "backup");
    ASSERT_EQ(chdir(data_.c_str()), 0);
    headless::Start({.mouse = false});
    headless::SetTodayForTests(1991, 7, 8);
    ClearSettings();
    ResetDrives(data_.string());
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(data_.string() + "/");
    Data().Config.PricePath.Set(data_.string() + "/");
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    ASSERT_EQ(CreateEmptyProfileFileIfMissing(), 0);
    // A title of good standing with prices of its own.
    AddTitle("Alpha", "ALPHA", "111111");
    WritePrices("ALPHA", Daily("19910603", 25, 100));
  }
  void TearDown() override {
    FreeTitleList();
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    CloseProfileFile(ImportProfiles(Data()));
    ClearSettings();
    headless::Stop();
    EXPECT_EQ(chdir(old_.c_str()), 0);
    rootFolder_.reset();
  }

  void AddTitle(const std::string& name, const std::string& dos, const std::string& wpk) {
    TitleRecord r = MakeNewTitleRecord(name, dos);  // byte for byte, whatever it holds
    r.WPK.Set(wpk);
    r.IndexKz.Set("N");
    ASSERT_EQ(AppendTitle(r), 0);
    ASSERT_EQ(LoadTitleList(), 0);
  }

  // `count` business days of prices from `from` on, as the entry stores
  // them (weekly and monthly averages included).
  static std::vector<PriceRecord> Daily(std::string from, int count, double base) {
    std::vector<PriceRecord> out;
    std::string last;
    std::vector<double> week, month;
    auto avg = [](const std::vector<double>& v) {
      double s = 0;
      for (double x : v) s = Float48Add(s, x);
      return Float48Div(s, static_cast<double>(v.size()));
    };
    for (int k = 0; k < count; ++k, from = NextBusinessDay(from)) {
      if (!last.empty() && IsNewWeek(from, last) == 1) {
        out.push_back(Rec(last, avg(week), 'W'));
        week.clear();
      }
      if (!last.empty() && from.substr(4, 2) != last.substr(4, 2)) {
        out.push_back(Rec(last, avg(month), 'M'));
        month.clear();
      }
      double v = base + k % 7;
      out.push_back(Rec(from, v));
      week.push_back(v);
      month.push_back(v);
      last = from;
    }
    return out;
  }

  void WritePrices(const std::string& dos, const std::vector<PriceRecord>& recs) {
    WriteAll(data_ / (dos + ".KRS"), RecordBytes(recs));
  }

  // Runs a dialog over its scripted keys; every screen it showed (at each
  // key it read, and where the script ran out).
  static std::string Run(const std::function<void()>& dialog) {
    std::string screens = testing_support::ScreensOfRun(dialog);
    // Keys the dialog did not take do not reach the next one.
    headless::Start({.mouse = false});
    headless::SetTodayForTests(1991, 7, 8);
    return screens;
  }

  std::string old_;
  std::optional<testing_support::TempFolder> rootFolder_;
  fs::path root_, data_;
};

// ---- Titles whose DosName leads elsewhere

struct HostileName {
  const char* Title;
  std::string Dos;
  const char* Wpk;
};

const std::vector<HostileName>& HostileNames() {
  static const std::vector<HostileName> names = {
      {"Oben", "../VICTM", "900001"},           // the folder above
      {"Wurzel", "/VICTM", "900002"},           // the root of the disk
      {"Punkte", "..", "900003"},               // "...KRS"
      {"Steuer", std::string("A\x01\x1b[2J", 6), "900004"},  // control bytes
      {"Leer", "", "900005"},                   // ".KRS"
      {"Unter", "backup/X", "900006"},          // into a folder of the data folder
      {"Null", std::string("AB\0CD", 5), "900007"},
  };
  return names;
}

// Titles of each hostile name run through every dialog that opens, writes,
// deletes or copies price files: nothing beside the data folder changes or
// appears, no file is made from the name, and the user hears why nothing
// can be done with the title's prices.
TEST_F(HostileFolderTest, ADosNameLeadingOutOfTheFolderIsNeverUsed) {
  // A price file beside the data folder that "../VICTM" would name.
  WriteAll(root_ / "VICTM.KRS", RecordBytes(Daily("19910603", 10, 500)));
  WriteAll(root_ / "..KRS", "not a price file");
  ASSERT_FALSE(fs::exists("/VICTM.KRS")) << "a file of that name lies in / already";
  for (const HostileName& h : HostileNames()) AddTitle(h.Title, h.Dos, h.Wpk);
  std::string listing;
  for (const HostileName& h : HostileNames()) listing += std::string("08.07.1991 ") + h.Wpk + "   150.00\n";
  listing += "08.07.1991 111111   150.00\n";
  WriteAll(data_ / "kurse.txt", listing);
  WriteAll(data_ / "einer.txt", "05.07.1991   90.00\n08.07.1991   95.00\n");
  ASSERT_EQ(CreateEmptyProfileFileIfMissing(), 0);
  const FolderImage outside = TakeImage(root_, data_);
  const FolderImage dataBefore = TakeImage(data_);
  auto checkOutside = [&](const std::string& where) {
    EXPECT_EQ(TakeImage(root_, data_), outside) << where << ": beside the data folder";
    EXPECT_FALSE(fs::exists("/VICTM.KRS")) << where;
    // In the data folder only the files of the good title may change.
    for (const auto& [name, bytes] : TakeImage(data_)) {
      if (dataBefore.count(name)) continue;
      EXPECT_TRUE(name == "ALPHA.KRS" || name.find("Zov") != std::string::npos ||
                  name.find("ZOV") != std::string::npos || name.compare(0, 7, "backup/") == 0)
          << where << ": new file " << name;
    }
  };

  for (const HostileName& h : HostileNames()) {
    const std::string title = h.Title;
    SCOPED_TRACE(title);
    // The price correction.
    headless::Keys(title);
    headless::Enter();
    std::string shown = Run(CorrectPrices);
    EXPECT_NE(shown.find("Kursdatei ist nicht vorhanden"), std::string::npos) << shown;
    checkOutside("correction");
    // The entry of a single price.
    Data().Config.EntryMode = 'E';
    headless::Keys(title);
    headless::Enter();
    headless::Keys("08071991");
    headless::Enter();
    headless::Keys("150");
    headless::Enter();
    headless::Enter();  // "Kurseingabe korrekt ?" Ja
    shown = Run(EnterPrices);
    EXPECT_NE(shown.find("Kursdatei"), std::string::npos) << shown;
    checkOutside("single entry");
    // The entry of all titles at once, a price for each.
    Data().Config.EntryMode = 'A';
    headless::Enter();  // the date offered
    for (std::size_t i = 0; i < HostileNames().size() + 1; ++i) {
      headless::Keys("150");
      headless::Enter();
    }
    Run(EnterPrices);
    checkOutside("entry of all titles");
    // The one-title import.
    ImportRun run;
    BeginImportRun(run);
    run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 0, 11, 19);
    run.Input.Title = FindTitleByName(title);
    run.Current.WpkText = h.Wpk;
    bool imported = true;
    headless::Enter();  // the message
    shown = Run([&] {
      if (OpenTextLines("einer.txt", run.Text) == 0) imported = ImportOneTitle(run);
    });
    EXPECT_FALSE(imported) << shown;
    EXPECT_NE(shown.find("Fehler beim Öffnen der Kursdatei"), std::string::npos) << shown;
    checkOutside("one-title import");
  }

  // The import of many titles (a line for each).
  {
    ImportRun run;
    BeginImportRun(run);
    run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29);
    run.Input.FileName = "kurse.txt";
    for (int i = 0; i < 20; ++i) headless::Enter();
    std::string shown = Run([&] {
      if (OpenTextLines(run.Input.FileName, run.Text) == 0) ImportManyTitles(run);
    });
    EXPECT_NE(shown.find("Kursdatei"), std::string::npos) << shown;
    checkOutside("import of many titles");
  }

  // Backup and restore: the hostile names are passed over.
  headless::Enter();  // the diskette message
  std::string shown = Run(BackupFiles);
  checkOutside("backup");
  EXPECT_TRUE(fs::exists(data_ / "backup" / "ALPHA.KRS")) << shown;
  headless::Enter();
  headless::Keys("j");
  Run(RestoreFiles);
  checkOutside("restore");

  // The reorganisation of all titles.
  headless::Keys("#");
  headless::Enter();
  headless::Keys("10061991");
  headless::Enter();
  headless::Keys("31121991");
  headless::Enter();
  headless::Keys("j");  // drop the prices outside the window ?
  for (std::size_t i = 0; i < HostileNames().size(); ++i) headless::Enter();  // a message each
  shown = Run(Reorganise);
  EXPECT_NE(shown.find("Fehler beim Reorganisieren der Kursdatei"), std::string::npos) << shown;
  checkOutside("reorganisation");

  // Deleting each title: its record goes, no file is deleted for it.
  for (const HostileName& h : HostileNames()) {
    headless::Keys(h.Title);
    headless::Enter();
    headless::Keys("j");  // wirklich löschen ?
    headless::Enter();    // message
    headless::Keys("j");  // Titellöschungen beenden ?
    shown = Run(DeleteTitle);
    EXPECT_EQ(FindTitleByName(h.Title), nullptr) << shown;
    checkOutside(std::string("deleting ") + h.Title);
  }
  EXPECT_EQ(ReadAll(root_ / "VICTM.KRS"), outside.at("VICTM.KRS"));
}

}  // namespace
}  // namespace zov

namespace zov {
namespace {

// ---- Links in the data folder

// The title's price file, the parameters and the profiles are links to
// files beside the data folder (as a user might set them up to keep his
// prices elsewhere). The files are read through the links; nothing is
// ever written through one: a file written in place is refused with a
// message, a file replaced as a whole replaces the link, never its target.
TEST_F(HostileFolderTest, LinksInTheFolderAreReadButNeverWrittenThrough) {
  fs::create_directories(root_ / "elsewhere");
  for (const char* name : {"ALPHA.KRS", "CONFIG.ZOV"}) {
    fs::rename(data_ / name, root_ / "elsewhere" / name);
    fs::create_symlink(root_ / "elsewhere" / name, data_ / name);
  }
  WriteAll(data_ / "kurse.txt", "08.07.1991 111111   150.00\n");
  WriteAll(data_ / "einer.txt", "05.07.1991   90.00\n08.07.1991   95.00\n");
  const FolderImage outside = TakeImage(root_, data_);
  auto checkOutside = [&](const std::string& where) {
    EXPECT_EQ(TakeImage(root_, data_), outside) << where << ": beside the data folder";
  };
  (void)LoadConfig();
  Data().Config.PricePath.Set(data_.string() + "/");
  Data().Config.TitlePath = Data().Config.PricePath;

  // Reading through the link: the price file's records.
  {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("ALPHA", f, FileOpenMode::ReadOnly), 0);
    std::int32_t n = 0;
    ASSERT_EQ(PriceRecordCount(f, n), 0);
    EXPECT_EQ(n * kPriceRecordSize, ReadAll(root_ / "elsewhere" / "ALPHA.KRS").size());
  }
  // The single entry.
  Data().Config.EntryMode = 'E';
  headless::Keys("Alpha");
  headless::Enter();
  std::string shown = Run(EnterPrices);
  EXPECT_NE(shown.find("Kursdatei nicht zu öffnen"), std::string::npos) << shown;
  checkOutside("single entry");
  // The correction.
  headless::Keys("Alpha");
  headless::Enter();
  shown = Run(CorrectPrices);
  EXPECT_NE(shown.find("Kursdatei nicht zu öffnen oder zu lesen"), std::string::npos) << shown;
  checkOutside("correction");
  // The imports.
  {
    ImportRun run;
    BeginImportRun(run);
    run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29);
    run.Input.FileName = "kurse.txt";
    for (int i = 0; i < 5; ++i) headless::Enter();
    shown = Run([&] {
      if (OpenTextLines(run.Input.FileName, run.Text) == 0) ImportManyTitles(run);
    });
    checkOutside("import of many titles");
    EXPECT_NE(shown.find("Fehler beim Öffnen der Kursdatei"), std::string::npos) << shown;
  }
  {
    ImportRun run;
    BeginImportRun(run);
    run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 0, 11, 19);
    run.Input.Title = FindTitleByName("Alpha");
    run.Current.WpkText = "111111";
    for (int i = 0; i < 5; ++i) headless::Enter();
    shown = Run([&] {
      if (OpenTextLines("einer.txt", run.Text) == 0) ImportOneTitle(run);
    });
    checkOutside("one-title import");
    EXPECT_NE(shown.find("Fehler beim Öffnen der Kursdatei"), std::string::npos) << shown;
  }
  // Backup copies what the link shows.
  headless::Enter();
  shown = Run(BackupFiles);
  checkOutside("backup");
  // The parameters saved.
  Data().Config.ChartSpacing = 7;
  ASSERT_EQ(SaveConfig(), 0);
  checkOutside("saving the parameters");
  EXPECT_FALSE(fs::is_symlink(data_ / "CONFIG.ZOV"));
  EXPECT_EQ(fs::file_size(data_ / "CONFIG.ZOV"), 476u);
  // The reorganisation.
  headless::Keys("#");
  headless::Enter();
  headless::Keys("10061991");
  headless::Enter();
  headless::Keys("31121991");
  headless::Enter();
  headless::Keys("j");
  for (int i = 0; i < 3; ++i) headless::Enter();
  shown = Run(Reorganise);
  checkOutside("reorganisation");
  // Restore, then deleting the title.
  headless::Enter();
  headless::Keys("j");
  Run(RestoreFiles);
  checkOutside("restore");
  headless::Keys("Alpha");
  headless::Enter();
  headless::Keys("j");
  headless::Enter();
  headless::Keys("j");
  Run(DeleteTitle);
  checkOutside("deleting the title");
}

// TITEL.DAT a link: the titles are read through it, the file is never
// written through it.
TEST_F(HostileFolderTest, ALinkedTitleFileIsOnlyRead) {
  CloseTitleFile();
  fs::create_directories(root_ / "elsewhere");
  fs::rename(data_ / "TITEL.DAT", root_ / "elsewhere" / "TITEL.DAT");
  fs::create_symlink(root_ / "elsewhere" / "TITEL.DAT", data_ / "TITEL.DAT");
  const FolderImage outside = TakeImage(root_, data_);
  ASSERT_EQ(LoadTitleList(), 0);
  ASSERT_NE(FindTitleByName("Alpha"), nullptr);
  EXPECT_TRUE(TitleFileReadOnly());
  EXPECT_NE(AppendTitle(MakeNewTitleRecord("Beta", "BETA")), 0);
  headless::Keys("Alpha");
  headless::Enter();
  headless::Keys("j");  // wirklich löschen ?
  headless::Enter();    // message
  headless::Keys("j");  // Titellöschungen beenden ?
  std::string shown = Run(DeleteTitle);
  EXPECT_NE(shown.find("Fehler beim Löschen"), std::string::npos) << shown;
  EXPECT_EQ(TakeImage(root_, data_), outside);
  EXPECT_TRUE(fs::exists(data_ / "ALPHA.KRS"));
}

// ---- Price files of absurd content, parameters out of range

// Every hostile price file through the entry, both imports and the
// reorganisation: nothing crashes or hangs, a failure is told, and what
// is written stays whole 16-byte records.
TEST_F(HostileFolderTest, AbsurdPriceFilesThroughEntryImportAndReorganisation) {
  std::string listing, wpk = "500000";
  for (const auto& [dos, bytes] : testing_support::HostilePriceFiles()) {
    wpk = std::to_string(std::stoi(wpk) + 1);
    AddTitle(dos, dos, wpk);
    WriteAll(data_ / (dos + ".KRS"), bytes);
    listing += "08.07.1991 " + wpk + "   150.00\n";
    listing += "09.07.1991 " + wpk + "   1e30  \n";
  }
  WriteAll(data_ / "kurse.txt", listing);
  WriteAll(data_ / "einer.txt", "05.07.1991   90.00\n08.07.1991   95.00\n");
  for (const auto& [dos, bytes] : testing_support::HostilePriceFiles()) {
    SCOPED_TRACE(dos);
    Data().Config.EntryMode = 'E';
    headless::Keys(dos);
    headless::Enter();
    headless::Keys("08071991");
    headless::Enter();
    headless::Keys("150");
    headless::Enter();
    for (int i = 0; i < 4; ++i) headless::Enter();
    Run(EnterPrices);
    ImportRun run;
    BeginImportRun(run);
    run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 0, 11, 19);
    run.Input.Title = FindTitleByName(dos);
    run.Current.WpkText = "0";
    for (int i = 0; i < 6; ++i) headless::Enter();
    Run([&] {
      if (OpenTextLines("einer.txt", run.Text) == 0) ImportOneTitle(run);
    });
  }
  Data().Config.EntryMode = 'A';
  headless::Enter();
  for (int i = 0; i < 12; ++i) {
    headless::Keys("7");
    headless::Enter();
  }
  Run(EnterPrices);
  {
    ImportRun run;
    BeginImportRun(run);
    run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29);
    run.Input.FileName = "kurse.txt";
    for (int i = 0; i < 40; ++i) headless::Enter();
    Run([&] {
      if (OpenTextLines(run.Input.FileName, run.Text) == 0) ImportManyTitles(run);
    });
  }
  headless::Keys("#");
  headless::Enter();
  headless::Keys("01011980");
  headless::Enter();
  headless::Keys("31121991");
  headless::Enter();
  headless::Keys("j");
  for (int i = 0; i < 12; ++i) headless::Enter();
  Run(Reorganise);
  // Whatever was done to them, the files hold whole records (the cut-off
  // record of the file that had one excepted, which nothing wrote to).
  for (const auto& [name, bytes] : TakeImage(data_)) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".KRS") != 0) continue;
    if (name == "WIRR.KRS" && bytes.size() % kPriceRecordSize == 9) continue;
    EXPECT_EQ(bytes.size() % kPriceRecordSize, 0u) << name;
  }
}

// The parameter dialog opened on records out of every range shows them
// and saves them again without a crash; saved, the record is 476 bytes.
TEST_F(HostileFolderTest, ParametersOutOfRangeOpenAndSave) {
  const ConfigRecord defaults = Data().Config;
  for (const auto& [what, change] : testing_support::HostileParameters()) {
    SCOPED_TRACE(what);
    Data().Config = defaults;
    change(Data().Config);
    ASSERT_EQ(SaveConfig(), 0);
    (void)LoadConfig();
    for (int i = 0; i < 30; ++i) headless::Extended(scan::kDown);
    headless::Keys("s");
    std::string shown = Run(SystemParameters);
    EXPECT_NE(shown.find("Parameter"), std::string::npos) << shown;
    EXPECT_EQ(fs::file_size(data_ / "CONFIG.ZOV"), 476u);
  }
  Data().Config = defaults;
}

// A price file with a long run of zero records (a hole of a sparse file)
// before or after its prices: the correction written back unchanged gives
// the same bytes, and the hole stays a hole.
TEST_F(HostileFolderTest, ACorrectionKeepsTheHolesOfASparseFile) {
  const std::string prices = RecordBytes(Daily("19910603", 30, 100));
  const std::string hole(std::size_t{4} << 20, '\0');
  for (bool holeFirst : {true, false}) {
    SCOPED_TRACE(holeFirst ? "hole first" : "hole last");
    const fs::path path = data_ / "ALPHA.KRS";
    fs::remove(path);
    {
      std::ofstream out(path, std::ios::binary);
      if (holeFirst) out.seekp(static_cast<std::streamoff>(hole.size()));
      out.write(prices.data(), static_cast<std::streamsize>(prices.size()));
    }
    if (!holeFirst) fs::resize_file(path, prices.size() + hole.size());
    const std::string before = ReadAll(path);
    ASSERT_EQ(before, holeFirst ? hole + prices : prices + hole);
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("ALPHA", f), 0);
    CorrectionRows rows;
    ASSERT_EQ(FillCorrectionRows(f, rows), 0);
    ASSERT_EQ(rows.Count, kCorrectionRows);
    ASSERT_EQ(WriteBackCorrection(f, rows), 0);
    ClosePriceFile(f);
    EXPECT_TRUE(ReadAll(path) == before) << "the corrected copy differs";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_LT(static_cast<std::size_t>(st.st_blocks) * 512, hole.size()) << "the hole was written out";
  }
}

}  // namespace
}  // namespace zov
