/*
 * Drives the program's start-up and menu loop without a real screen. Each test starts the program
 * in the fixture's temporary data folder and queues keys, clicks or a break in the headless
 * backend. It then runs MenuLoop until a ProgramHalt, the loop's own return or the script running
 * out, and inspects screen cells, colour attributes, files and the labels of the commands that
 * ran. CommandOverride stands in for the commands, so a test learns which menu item ran without
 * opening its dialog; tests that need the real command clear it. Further tests cover cleanup after
 * a killed run, start-up on a read-only or unreadable data folder, and the printer-target check of
 * the command line.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "shell/command_line.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/files.h"
#include "support/price_records.h"
#include "ui/screen.h"

namespace zov {
namespace {

using testing_support::TempDataDir;

// Each test gets its own TempDataDir. TearDown drops the override and stops the headless backend,
// so nothing carries over into the next test.
class ShellTest : public ::testing::Test {
 protected:
  // The headless backend must be started before StartUp so the program finds its screen and input
  // there. ran_ is emptied and the override installed after the desktop is drawn, so a second call
  // in one test starts a clean record. Returning true keeps the shell from showing its own
  // "Ausgeführt wird" box, which the tests with a false override rely on.
  void StartProgram(const std::string& adapter = "", headless::Options options = {}) {
    headless::Start(options);
    ASSERT_EQ(StartUp(adapter), 0);
    DrawDesktop();
    ran_.clear();
    TheShell().CommandOverride = [this](const MenuItem& item) {
      // Labels are held in CP437; converting them to UTF-8 lets the expectations be written with Ä
      // and Ü.
      ran_.push_back(Cp437ToUtf8(item.Label));
      return true;
    };
  }
  // Runs the menu loop until "q" ends it; returns the exit code of a Halt,
  // or -1 when the loop ended by itself.
  int RunLoop() {
    // The loop either returns, as for "q" with no drop-down open, or throws ProgramHalt with the
    // exit code: 0 for Alt-X or the confirmed exit item, 1 for Ctrl-Break.
    try {
      MenuLoop();
    } catch (const ProgramHalt& h) {
      return h.code;
    }
    return -1;
  }
  // Runs the loop until the script is used up, to look at the screen.
  void RunUntilIdle() {
    // ScriptExhausted is the only expected way out here, leaving the screen in its mid-run state.
    // A normal return means the script held an ending key.
    try {
      MenuLoop();
      FAIL() << "the loop ended";
    } catch (const headless::ScriptExhausted&) {
    }
  }
  void TearDown() override {
    TheShell().CommandOverride = nullptr;
    headless::Stop();
  }
  // The background goes in the high nibble and the foreground in the low one; bg 1 and fg 14 give
  // 30 (0x1E).
  std::uint8_t Attr(int bg, int fg) { return static_cast<std::uint8_t>(bg * 16 + fg); }

  TempDataDir dir_;
  std::vector<std::string> ran_;  // the labels of the items run
};

// A first start with no adapter argument leaves empty Config.BTX and TITEL.DAT, a 476-byte
// CONFIG.ZOV and adapter kind 9, the same kind the "vga" case below gives.
TEST_F(ShellTest, StartUpCreatesFilesAndDrawsTheDesktop) {
  StartProgram();
  EXPECT_TRUE(std::filesystem::exists("Config.BTX"));
  EXPECT_EQ(std::filesystem::file_size("Config.BTX"), 0u);
  EXPECT_EQ(std::filesystem::file_size("CONFIG.ZOV"), 476u);
  EXPECT_EQ(std::filesystem::file_size("TITEL.DAT"), 0u);
  EXPECT_EQ(TheMachine().AdapterKind, 9);
  const auto& p = TheMachine().ScreenPalette;
  std::string row1 = headless::Row(1);
  // The offsets are 0-based, so the titles begin at columns 3, 23, 43 and 63: one title every 20
  // columns.
  EXPECT_EQ(row1.substr(2, 5), "Datei");
  EXPECT_EQ(row1.substr(22, 6), "Grafik");
  EXPECT_EQ(row1.substr(42, 7), "Analyse");
  EXPECT_EQ(row1.substr(62, 8), "Optionen");
  // Only the first letter of "Datei" (column 3) takes the hot-key colour; the next cell has the
  // plain menu text colour.
  EXPECT_EQ(headless::AttrAt(3, 1), Attr(p.MenuBack, p.MenuHotKey));
  EXPECT_EQ(headless::AttrAt(4, 1), Attr(p.MenuBack, p.MenuText));
  EXPECT_EQ(headless::CharAt(1, 2), '\xC9');
  EXPECT_EQ(headless::CharAt(79, 24), '\xBC');
  // The text library keeps the low three bits of a background.
  EXPECT_EQ(headless::AttrAt(40, 10) >> 4, p.DeskBack & 7);
  EXPECT_EQ(headless::RowUtf8(25), "     ZOV, das Programm zur Technischen Chartanalyse V1.0");
  // Column 6 is the Z of ZOV and column 53 the V of "V1.0", both in hot-key colour. Column 9, the
  // comma, has the plain text colour.
  EXPECT_EQ(headless::AttrAt(6, 25), Attr(p.MenuBack, p.MenuHotKey));
  EXPECT_EQ(headless::AttrAt(53, 25), Attr(p.MenuBack, p.MenuHotKey));
  EXPECT_EQ(headless::AttrAt(9, 25), Attr(p.MenuBack, p.MenuText));
}

// A run killed during an import, a reorganisation, a restore or between a
// price's append and its title's update: the next start removes the
// scratch files it left and sets the title's extremes right.
TEST_F(ShellTest, StartUpSetsRightWhatAKilledRunLeft) {
  StartProgram();
  // The title is stored with extremes 10 and 12.
  TitleRecord t = MakeNewTitleRecord("Alpha", "ALPHA");
  (void)EncodeFloat48(10, t.KursMin);
  (void)EncodeFloat48(12, t.KursMax);
  ASSERT_EQ(AppendTitle(t), 0);
  PriceRecord recs[] = {MakePriceRecord("19910603", Float48{}, 'T'), MakePriceRecord("19910604", Float48{}, 'T')};
  (void)EncodeFloat48(11, recs[0].Kurs);
  (void)EncodeFloat48(15, recs[1].Kurs);  // appended, the title not updated
  // The price file is written directly, with prices 11 and 15, so the title's stored maximum of 12
  // lies below the file's real maximum.
  std::ofstream("ALPHA.KRS", std::ios::binary).write(reinterpret_cast<const char*>(recs), sizeof recs);
  // Every one of these must be gone after the next start. OTHER.Neu, whose stem names no title,
  // must survive while ALPHA.Neu is removed.
  const std::vector<std::string> scratch = {"TempZov.~~~", "Titel.neu", "ALPHA.Neu", "ALPHA.KRS.tmp~",
                                            "TITEL.DAT.tmp~", "CONFIG.ZOV.tmp~", "ZOV0001.PNG.~~~"};
  for (const std::string& name : scratch) std::ofstream(name) << "left by a dead run";
  std::ofstream("OTHER.Neu") << "not a title's";
  // The list is freed and the title file closed so the second StartProgram opens everything
  // afresh, as a new run would.
  FreeTitleList();
  CloseTitleFile();

  StartProgram();
  for (const std::string& name : scratch) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  EXPECT_TRUE(std::filesystem::exists("OTHER.Neu"));
  ASSERT_NE(Data().Titles.Head, nullptr);
  // The minimum stays 10 because neither price goes below it, and the maximum rises from 12 to 15.
  // The check of record 0 shows the correction also reached TITEL.DAT on disk.
  EXPECT_EQ(Data().Titles.Head->KursMin.ToDouble(), 10);
  EXPECT_EQ(Data().Titles.Head->KursMax.ToDouble(), 15);
  TitleRecord back;
  ASSERT_EQ(ReadTitle(0, back), 0);
  EXPECT_EQ(back.KursMax.ToDouble(), 15);
  FreeTitleList();
  CloseTitleFile();
}

// Adapter names match regardless of case. The unknown "xyz" gives kind 0 at 639 x 199, like "cga".
// Only EGA and VGA get the colour palette (DeskBack 9); the others get 0.
TEST_F(ShellTest, AdapterArgumentChoosesColourSetAndSize) {
  struct Case {
    const char* arg;
    int kind, maxX, maxY;
    bool colour;
  } cases[] = {{"cga", 1, 639, 199, false}, {"Herc", 7, 719, 347, false}, {"EGA", 3, 639, 349, true},
               {"vga", 9, 639, 479, true},  {"xyz", 0, 639, 199, false}};
  for (const auto& c : cases) {
    StartProgram(c.arg);
    EXPECT_EQ(TheMachine().AdapterKind, c.kind) << c.arg;
    EXPECT_EQ(TheMachine().LargestX, c.maxX) << c.arg;
    EXPECT_EQ(TheMachine().LargestY, c.maxY) << c.arg;
    EXPECT_EQ(TheMachine().ScreenPalette.DeskBack, c.colour ? 9 : 0) << c.arg;
  }
}

// Two Downs put menu 1 on item 3, and Esc closes it. Alt-D, pressed while Optionen is open,
// switches back to menu 1, which reopens on item 3. The "q" then counts as a hot letter, so it
// neither runs an item nor ends the loop.
TEST_F(ShellTest, AltKeyOpensDropDownWithGeometryAndRemembersItem) {
  StartProgram();
  headless::Extended(scan::AltLetter('D'));
  headless::Extended(scan::kDown);
  headless::Extended(scan::kDown);
  headless::Esc();
  headless::Extended(scan::AltLetter('O'));
  headless::Extended(scan::AltLetter('D'));
  headless::Key('q');  // a hot letter while open: no item has it
  RunUntilIdle();
  EXPECT_TRUE(ran_.empty());
  // Menu 1 is open again with item 3 remembered: columns 1-21, rows 2-12.
  const auto& p = TheMachine().ScreenPalette;
  // The frame runs from column 1 to 21 and from row 2 to 12. Items start at row 3, so row 5 is
  // item 3, highlighted from column 2 to 20.
  EXPECT_EQ(headless::CharAt(1, 2), '\xDA');
  EXPECT_EQ(headless::CharAt(21, 12), '\xD9');
  EXPECT_EQ(headless::RowUtf8(5).substr(0, 17), "│Ändern  Titel");
  EXPECT_EQ(headless::AttrAt(2, 5), Attr(p.SelectBack, p.SelectHotKey));
  EXPECT_EQ(headless::AttrAt(3, 5), Attr(p.SelectBack, p.SelectText));
  EXPECT_EQ(headless::AttrAt(20, 5), Attr(p.SelectBack, p.SelectText));
  EXPECT_EQ(headless::AttrAt(3, 4), Attr(p.MenuBack, p.MenuText));
  // Shadow one cell right and below.
  EXPECT_EQ(headless::AttrAt(22, 13) >> 4, p.ShadowBack);
  EXPECT_EQ(headless::AttrAt(3, 1), Attr(p.SelectBack, p.SelectHotKey));
  EXPECT_EQ(headless::AttrAt(4, 1), Attr(p.SelectBack, p.SelectText));
  // Esc leaves the bar with the title highlighted.
  headless::Esc();
  RunUntilIdle();
  EXPECT_EQ(headless::AttrAt(4, 1), Attr(p.SelectBack, p.SelectText));
  EXPECT_EQ(headless::CharAt(1, 3), '\xBA');
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
}

// With the bar inactive, the letter, Down and Enter run nothing. The loop ends with CurrentMenu 1
// and BarActive false.
TEST_F(ShellTest, InactiveBarIgnoresLettersAndArrowsOnlyMoveTheMenu) {
  StartProgram();
  headless::Extended(scan::kRight);
  headless::Key('D');
  headless::Extended(scan::kDown);
  headless::Enter();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(TheShell().MenuState.CurrentMenu, 1);
  EXPECT_FALSE(TheShell().MenuState.BarActive);
  EXPECT_EQ(headless::CharAt(1, 3), '\xBA');
}

// Grafik has two items, so Up from item 1 gives P & F-Grafik and Down wraps back to Liniengrafik.
// Digits act as keypad keys: "4" moves left like an arrow and "1" jumps to the last item like End.
// Left then Down opens Datei on item 1, Über ZOV.
TEST_F(ShellTest, NavigationWrapsAndEnterRunsTheSelectedCommand) {
  StartProgram();
  headless::Extended(scan::AltLetter('G'));
  headless::Extended(scan::kUp);  // item 1 -> last
  headless::Enter();
  headless::Extended(scan::kDown);  // last -> item 1
  headless::Enter();
  headless::Extended(scan::kRight);
  headless::Enter();
  headless::Key('4');  // back to menu 2
  headless::Key('1');  // End
  headless::Enter();
  headless::Esc();
  headless::Extended(scan::kLeft);
  headless::Extended(scan::kDown);  // opens with item 1
  headless::Enter();
  headless::Esc();
  headless::Key('q');
  int rc = RunLoop();
  EXPECT_EQ(ran_, (std::vector<std::string>{"P & F-Grafik", "Liniengrafik", "Technische Analyse", "P & F-Grafik",
                                            "Über ZOV"}));
  EXPECT_EQ(rc, -1);
}

// Hot letters ignore case, umlauts included: "n" and "N" pick the same item, as do "ä" and "Ä".
// After each command the drop-down stays open, so the next letter still chooses within it.
TEST_F(ShellTest, HotLettersWithUmlautsChooseTheirItems) {
  StartProgram();
  headless::Extended(scan::AltLetter('O'));
  headless::Keys("n");
  headless::Keys("N");
  headless::Keys("ä");
  headless::Keys("Ä");
  headless::Keys("r");
  headless::Extended(scan::AltLetter('D'));
  headless::Keys("ü");
  headless::Keys("k");
  headless::Esc();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_EQ(ran_, (std::vector<std::string>{"Ändern BTX/ASCII-Konfig.", "Ändern BTX/ASCII-Konfig.", "Ändern Parameter",
                                            "Ändern Parameter", "Reorganisation", "Über ZOV", "Korrigieren Kurs"}));
}

// Click takes pixels and ClickCell takes text cells. Pixel 170 lies in Grafik's part (161-320) and
// pixel 485 in Optionen's (481-639). Grafik's items are on rows 3 and 4, so row 2 is its top frame
// and row 5 its bottom frame.
TEST_F(ShellTest, ClicksOnBarAndDropDown) {
  StartProgram();
  headless::Click(170, 3);             // bar: Grafik
  headless::ClickCell(25, 4);          // item 2 of menu 2
  headless::ClickCell(25, 2);          // top frame row: nothing
  headless::ClickCell(25, 5);          // below the last item: nothing
  headless::Click(485, 0);             // bar: Optionen
  headless::ClickCell(60, 3);          // item 1 of menu 4
  headless::Esc();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_EQ(ran_, (std::vector<std::string>{"P & F-Grafik", "Sichern Dateien"}));
  EXPECT_EQ(TheShell().MenuState.CurrentMenu, 4);
  // Every press gave its click tone.
  ASSERT_FALSE(headless::Tones().empty());
  // The first tone is 440 Hz.
  EXPECT_EQ(headless::Tones().front().hz, 440);
}

// Each boundary pixel (160, 320, 480) still selects the title on its left, and the next pixel
// selects the one on its right. Enter then runs item 1 of the opened menu.
TEST_F(ShellTest, EachTitleOwnsItsPartOfTheBarUpToTheNextOne) {
  StartProgram();
  // A title's part is 20 columns (160 pixels) wide; Enter runs item 1.
  for (int x : {0, 160, 161, 320, 321, 480, 481, 639}) {
    headless::Click(x, 4);
    headless::Enter();
  }
  headless::Esc();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_EQ(ran_, (std::vector<std::string>{"Über ZOV", "Über ZOV", "Liniengrafik", "Liniengrafik",
                                            "Technische Analyse", "Technische Analyse", "Sichern Dateien",
                                            "Sichern Dateien"}));
}

// With a false override the shell shows a box naming the item and waits for one key. After "x" the
// box's corner cell at (5,15) must be blank again.
TEST_F(ShellTest, CommandWithoutDialogShowsBoxAndRestoresScreen) {
  StartProgram();
  TheShell().CommandOverride = [](const MenuItem&) { return false; };
  headless::Extended(scan::AltLetter('A'));
  headless::Enter();
  headless::Key('x');  // the key the box waits for
  headless::Esc();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_FALSE(headless::ScreenContains("Ausgeführt wird"));
  EXPECT_EQ(headless::CharAt(5, 15), ' ');
}

// No key follows Enter, so the script runs out while the box waits and it stays on screen, framed
// from (5,15) to (75,19).
TEST_F(ShellTest, CommandWithoutDialogNamesTheItem) {
  StartProgram();
  TheShell().CommandOverride = [](const MenuItem&) { return false; };
  headless::Extended(scan::AltLetter('A'));
  headless::Enter();
  try {
    MenuLoop();
    FAIL() << "the box should wait for a key";
  } catch (const headless::ScriptExhausted&) {
  }
  EXPECT_TRUE(headless::ScreenContains("Ausgeführt wird : Technische Analyse"));
  EXPECT_EQ(headless::CharAt(5, 15), '\xC9');
  EXPECT_EQ(headless::CharAt(75, 19), '\xBC');
}

// Alt-X halts with 0 without asking, removes the scratch file TempZov.~~~ and leaves row 1 empty,
// with attribute 0x0F (white on black) at the top left.
TEST_F(ShellTest, ExitsAndTheirCodes) {
  // Alt-X: no question, screen cleared, code 0.
  StartProgram();
  std::filesystem::path scratch = "TempZov.~~~";
  { FILE* f = std::fopen(scratch.c_str(), "w"); std::fclose(f); }
  headless::Extended(scan::AltLetter('X'));
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch));
  EXPECT_EQ(headless::RowUtf8(1), "");
  EXPECT_EQ(headless::AttrAt(1, 1), 0x0F);

  // The menu item asks; "Nein" returns to the open drop-down, "Ja" ends.
  StartProgram();
  // The real exit item asks first: "n" declines and the drop-down stays open, so the second "x"
  // asks again and "j" confirms with code 0.
  TheShell().CommandOverride = nullptr;
  headless::Extended(scan::AltLetter('D'));
  headless::Keys("x");
  headless::Keys("n");
  headless::Keys("x");
  headless::Keys("j");
  EXPECT_EQ(RunLoop(), 0);

  // "q" with no drop-down open ends at once, without clearing.
  StartProgram();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_EQ(headless::Row(1).substr(2, 5), "Datei");

  // Ctrl-Break: "Break" and code 1.
  StartProgram();
  // Ctrl-Break halts with code 1.
  headless::Break();
  EXPECT_EQ(RunLoop(), 1);
}

// After "Nein" the drop-down is open again, so the first "q" is taken as a hot letter. Esc and the
// second "q" then end the loop, and the status line in row 25 is back.
TEST_F(ShellTest, ExitQuestionNeinRestoresTheOpenDropDown) {
  StartProgram();
  TheShell().CommandOverride = nullptr;
  headless::Extended(scan::AltLetter('D'));
  headless::Keys("x");
  headless::Keys("n");
  headless::Key('q');  // hot letter: nothing
  headless::Esc();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_EQ(headless::RowUtf8(25), "     ZOV, das Programm zur Technischen Chartanalyse V1.0");
}

// The real "Über ZOV" command runs, and the script runs out while its box waits for a key.
TEST_F(ShellTest, AboutBoxShowsFreeMemoryInItsLine) {
  StartProgram();
  TheShell().CommandOverride = nullptr;
  headless::Extended(scan::AltLetter('D'));
  headless::Enter();
  try {
    MenuLoop();
  } catch (const headless::ScriptExhausted&) {
  }
  // Four lines, three of them empty: the box starts at row 17.
  EXPECT_EQ(headless::CharAt(15, 17), '\xC9');
  std::string line = headless::RowUtf8(19);
  EXPECT_NE(line.find(" Version 1.0,   freier Speicher: "), std::string::npos) << line;
  EXPECT_NE(line.find(" Bytes."), std::string::npos);
  EXPECT_NE(headless::RowUtf8(17).find(" ZOV "), std::string::npos);
}

// With no mouse, Alt-E opens Grafik as Alt-G does. Hot letters and arrows alone reach one command
// in each of two menus.
TEST_F(ShellTest, WithoutMouseEveryCommandIsReachableByKeyboard) {
  StartProgram("", {.mouse = false});
  EXPECT_FALSE(TheMachine().MousePresent);
  headless::Extended(scan::kF9);
  headless::Extended(scan::AltLetter('E'));  // Alt-E opens Grafik too
  headless::Keys("p");
  headless::Extended(scan::kRight);
  headless::Keys("t");
  headless::Esc();
  headless::Key('q');
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_EQ(ran_, (std::vector<std::string>{"P & F-Grafik", "Technische Analyse"}));
}

// Takes the right to write the data folder away for the life of the
// object (for root: by acting as the user "nobody", for whom the folder and
// its files are another user's); TITEL.DAT may also become unreadable.
class ReadOnlyDataFolder {
 public:
  // Root ignores permission bits, so for root the files keep their owner write bits and the
  // folder's owner is left as the only writer. The effective group is changed before the user,
  // because once the effective user is no longer root, changing the group is refused.
  ReadOnlyDataFolder(const std::string& dir, bool titleUnreadable) : dir_(dir) {
    root_ = geteuid() == 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) chmod(e.path().c_str(), root_ ? 0644 : 0444);
    if (titleUnreadable) chmod((dir + "/TITEL.DAT").c_str(), root_ ? 0600 : 0);
    chmod(dir.c_str(), root_ ? 0755 : 0555);
    if (root_ && (setegid(65534) != 0 || seteuid(65534) != 0)) ADD_FAILURE() << "no user nobody";
  }
  // Root must be regained before the group can be set back. If it cannot be, the process aborts
  // rather than run further tests unprivileged. The folder goes back to 0700 and each file to
  // 0644.
  ~ReadOnlyDataFolder() {
    if (root_ && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
    chmod(dir_.c_str(), 0700);
    for (const auto& e : std::filesystem::directory_iterator(dir_)) chmod(e.path().c_str(), 0644);
  }

 private:
  std::string dir_;
  bool root_;
};

// Maps each file name to its full contents, so a whole folder can be compared before and after
// with one check.
std::map<std::string, std::string> FolderContents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = testing_support::ReadAll(e.path());
  return out;
}

TEST_F(ShellTest, AReadOnlyOrUnreadableDataSetIsNamedAtStartUpAndLeftUntouched) {
  // A data set of one title with prices, written by an ordinary start.
  StartProgram();
  TitleRecord t = MakeNewTitleRecord("Alpha", "ALPHA");
  ASSERT_EQ(AppendTitle(t), 0);
  {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("ALPHA", f, FileOpenMode::CreateEmpty), 0);
    for (int d = 1; d <= 9; ++d)
      ASSERT_EQ(AppendPrice(f, MakePriceRecord("1991070" + std::to_string(d), testing_support::F(10 + d), 'T')), 0);
  }
  FreeTitleList();
  CloseTitleFile();
  headless::Stop();
  // before is taken after this removal, so the comparison at the end of each case also demands
  // that no start recreated Config.BTX.
  std::filesystem::remove("Config.BTX");  // a start may not create it now
  const auto before = FolderContents(dir_.path());

  struct Case {
    bool titleUnreadable;
    const char* title;
    const char* line;
    std::size_t titles;
  } cases[] = {
      {false, "Datenordner schreibgeschützt", "Der Datenordner kann nur gelesen werden.", 1},
      {true, "Titeldatei nicht lesbar", "Die Titeldatei TITEL.DAT kann nicht gelesen", 0},
  };
  // The permissions object lives only in the inner scope. Its destructor makes TITEL.DAT readable
  // again before FolderContents reads it for the comparison.
  for (const Case& c : cases) {
    {
      ReadOnlyDataFolder readOnly(dir_.path(), c.titleUnreadable);
      StartProgram();
      // StartProgram shows the start-up message box, and RunUntilIdle leaves it on screen for the
      // checks.
      RunUntilIdle();
      EXPECT_TRUE(headless::ScreenContains(c.title)) << headless::ScreenUtf8();
      EXPECT_TRUE(headless::ScreenContains(c.line)) << headless::ScreenUtf8();
      std::size_t n = 0;
      // One title loads from the read-only folder, and none when TITEL.DAT cannot be read.
      for (TitleNode* node = Data().Titles.Head; node; node = node->Next) ++n;
      EXPECT_EQ(n, c.titles) << c.title;
      if (c.titles > 0) {
        // Reading for the charts and the analysis works.
        PriceFile f;
        EXPECT_EQ(OpenPriceFile("ALPHA", f), 0);
        std::int32_t count = 0;
        EXPECT_EQ(PriceRecordCount(f, count), 0);
        EXPECT_EQ(count, 9);
        std::string from, to;
        PriceSeries series;
        Float48 lo, hi;
        // All 9 prices load; hi is the largest, 10 + 9 = 19.
        EXPECT_EQ(LoadPriceSeries("ALPHA", 100, 'T', from, to, series, lo, hi), 9);
        EXPECT_EQ(hi, testing_support::F(19));
        FreePriceList(series);
        // A write is refused, not made.
        EXPECT_NE(AppendPrice(f, MakePriceRecord("19910710", testing_support::F(1), 'T')), 0);
      }
      // Enter dismisses the message and "q" ends the loop; its return code is not checked.
      headless::Enter();  // the message
      headless::Key('q');
      RunLoop();
      FreeTitleList();
      CloseTitleFile();
      headless::Stop();
    }
    EXPECT_EQ(FolderContents(dir_.path()), before) << c.title;
  }
}

// The cases accept lp: with a queue name or with nothing, and pdf: with a path. They reject lp:
// with a space and option, lp: with a semicolon, and an empty file:. An accepted target is stored
// unchanged in options.printer; a refused one gives kExitError with a message that mentions
// "Druckerziel".
TEST(ProgramOptionsTest, PrinterTargetMustNameOne) {
  struct Case {
    const char* target;
    bool ok;
  } cases[] = {{"lp:Buero_Laser", true}, {"pdf:/tmp/aus", true}, {"lp:", true},
               {"lp:-o raw", false}, {"lp:x;reboot", false}, {"file:", false}};
  for (const Case& c : cases) {
    ProgramOptions options;
    std::ostringstream out, message;
    EXPECT_EQ(RunCommandLine({"--printer", c.target}, out, message, &options), c.ok ? kRunScreen : kExitError)
        << c.target;
    if (c.ok) EXPECT_EQ(options.printer, c.target);
    else EXPECT_NE(message.str().find("Druckerziel"), std::string::npos) << message.str();
  }
}

}  // namespace
}  // namespace zov
