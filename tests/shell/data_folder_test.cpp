// A data folder that stays its user's: it works wherever it is copied or
// moved, titles are made from the command line, and its settings file can
// neither run a command nor write outside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "maintenance/backup.h"
#include "maintenance/titles.h"
#include "platform/files/drives.h"
#include "platform/backends/scripted/headless.h"
#include "platform/files/settings.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::ScreenWhenWaiting;

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // The keys are paths relative to the folder, so two snapshots compare equal wherever the folder
  // sits; directories leave no entry of their own.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadAll(e.path());
  return files;
}

// Each test gets a fresh temporary root, and XDG_CONFIG_HOME points at root/config, so the user's
// zov.ini and any remembered answers are read from and written to the test's own folder.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's own settings in a folder of the test.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Both the value and whether the variable was set are kept, because an unset variable and an
    // empty one differ; TearDown restores whichever it was.
    oldXdg_ = old ? old : "";
    hadXdg_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", (root_.path() + "/config").c_str(), 1);
  }
  void TearDown() override {
    if (hadXdg_) setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    // The title list, the title file and the headless screen are released even after a failed
    // assertion, so the next test starts without them.
    FreeTitleList();
    CloseTitleFile();
    headless::Stop();
  }
  // `zov ARGS --data DIR`; the working directory comes back afterwards.
  int Run(std::vector<std::string> args, const std::string& dir) {
    // --data always comes last, after the command's own arguments.
    args.push_back("--data");
    args.push_back(dir);
    // Both streams are emptied first, so each call's output is checked on its own.
    out_.str("");
    err_.str("");
    const fs::path here = fs::current_path();
    const int rc = RunCommandLine(args, out_, err_);
    // A command from these tests must finish with an exit code of its own; kRunScreen would mean
    // the run ended by handing over to the screen.
    EXPECT_NE(rc, kRunScreen);
    fs::current_path(here);
    // The title list and file are freed after each command, so the next Run or StoreTitle loads
    // them afresh from its folder.
    FreeTitleList();
    CloseTitleFile();
    return rc;
  }
  // The CSV lies in the root, outside the data folder, so only the import changes the folder.
  // Field 1 is a date like 2024-06-03, field 2 a price like 18000; the tests expect each imported
  // line to add 16 bytes to DAX0.KRS.
  int Import(const std::string& dir, const std::string& csv) {
    WriteText(root_.path() + "/in.csv", csv);
    return Run({"import", "--csv", root_.path() + "/in.csv", "--title", "DAX", "--date-field", "1", "--price-field",
                "2", "--separator", ",", "--date-format", "JJJJ-MM-TT", "--decimal", "."},
               dir);
  }
  // The program's start in a folder, on the headless screen, up to the
  // screen it then waits on.
  std::string StartScreen(const std::string& dir) {
    const fs::path here = fs::current_path();
    // StartUp gets an empty argument, so the folder is entered as the working directory first.
    fs::current_path(dir);
    headless::Start({.mouse = false});
    EXPECT_EQ(StartUp(""), 0);
    DrawDesktop();
    // The text of the screen on which MenuLoop waits for input is what the tests search.
    std::string screen = ScreenWhenWaiting(MenuLoop);
    FreeTitleList();
    CloseTitleFile();
    headless::Stop();
    fs::current_path(here);
    return screen;
  }
  // A title stored as the dialog stores it, past the command's rules.
  void StoreTitle(const std::string& dir, const char* name, const char* dosName, const char* wpk) {
    // LoadConfig and LoadTitleList take no folder, so the folder is entered first; it ends in the
    // root, not in the directory it was called from.
    fs::current_path(dir);
    ASSERT_EQ(LoadConfig(), 0);
    ASSERT_EQ(LoadTitleList(), 0);
    TitleRecord rec = MakeNewTitleRecord(name, dosName);
    // StoreTitle makes what the command refuses: a second title of an existing name, or a name
    // made of control characters.
    rec.WPK.Set(wpk);
    TitleNode* node = nullptr;
    EXPECT_EQ(StoreNewTitle(rec, node), NewTitleFault::None);
    FreeTitleList();
    CloseTitleFile();
    fs::current_path(root_.path());
  }
  static void WriteText(const std::string& path, const std::string& text) {
    testing_support::WriteBytes(path, text.data(), text.size());
  }
  std::string Path(const std::string& name) const { return root_.path() + "/" + name; }

  testing_support::TempDataDir root_;
  std::ostringstream out_, err_;
  std::string oldXdg_;
  bool hadXdg_ = false;
};

// ---- a folder that works wherever it is

TEST_F(DataFolderTest, ACopiedFolderWritesIntoItselfAndAMovedOneStillWorks) {
  fs::create_directory(Path("d"));
  // The first start on the screen sets the empty folder up before any command runs.
  StartScreen(Path("d"));  // the first start sets the folder up
  ASSERT_EQ(Run({"title", "add", "DAX", "--wpk", "846900", "--index", "J"}, Path("d")), kExitDone) << err_.str();
  ASSERT_EQ(Import(Path("d"), "2024-06-03,18000\n"), kExitDone) << err_.str();
  const auto original = Snapshot(Path("d"));

  // Copying the folder after one price shows whether the copy still writes into its source.
  fs::copy(Path("d"), Path("kopie"), fs::copy_options::recursive);
  EXPECT_EQ(Import(Path("kopie"), "2024-06-04,18100\n"), kExitDone) << err_.str();
  EXPECT_EQ(err_.str(), "");
  // The source is unchanged byte for byte, so the import into the copy wrote only there.
  EXPECT_EQ(Snapshot(Path("d")), original);
  // Two prices: 18000 carried over in the copy, and 18100 imported into it.
  EXPECT_EQ(fs::file_size(Path("kopie/DAX0.KRS")), 2 * 16u);

  fs::rename(Path("d"), Path("verschoben"));
  EXPECT_EQ(Import(Path("verschoben"), "2024-06-05,18200\n"), kExitDone) << err_.str();
  // Here too two prices: 18000 and 18200; 18100 went only into the copy.
  EXPECT_EQ(fs::file_size(Path("verschoben/DAX0.KRS")), 2 * 16u);
  EXPECT_EQ(Run({"titles"}, Path("verschoben")), kExitDone) << err_.str();
  // KursMin 18000.00 and KursMax 18200.00 show that both prices are read from the moved folder.
  EXPECT_NE(out_.str().find("DAX,DAX0,,J,,,846900,,18000.00,18200.00"), std::string::npos) << out_.str();
}

// A folder set up before paths were kept relative names its old place.
TEST_F(DataFolderTest, AFolderWhoseOldPlaceIsGoneUsesItselfAndSaysSo) {
  fs::create_directory(Path("alt"));
  ASSERT_EQ(Run({"title", "add", "DAX", "--wpk", "846900"}, Path("alt")), kExitDone) << err_.str();
  fs::current_path(Path("alt"));
  ASSERT_EQ(LoadConfig(), 0);
  // Absolute paths written into CONFIG.ZOV stand for a folder set up before paths were kept
  // relative; the rename below makes them point nowhere.
  Data().Config.TitlePath.Set(Path("alt") + "/");
  Data().Config.PricePath.Set(Path("alt") + "/");
  ASSERT_EQ(SaveConfig(), 0);
  fs::current_path(root_.path());
  fs::rename(Path("alt"), Path("neu"));

  EXPECT_EQ(Import(Path("neu"), "2024-06-03,18000\n"), kExitDone) << err_.str();
  EXPECT_NE(err_.str().find("CONFIG.ZOV nennt " + Path("alt") + "/ als Ordner der Titeldatei, den es nicht gibt"),
            std::string::npos)
      << err_.str();
  // 16 bytes, one price, written into neu although the config names alt.
  EXPECT_EQ(fs::file_size(Path("neu/DAX0.KRS")), 16u);

  // The screen says it once and corrects the record.
  std::string screen = StartScreen(Path("neu"));
  EXPECT_NE(screen.find("Datenordner verschoben"), std::string::npos) << screen;
  screen = StartScreen(Path("neu"));
  // The second start no longer says so, because the first start corrected CONFIG.ZOV.
  EXPECT_EQ(screen.find("Datenordner verschoben"), std::string::npos) << screen;
  EXPECT_EQ(Run({"titles"}, Path("neu")), kExitDone);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(DataFolderTest, PricesKeptElsewhereAreNamedByEveryCommand) {
  fs::create_directory(Path("d"));
  fs::create_directory(Path("platte"));
  ASSERT_EQ(Run({"title", "add", "DAX", "--wpk", "846900"}, Path("d")), kExitDone) << err_.str();
  fs::current_path(Path("d"));
  ASSERT_EQ(LoadConfig(), 0);
  // Only the price path leads out of the folder; titles stay in d.
  Data().Config.PricePath.Set(Path("platte") + "/");
  ASSERT_EQ(SaveConfig(), 0);
  fs::current_path(root_.path());
  // The empty price file made by "title add" (size 0 in d) is copied to platte.
  fs::copy_file(Path("d/DAX0.KRS"), Path("platte/DAX0.KRS"));
  EXPECT_EQ(Import(Path("d"), "2024-06-03,18000\n"), kExitDone) << err_.str();
  EXPECT_EQ(fs::file_size(Path("platte/DAX0.KRS")), 16u);
  // The price went to platte; the file in d stays empty.
  EXPECT_EQ(fs::file_size(Path("d/DAX0.KRS")), 0u);
  EXPECT_NE(err_.str().find("zov: Kursdateien außerhalb des Datenordners in " + Path("platte") + "/\n"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(Run({"titles"}, Path("d")), kExitDone);
  // Even a command that only lists titles names the outside price folder.
  EXPECT_NE(err_.str().find("außerhalb des Datenordners"), std::string::npos) << err_.str();
}

// ---- titles from the command line

TEST_F(DataFolderTest, TitlesAreMadeChangedAndDeletedByTheDialogsRules) {
  // The folder itself does not exist yet; "title add" makes it.
  const std::string d = Path("neu/ordner");  // not there yet: its parent is made by the user
  fs::create_directory(Path("neu"));
  EXPECT_EQ(Run({"title", "add", "BASF", "--wpk", "515100", "--sector", "Chemie", "--exchange", "Frankfurt",
                 "--nominal", "5", "--reuters", "BASF"},
                d),
            kExitDone)
      << err_.str();
  EXPECT_EQ(out_.str(), "Titel BASF angelegt, Kursdatei BASF0.KRS\n");
  // One "title add" in an empty folder writes all four files.
  for (const char* f : {"CONFIG.ZOV", "Config.BTX", "TITEL.DAT", "BASF0.KRS"}) EXPECT_TRUE(fs::exists(d + "/" + f)) << f;

  const struct {
    std::vector<std::string> args;
    int rc;
    const char* err;
  } refused[] = {
      {{"title", "add", "basf", "--wpk", "515101"}, kExitError, "ist bereits vorhanden"},
      {{"title", "add", "Bayer", "--wpk", "5752000"}, kExitError, "WPK hat höchstens 6 Zeichen"},
      {{"title", "add", "Bayer", "--wpk", "575200", "--index", "X"}, kExitError, "--index J"},
      {{"title", "add", "Bayer"}, kExitError, "--wpk"},
      {{"title", "add", "Ein Name, der länger ist als 25", "--wpk", "1"}, kExitError, "höchstens 25 Zeichen"},
      {{"title", "delete", "BASF"}, kExitError, "--yes"},
      {{"title", "change", "Linde", "--wpk", "1"}, kExitError, "Titel Linde nicht gefunden"},
  };
  for (const auto& c : refused) {
    // c.args[2] is the title name in each row, so a failure says which row broke.
    EXPECT_EQ(Run(c.args, d), c.rc) << c.args[2];
    EXPECT_NE(err_.str().find(c.err), std::string::npos) << err_.str();
  }

  // The dialog allows a second "BASF"; a command naming it refuses to pick.
  StoreTitle(d, "BASF", "BASF1", "BASF11");
  for (std::vector<std::string> args : {std::vector<std::string>{"report", "BASF"},
                                        std::vector<std::string>{"title", "delete", "basf", "--yes"},
                                        std::vector<std::string>{"export", "BASF"}}) {
    EXPECT_EQ(Run(args, d), kExitError) << args[0];
    EXPECT_EQ(err_.str(),
              "zov: " + args[args.size() - (args[0] == "title" ? 2 : 1)] +
                  " passt auf 2 Titel; einen davon mit WPK oder Kursdatei angeben:\n"
                  "  BASF  WPK BASF11  Kursdatei BASF1.KRS\n"
                  "  BASF  WPK 515100  Kursdatei BASF0.KRS\n")
        << args[0];
  }

  // The title is picked by its WPK BASF11. Lowercase "j" is accepted and listed below as J.
  EXPECT_EQ(Run({"title", "change", "BASF11", "--name", "BASF Vz", "--index", "j", "--wpk", "515103"}, d), kExitDone)
      << err_.str();
  // A rename to "basf" collides with BASF, case aside.
  EXPECT_EQ(Run({"title", "change", "BASF Vz", "--name", "basf"}, d), kExitError);
  EXPECT_NE(err_.str().find("ist bereits vorhanden"), std::string::npos) << err_.str();
  EXPECT_EQ(Run({"titles"}, d), kExitDone);
  // Titles without prices leave KursMin and KursMax empty in CSV and null in JSON.
  EXPECT_EQ(out_.str(),
            "Aktienname,DosName,Branche,IndexKz,Boersenplatz,Nennwert,WPK,ReutersKz,KursMin,KursMax\n"
            "BASF,BASF0,Chemie,N,Frankfurt,5,515100,BASF,,\n"
            "BASF Vz,BASF1,,J,,,515103,,,\n");
  EXPECT_EQ(Run({"titles", "--format", "json"}, d), kExitDone);
  EXPECT_NE(out_.str().find("\"KursMin\": null, \"KursMax\": null}"), std::string::npos) << out_.str();

  // A title can also be named by its DosName; deleting it removes its price file as well.
  EXPECT_EQ(Run({"title", "delete", "BASF0", "--yes"}, d), kExitDone) << err_.str();
  EXPECT_EQ(out_.str(), "Titel BASF gelöscht\n");
  EXPECT_FALSE(fs::exists(d + "/BASF0.KRS"));
  EXPECT_EQ(Run({"titles"}, d), kExitDone);
  EXPECT_EQ(out_.str().find("BASF,"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("BASF Vz,"), std::string::npos) << out_.str();
}

// ---- a folder's settings are data

TEST_F(DataFolderTest, AFoldersSettingsFileCannotRunCommandsOrReachOutside) {
  fs::create_directory(Path("d"));
  fs::create_directories(Path("config/zov"));
  const std::string gotcha = Path("gotcha"), outside = Path("draussen");
  fs::create_directory(outside);
  // The user's own zov.ini, under XDG_CONFIG_HOME.
  WriteText(Path("config/zov/zov.ini"), "PAPIER=Letter\nGRAPHICS=kitty\n");
  // The folder's zov.ini holds a printer command, a drive outside, an absolute file path inside
  // the folder, a PDF path leading out with "..", and a PDF path inside.
  WriteText(Path("d/zov.ini"), "LPT1=command:touch " + gotcha +
                                   "\n"
                                   "A:=" + outside + "\nGRAPHICS=text\nLPT2=file:" + Path("d/liste.prn") +
                                   "\nLPT3=pdf:../raus\nLPT4=pdf:drucke\n");
  ASSERT_EQ(Run({"title", "add", "DAX", "--wpk", "846900"}, Path("d")), kExitDone) << err_.str();
  EXPECT_NE(err_.str().find("zov: zov.ini des Datenordners: LPT1=command:touch " + gotcha +
                            " wird nicht benutzt (nur nach Zustimmung am Bildschirm)\n"),
            std::string::npos)
      << err_.str();
  fs::current_path(Path("d"));
  ResetDrives(Path("d"));  // as the program's start does
  // Held are LPT1, A:, LPT2 (although its absolute path lies inside d) and LPT3; LPT4 is applied.
  std::vector<HeldSetting> held = ApplyProgramSettings({});
  std::vector<std::string> lines;
  for (const HeldSetting& s : held) lines.push_back(s.Line());
  EXPECT_EQ(lines, (std::vector<std::string>{"LPT1=command:touch " + gotcha, "A:=" + outside,
                                             "LPT2=file:" + Path("d/liste.prn"), "LPT3=pdf:../raus"}));
  EXPECT_EQ(SettingValue("LPT1"), "");
  EXPECT_TRUE(DriveIsDefault('A'));
  EXPECT_EQ(SettingValue("PAPIER"), "Letter");   // the user's
  EXPECT_EQ(SettingValue("GRAPHICS"), "text");   // the folder's copy wins
  EXPECT_EQ(SettingValue("LPT4"), "pdf:drucke");  // inside the folder

  // The screen asks about each line once, "Nein" preset; the title list
  // printed then goes to the PDF in the folder and runs nothing.
  headless::Start({.mouse = false});
  ASSERT_EQ(StartUp(""), 0);
  DrawDesktop();
  // Keys are queued before the questions. They are asked in held order, so the three Enters refuse
  // LPT1, A: and LPT2, and "j" accepts LPT3.
  for (int i = 0; i < 3; ++i) headless::Enter();  // Nein, Nein, Nein
  headless::Keys("j");                             // pdf:../raus: Ja
  AskAboutFolderSettings(held);
  EXPECT_EQ(SettingValue("LPT1"), "");
  EXPECT_TRUE(DriveIsDefault('A'));
  EXPECT_EQ(SettingValue("LPT3"), "pdf:../raus");
  headless::Keys("d");
  headless::Enter();
  std::string screen = ScreenWhenWaiting(PrintTitles);
  EXPECT_NE(screen.find(" 1 Titelsätze gedruckt"), std::string::npos) << screen;
  // The backup goes to the folder's own A:, not to the one zov.ini named.
  headless::Enter();  // the diskette message
  screen = ScreenWhenWaiting(BackupFiles);
  // The two files go to backup in d; A: was not mapped to the outside folder.
  EXPECT_NE(screen.find("2 Dateien gesichert"), std::string::npos) << screen;
  EXPECT_TRUE(fs::exists(Path("d/backup/TITEL.DAT")));
  EXPECT_FALSE(fs::exists(gotcha));
  EXPECT_TRUE(fs::is_empty(outside));
  FreeTitleList();
  CloseTitleFile();
  headless::Stop();

  // Remembered outside the folder: not asked again, still not used.
  EXPECT_FALSE(ReadAll(Path("config/zov/datenordner.txt")).empty());
  held = ApplyProgramSettings({});
  // Three held: LPT1, A: and LPT2, all refused; LPT3, accepted, is applied.
  ASSERT_EQ(held.size(), 3u);
  for (const HeldSetting& s : held) EXPECT_EQ(s.Answer, 0) << s.Line();
  EXPECT_EQ(SettingValue("LPT3"), "pdf:../raus");
  // The command line decides over every file.
  ProgramOptions options;
  options.printer = "command:true";
  options.driveMaps = {"A=" + outside};
  // The command line sets LPT1 and A:, so of the refused lines only LPT2 is still held.
  held = ApplyProgramSettings(options);
  EXPECT_EQ(held.size(), 1u);
  EXPECT_EQ(SettingValue("LPT1"), "command:true");
  EXPECT_FALSE(DriveIsDefault('A'));
  fs::current_path(root_.path());

  // A command names each line it leaves out, and the answer.
  ASSERT_EQ(Run({"titles"}, Path("d")), kExitDone) << err_.str();
  EXPECT_NE(err_.str().find("zov: zov.ini des Datenordners: LPT1=command:touch " + gotcha +
                            " wird nicht benutzt (am Bildschirm abgelehnt)\n"),
            std::string::npos)
      << err_.str();
  EXPECT_FALSE(fs::exists(gotcha));
}

TEST_F(DataFolderTest, ControlCharactersOfTheDataNeverReachTheTerminal) {
  fs::create_directory(Path("d"));
  ASSERT_EQ(Run({"title", "add", "Harmlos", "--wpk", "1"}, Path("d")), kExitDone);
  // The name holds ESC and BEL bytes; the title is found below by its WPK "2".
  StoreTitle(Path("d"), "\x1b]0;x\x07\x1b[31m", "BOESE0", "2");
  for (std::vector<std::string> args : {std::vector<std::string>{"titles"}, std::vector<std::string>{"report", "2"},
                                        std::vector<std::string>{"title", "delete", "2", "--yes"}}) {
    // The exit code is not checked; only what reaches the two streams is.
    Run(args, Path("d"));
    for (const std::string& text : {out_.str(), err_.str()})
      for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << args[0] << ": " << text;
  }
}

}  // namespace
}  // namespace zov
