// A stop at every write step, and a full or broken disk at every write step,
// for each operation that changes the data folder. The operation runs in a
// child process whose file layer ends the process before its k-th write
// step (create, write, sync, truncate, rename, remove), for every k; the
// parent then looks at the folder as the next start would: it starts the
// program's recovery, opens every file and checks every record.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "maintenance/backup.h"
#include "maintenance/import_profiles.h"
#include "maintenance/price_correction.h"
#include "maintenance/price_entry.h"
#include "maintenance/price_import.h"
#include "maintenance/recovery.h"
#include "maintenance/reorganisation.h"
#include "maintenance/titles.h"
#include "platform/machine/console.h"
#include "platform/files/drives.h"
#include "platform/files/file_faults.h"
#include "platform/backends/scripted/headless.h"
#include "platform/files/settings.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/price_records.h"
#include "support/profiles.h"
#include "ui/boxes.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using testing_support::F;
using testing_support::MakeTestProfile;
using testing_support::ReadAll;
using testing_support::Rec;

// Every file below a folder (relative name -> bytes).
using FolderImage = std::map<std::string, std::string>;

FolderImage TakeImage(const std::string& dir) {
  FolderImage image;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) image[fs::relative(e.path(), dir).string()] = ReadAll(e.path());
  return image;
}

void PutImage(const std::string& dir, const FolderImage& image) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  for (const auto& [name, bytes] : image) {
    fs::path p = fs::path(dir) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fs::create_directories(fs::path(dir) / "backup");
}

std::vector<PriceRecord> RecordsOf(const std::string& bytes) {
  std::vector<PriceRecord> out(bytes.size() / sizeof(PriceRecord));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(PriceRecord));
  return out;
}

bool IsPrefix(const std::string& a, const std::string& b) {
  return a.size() <= b.size() && b.compare(0, a.size(), a) == 0;
}

bool IsScratch(const std::string& name) {
  std::string up = name;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto ends = [&](std::string_view t) { return up.size() >= t.size() && up.compare(up.size() - t.size(), t.size(), t) == 0; };
  return up == "TEMPZOV.~~~" || ends("/TEMPZOV.~~~") || ends(".TMP~") || ends(".NEU") || ends(".~~~");
}

FolderImage WithoutScratch(FolderImage image) {
  std::erase_if(image, [](const auto& entry) { return IsScratch(entry.first); });
  return image;
}

// Business days of the listing "markt.txt" (two lines a day).
constexpr int kMarketDays = 215;

// A run of the many-titles way that stops after line `stopAt` and takes its
// prices out again (as the command line does after a failure).
class StoppingHost final : public ImportHost {
 public:
  explicit StoppingHost(int stopAt) : stopAt_(stopAt) {}
  std::string AskDate(ImportRun&, bool) override { return {}; }
  std::string AskPrice(ImportRun&) override { return {}; }
  void LineDone(ImportRun&, LineFate) override {}
  void Message(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3,
               std::string_view l4) override {
    ShowMessageLines(title, l1, l2, l3, l4);
  }
  int AbortWanted(ImportRun& run) override { return run.Failed || run.Counts.LineNumber >= stopAt_ ? 2 : 0; }

 private:
  int stopAt_;
};

// The result of one run of an operation in a child process.
struct ChildResult {
  bool Stopped = false;  // ended by the stop
  int Code = -1;         // exit code otherwise
  long Steps = 0;        // write steps done (a run to its end)
  std::string Screen;    // the screen when the run ended
};

class WriteStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFileSteps();
    headless::Start({.mouse = false});
    headless::SetTodayForTests(1991, 7, 8);
    ClearSettings();
    ResetDrives(dir_.path());
    testing_support::UseDataPaths(dir_.path() + "/", dir_.path() + "/");
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    AddTitle("Alpha", "ALPHA", "111111", 100);
    AddTitle("Beta", "BETA", "222222", 50);
    AddTitle("Gamma", "GAMMA", "333333", 0);
    ASSERT_EQ(CreateEmptyProfileFileIfMissing(), 0);
    ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
    for (const char* name : {"Erster", "Zweiter"}) {
      ImportProfile p = MakeNewProfile();
      p.ProviderName.Set(std::string(name) + std::string(25 - std::strlen(name), ' '));
      ASSERT_EQ(AppendProfile(p, ImportProfiles(Data())), 0);
    }
    CloseProfileFile(ImportProfiles(Data()));
    std::string listing =
        "08.07.1991 111111   150.00\n"
        "08.07.1991 222222    70.00\n"
        "03.07.1991 333333    10.00\n"
        "09.07.1991 111111   151.00\n"
        "10.07.1991 111111   155.00\n";
    std::ofstream(dir_.path() + "/kurse.txt") << listing;
    // A market's listing: Alpha and Gamma day after day, more new records
    // per title than one held block takes; Alpha's price climbs, so its
    // KursMax moves with every block.
    {
      std::ofstream markt(dir_.path() + "/markt.txt");
      std::string day = "19910708";
      for (int d = 0; d < kMarketDays; ++d, day = NextBusinessDay(day)) {
        char line[64];
        std::string date = KeyToScreenDate(day);
        std::snprintf(line, sizeof line, "%s 111111 %9.2f\n", date.c_str(), 150.0 + d * 0.5);
        markt << line;
        std::snprintf(line, sizeof line, "%s 333333 %9.2f\n", date.c_str(), 20.0 + d % 13);
        markt << line;
      }
    }
    std::ofstream(dir_.path() + "/alpha.txt") << "28.05.1991   90.00\n"
                                                 "12.06.1991  300.00\n"
                                                 "09.07.1991  160.00\n";
    CloseTitleFile();
    // An older backup on drive A: (the folder "backup"): one price less.
    fs::create_directories(dir_.path() + "/backup");
    for (const char* name : {"TITEL.DAT", "ALPHA.KRS", "BETA.KRS"}) {
      std::string bytes = ReadAll(dir_.path() + "/" + name);
      if (std::string(name) == "BETA.KRS") bytes.resize(bytes.size() - kPriceRecordSize);
      std::ofstream(dir_.path() + "/backup/" + name, std::ios::binary) << bytes;
    }
    pristine_ = TakeImage(dir_.path());
  }
  void TearDown() override {
    ResetFileSteps();
    FreeTitleList();
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    CloseProfileFile(ImportProfiles(Data()));
    ClearSettings();
    headless::Stop();
  }

  // A title with 30 business days of prices from 03.06.1991 on (none when
  // base is 0), stored the way the entry stores them.
  void AddTitle(const char* name, const char* dos, const char* wpk, double base) {
    TitleRecord r = MakeNewTitleRecord(name, dos);
    r.WPK.Set(wpk);
    r.IndexKz.Set("N");
    ASSERT_EQ(AppendTitle(r), 0);
    ASSERT_EQ(LoadTitleList(), 0);
    PriceFile f;
    ASSERT_EQ(OpenPriceFile(dos, f, FileOpenMode::CreateEmpty), 0);
    if (base == 0) return;
    TitleNode* node = FindTitleByName(name);
    ASSERT_NE(node, nullptr);
    std::string d = "19910603";
    for (int k = 0; k < 25; ++k, d = NextBusinessDay(d))
      ASSERT_EQ(AppendDailyPrice(f, *node, Rec(d, base + k % 7), AppendVariant::Entry), 0);
  }

  // Loads what the operations work on, as the program has it after start.
  static void LoadDataSet() {
    (void)LoadConfig();
    Data().Config.TitlePath.Set(std::string(fs::current_path()) + "/");
    Data().Config.PricePath = Data().Config.TitlePath;
    (void)LoadTitleList();
    Data().CurrentTitle.Clear();
  }

  // Runs op in a child process, the fault set at `step` (none for 0).
  ChildResult RunChild(const std::function<void()>& op, FileFault fault, long step) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      headless::Start({.mouse = false});
      headless::SetTodayForTests(1991, 7, 8);
      LoadDataSet();
      SetFileFault(fault, step);
      // What the run showed on its way, a closed message included.
      std::string screen;
      try {
        screen = testing_support::ScreensOfRun(op);
      } catch (...) {
        _exit(3);
      }
      long steps = FileStepCount();
      ResetFileSteps();
      if (write(fds[1], &steps, sizeof steps) != sizeof steps) _exit(4);
      std::size_t n = screen.size();
      if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
      if (n > 0 && write(fds[1], screen.data(), n) != static_cast<ssize_t>(n)) _exit(4);
      _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    long steps = 0;
    std::size_t n = 0;
    if (read(fds[0], &steps, sizeof steps) == sizeof steps) r.Steps = steps;
    if (read(fds[0], &n, sizeof n) == sizeof n && n < (1u << 20)) {
      r.Screen.resize(n);
      std::size_t got = 0;
      while (got < n) {
        ssize_t k = read(fds[0], r.Screen.data() + got, n - got);
        if (k <= 0) break;
        got += static_cast<std::size_t>(k);
      }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
      r.Code = WEXITSTATUS(status);
      r.Stopped = r.Code == kFileStopExitCode;
    }
    return r;
  }

  // The folder as the next start finds it, after that start's recovery:
  // every file opens, the title list loads, every record file holds whole
  // records, every price file the old or the new records (or, where the
  // operation appends, the old ones and a first part of the new ones),
  // dates ascending and averages right, no scratch file left.
  void CheckFolder(const FolderImage& before, const FolderImage& after, bool appends, const std::string& where) {
    SCOPED_TRACE(where);
    LoadDataSet();
    RemoveDeadRunScratch();
    CheckTitleExtremes();
    FolderImage now = TakeImage(dir_.path());
    // A scratch copy on the backup medium trips nothing: the restore takes
    // only "*.KRS" and the next backup replaces it.
    for (const auto& [name, bytes] : now) {
      if (name.compare(0, 7, "backup/") == 0) continue;
      EXPECT_FALSE(IsScratch(name)) << "scratch left: " << name;
    }
    ASSERT_EQ(now.count("CONFIG.ZOV"), 1u);
    EXPECT_EQ(now["CONFIG.ZOV"].size(), 476u);
    EXPECT_EQ(now["TITEL.DAT"].size() % sizeof(TitleRecord), 0u);
    EXPECT_EQ(now["Config.BTX"].size() % kImportProfileSize, 0u);
    for (const auto& [name, bytes] : now) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".KRS") != 0) continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(bytes.size() % kPriceRecordSize, 0u);
      auto old = before.find(name);
      auto neu = after.find(name);
      std::string oldBytes = old == before.end() ? "" : old->second;
      std::string newBytes = neu == after.end() ? "" : neu->second;
      // Where prices are appended (or a run's own prices taken out again)
      // the old records stay as they were, whole records follow them.
      bool whole = bytes == oldBytes || bytes == newBytes;
      bool appended = appends && IsPrefix(oldBytes, bytes);
      EXPECT_TRUE(whole || appended) << "neither the old nor the new records";
      CheckPriceRecords(RecordsOf(bytes));
    }
    ASSERT_EQ(LoadTitleList(), 0);
    for (TitleNode* t = Data().Titles.Head; t; t = t->Next) {
      auto it = now.find(t->DosName.Str() + ".KRS");
      if (it == now.end()) continue;
      for (const PriceRecord& r : RecordsOf(it->second)) {
        if (r.Kurstyp != 'T') continue;
        EXPECT_GE(r.Kurs.ToDouble(), t->KursMin.ToDouble()) << t->DosName.Str() << " " << r.Datum.Str();
        EXPECT_LE(r.Kurs.ToDouble(), t->KursMax.ToDouble()) << t->DosName.Str() << " " << r.Datum.Str();
      }
    }
    FreeTitleList();
    CloseTitleFile();
  }

  // Dates ascending; each weekly and monthly record the average of the
  // daily prices since the previous record of its kind (the first of each
  // kind may also cover days a reorganisation took out).
  static void CheckPriceRecords(const std::vector<PriceRecord>& recs) {
    std::string last;
    for (std::size_t i = 0; i < recs.size(); ++i) {
      const PriceRecord& r = recs[i];
      ASSERT_TRUE(r.Kurstyp == 'T' || r.Kurstyp == 'W' || r.Kurstyp == 'M') << i;
      EXPECT_GE(r.Datum.Str(), last) << "record " << i;
      last = r.Datum.Str();
      if (r.Kurstyp == 'T') continue;
      // Summed oldest first, as the file layer sums.
      double sum = 0;
      int n = 0;
      std::size_t from = i;
      while (from > 0 && recs[from - 1].Kurstyp != r.Kurstyp) --from;
      if (from == 0) continue;
      for (std::size_t j = from; j < i; ++j)
        if (recs[j].Kurstyp == 'T') {
          sum = Float48Add(sum, recs[j].Kurs.ToDouble());
          ++n;
        }
      ASSERT_GT(n, 0) << "average without prices at " << i;
      EXPECT_NEAR(r.Kurs.ToDouble(), Float48Div(sum, n), 1e-6) << r.Kurstyp << " record " << i << " " << r.Datum.Str();
    }
  }

  struct Operation {
    const char* Name;
    bool Appends;  // records are added (or taken out) one by one
    std::function<void()> Run;
    // What the operation shows when a write fails: its dialog's message,
    // or for a bare write function the one shown here on its error result.
    std::vector<std::string> Told;
  };

  // Every stop point of op; the number tested.
  long StopAtEveryStep(const Operation& op) {
    PutImage(dir_.path(), pristine_);
    ChildResult full = RunChild(op.Run, FileFault::None, 0);
    EXPECT_EQ(full.Code, 0) << op.Name << " did not run to its end\n" << full.Screen;
    EXPECT_GT(full.Steps, 0) << op.Name << " wrote nothing\n" << full.Screen;
    FolderImage after = TakeImage(dir_.path());
    // (Taking a run's prices out again ends with the old files.)
    EXPECT_TRUE(after != pristine_ || op.Appends) << op.Name << " changed nothing";
    for (long k = 1; k <= full.Steps; ++k) {
      PutImage(dir_.path(), pristine_);
      ChildResult r = RunChild(op.Run, FileFault::Stop, k);
      EXPECT_TRUE(r.Stopped) << op.Name << " step " << k << " code " << r.Code;
      CheckFolder(pristine_, after, op.Appends, std::string(op.Name) + ", stopped before step " + std::to_string(k));
      if (HasFatalFailure()) return k;
    }
    return full.Steps;
  }

  // A full (or broken) disk from step k on, for every k: the run reports
  // it and the old data stay as they were.
  void FailAtEveryStep(const Operation& op, FileFault fault) {
    PutImage(dir_.path(), pristine_);
    ChildResult full = RunChild(op.Run, FileFault::None, 0);
    FolderImage after = TakeImage(dir_.path());
    for (long k = 1; k <= full.Steps; ++k) {
      PutImage(dir_.path(), pristine_);
      ChildResult r = RunChild(op.Run, fault, k);
      std::string where = std::string(op.Name) + ", failing from step " + std::to_string(k);
      EXPECT_EQ(r.Code, 0) << where;
      bool told = false;
      for (const std::string& m : op.Told) told |= r.Screen.find(m) != std::string::npos;
      // Only a scratch file that could not be removed again may go
      // unreported: the next start removes it.
      if (!told) {
        EXPECT_EQ(WithoutScratch(TakeImage(dir_.path())), WithoutScratch(after)) << where << ": no message";
      }
      CheckFolder(pristine_, after, op.Appends, where);
      if (HasFatalFailure()) return;
    }
  }

  std::vector<Operation> Operations() {
    return {
        {"saving the parameters", false,
         [] {
           Data().Config.ChartSpacing = 7;
           if (SaveConfig() != 0) ShowMessageLines("", "Fehler beim Speichern der Parameter");
         },
         {"Fehler beim Speichern der Parameter"}},
        {"creating a title", false,
         [] {
           headless::Keys("Delta");
           headless::Enter();
           for (std::string_view field : {"Chemie", "j", "Frankfurt", "50", "444444", "DEL"}) {
             headless::Keys(field);
             headless::Enter();
           }
           headless::Keys("j");  // Satz speichern ?
           headless::Keys("j");  // Titeleingabe beenden ?
           NewTitle();
         },
         {"Plattenfehler"}},
        {"changing a title", false,
         [] {
           headless::Keys("Beta");
           headless::Enter();
           headless::Keys("Zeta");
           for (int i = 0; i < 7; ++i) headless::Enter();
           headless::Keys("j");  // Änderungen speichern ?
           headless::Keys("j");  // Titeländerungen beenden ?
           ChangeTitle();
         },
         {"Plattenfehler"}},
        {"deleting a title", false,
         [] {
           headless::Keys("Beta");
           headless::Enter();
           headless::Keys("j");  // wirklich löschen ?
           headless::Enter();    // message
           headless::Keys("j");  // Titellöschungen beenden ?
           DeleteTitle();
         },
         {"Plattenfehler", "Fehler beim Löschen"}},
        {"appending a daily price", true,
         [] {
           PriceFile f;
           TitleNode* t = FindTitleByName("Alpha");
           int rc = OpenPriceFile("ALPHA", f).code();
           if (rc == 0) rc = AppendDailyPrice(f, *t, Rec("19910708", 180), AppendVariant::Entry).code();
           if (rc != 0) ShowMessageLines("", "Schreibfehler beim Zugriff auf die Datei");
         },
         {"Schreibfehler beim Zugriff auf die Datei"}},
        {"the import of many titles", true,
         [] {
           ImportRun run;
           BeginImportRun(run);
           run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29);
           run.Input.FileName = "kurse.txt";
           if (OpenTextLines(run.Input.FileName, run.Text) == 0) ImportManyTitles(run);
         },
         {"Diskette/Plattenfehler"}},
        {"deleting imported prices", true,
         [] {
           headless::Keys("NN");   // a key after lines 1 and 2: go on
           headless::Keys("JJJ");  // after line 3: abort and take the prices out
           headless::Enter();      // the "Reorganisation" advice
           ImportRun run;
           BeginImportRun(run);
           run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29);
           run.Input.FileName = "kurse.txt";
           if (OpenTextLines(run.Input.FileName, run.Text) == 0) ImportManyTitles(run);
         },
         {"Diskette/Plattenfehler"}},
        {"the import of a market's listing in blocks", true,
         [] {
           ImportRun run;
           BeginImportRun(run);
           run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 12, 19, 27);
           run.Input.FileName = "markt.txt";
           if (OpenTextLines(run.Input.FileName, run.Text) == 0) ImportManyTitles(run);
         },
         {"Diskette/Plattenfehler"}},
        {"taking out the prices of a listing cut short in blocks", true,
         [] {
           StoppingHost host(2 * kMarketDays - 10);
           ImportRun run;
           BeginImportRun(run);
           run.Input.Host = &host;
           run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 12, 19, 27);
           run.Input.FileName = "markt.txt";
           if (OpenTextLines(run.Input.FileName, run.Text) == 0) ImportManyTitles(run);
         },
         {"Diskette/Plattenfehler"}},
        {"the correction write-back", false,
         [] {
           PriceFile f;
           TitleNode* t = FindTitleByName("Alpha");
           CorrectionRows rows;
           int rc = OpenPriceFile("ALPHA", f).code();
           if (rc == 0) rc = FillCorrectionRows(f, rows).code();
           for (int r = 1; r <= rows.Count; ++r) rows.Row[static_cast<std::size_t>(r)].Kurs = F(200 + r);
           if (rc == 0) rc = WriteBackCorrection(f, rows).code();
           if (rc == 0) rc = RecomputeTitleExtremes(f, *t).code();
           if (rc != 0) ShowMessageLines("", "Schreibfehler beim Zugriff auf die Datei");
         },
         {"Schreibfehler beim Zugriff auf die Datei"}},
        {"the one-title import", false,
         [] {
           ImportRun run;
           BeginImportRun(run);
           run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 0, 11, 19);
           run.Input.Title = FindTitleByName("Alpha");
           run.Current.WpkText = "111111";
           if (OpenTextLines("alpha.txt", run.Text) == 0 && !ImportOneTitle(run))
             ShowMessageLines("", "Fehler beim Schreiben der Kursdatei");
         },
         {"Fehler beim Schreiben der Kursdatei", "Diskette/Plattenfehler"}},
        {"deleting an import profile", false,
         [] {
           int rc = OpenProfileFile(ImportProfiles(Data()));
           if (rc == 0) rc = RemoveProfileRecord(0, ImportProfiles(Data()));
           if (rc != 0) ShowMessageLines("", "Fehler beim Löschen des Profils");
           CloseProfileFile(ImportProfiles(Data()));
         },
         {"des Profils"}},  // the message above, its umlaut not in the code page
        {"the backup", false,
         [] {
           headless::Enter();  // the diskette message
           BackupFiles();
         },
         {"Plattenfehler", "Platte voll", "nicht kopiert"}},
        {"the restore", false,
         [] {
           headless::Enter();    // the diskette message
           headless::Keys("j");  // overwrite the title and price files ?
           RestoreFiles();
         },
         {"Plattenfehler", "Platte voll", "nicht kopiert"}},
        {"the reorganisation", false,
         [] {
           headless::Keys("#");
           headless::Enter();
           headless::Keys("10061991");
           headless::Enter();
           headless::Keys("31121991");
           headless::Enter();
           headless::Keys("j");  // drop the prices outside the window ?
           Reorganise();
         },
         {"Fehler beim Reorganisieren"}},
    };
  }

  testing_support::TempDataDir dir_;
  FolderImage pristine_;
};

TEST_F(WriteStepsTest, AStopAtAnyWriteStepLeavesAFolderTheNextStartCanUse) {
  long total = 0;
  for (const Operation& op : Operations()) {
    long n = StopAtEveryStep(op);
    ::testing::Test::RecordProperty(op.Name, static_cast<int>(n));
    total += n;
    if (HasFatalFailure()) return;
  }
  std::printf("[ stop points ] %ld\n", total);
}

TEST_F(WriteStepsTest, AFullDiskAtAnyWriteStepIsReportedAndKeepsTheOldData) {
  for (const Operation& op : Operations()) {
    FailAtEveryStep(op, FileFault::DiskFull);
    if (HasFatalFailure()) return;
  }
}

TEST_F(WriteStepsTest, ABrokenDiskAtAnyWriteStepIsReportedAndKeepsTheOldData) {
  for (const Operation& op : Operations()) {
    FailAtEveryStep(op, FileFault::IoError);
    if (HasFatalFailure()) return;
  }
}

// Links planted under every scratch name (and dangling ones that would
// create a file) point outside the data folder: no operation writes
// through them, and afterwards every data file is a file of its own.
TEST_F(WriteStepsTest, LinksPlantedUnderScratchNamesAreNeverWrittenThrough) {
  testing_support::TempFolder outsideFolder("zov-outside");
  const std::string outside = outsideFolder.path();
  const std::vector<std::string> scratchNames = {
      "TempZov.~~~",      "Titel.neu",          "ALPHA.Neu",          "BETA.Neu",
      "GAMMA.Neu",        "CONFIG.ZOV.tmp~",    "TITEL.DAT.tmp~",     "ALPHA.KRS.tmp~",
      "BETA.KRS.tmp~",    "GAMMA.KRS.tmp~",     "backup/TITEL.DAT.tmp~", "backup/ALPHA.KRS.tmp~",
      "backup/BETA.KRS.tmp~", "backup/GAMMA.KRS.tmp~"};
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    PutImage(dir_.path(), pristine_);
    for (const auto& e : fs::directory_iterator(outside)) fs::remove(e.path());
    int n = 0;
    for (const std::string& name : scratchNames) {
      std::string target = outside + "/victim" + std::to_string(n++);
      // Every second one points at a file that exists, the others at none.
      if (n % 2 == 0) std::ofstream(target) << "not to be touched";
      fs::create_symlink(target, dir_.path() + "/" + name);
    }
    FolderImage outsideBefore = TakeImage(outside);
    ChildResult r = RunChild(op.Run, FileFault::None, 0);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(TakeImage(outside), outsideBefore) << "a file outside the data folder changed or appeared";
    for (const char* name : {"CONFIG.ZOV", "TITEL.DAT", "Config.BTX", "ALPHA.KRS", "BETA.KRS", "backup/TITEL.DAT",
                             "backup/ALPHA.KRS", "backup/BETA.KRS"}) {
      fs::path p = fs::path(dir_.path()) / name;
      if (!fs::exists(fs::symlink_status(p))) continue;
      EXPECT_FALSE(fs::is_symlink(p)) << name << " became a link";
    }
  }
}

// A record write that fails half-way (a full disk) leaves the record file
// as it was, for each kind of record file.
TEST_F(WriteStepsTest, AFailedRecordWriteIsCutBackToTheOldLength) {
  LoadDataSet();
  const std::string before = ReadAll("TITEL.DAT");
  SetFileFault(FileFault::DiskFull, 1);
  EXPECT_EQ(AppendTitle(MakeNewTitleRecord("Delta", "DELTA")), 101);
  ResetFileSteps();
  EXPECT_EQ(ReadAll("TITEL.DAT"), before);

  PriceFile f;
  ASSERT_EQ(OpenPriceFile("ALPHA", f), 0);
  const std::string prices = ReadAll("ALPHA.KRS");
  SetFileFault(FileFault::DiskFull, 1);
  EXPECT_EQ(AppendPrice(f, Rec("19910708", 1)), 101);
  ResetFileSteps();
  EXPECT_EQ(ReadAll("ALPHA.KRS"), prices);
  // The daily price with its averages: nothing of it stays.
  SetFileFault(FileFault::DiskFull, 2);
  EXPECT_EQ(AppendDailyPrice(f, *FindTitleByName("Alpha"), Rec("19910708", 1), AppendVariant::Entry), 101);
  ResetFileSteps();
  EXPECT_EQ(ReadAll("ALPHA.KRS").size(), prices.size() + kPriceRecordSize) << "the weekly average only";

  ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
  const std::string profiles = ReadAll("Config.BTX");
  SetFileFault(FileFault::DiskFull, 1);
  EXPECT_EQ(AppendProfile(MakeNewProfile(), ImportProfiles(Data())), 101);
  ResetFileSteps();
  EXPECT_EQ(ReadAll("Config.BTX"), profiles);
  CloseProfileFile(ImportProfiles(Data()));
}

}  // namespace
}  // namespace zov
