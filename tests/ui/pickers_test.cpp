#include "ui/pickers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/files.h"
#include "platform/backends/scripted/headless.h"
#include "store/lists.h"
#include "support/data_dir.h"
#include "ui/boxes.h"
#include "ui/edit_field.h"
#include "ui/screen.h"

namespace zov {
namespace {

constexpr int kX = 51;
constexpr int kY = 6;

void Ext(std::uint8_t scan, int times = 1) {
  for (int i = 0; i < times; ++i) headless::Extended(scan);
}

// Closes a message box: the pointer move ends any flush of waiting keys.
void CloseMessage() {
  headless::MouseTo(300, 160);
  headless::Enter();
}

// Line i of the picker window as it stands on the screen.
std::string WindowLine(int i) { return Trim(Cp437ToUtf8(headless::Row(kY + i).substr(kX, 25))); }
// Line i of the last page the picker window showed (at the last key it
// took; " " for an empty line).
std::string PageLine(int i) {
  const std::vector<std::string>& screens = headless::ScreensAtKeys();
  auto shown = std::find_if(screens.rbegin(), screens.rend(),
                            [](const std::string& s) { return s.find(" = Auswahl,") != std::string::npos; });
  if (shown == screens.rend()) return "(no page shown)";
  std::size_t from = 0;
  for (int row = 1; row < kY + i; ++row) from = shown->find('\n', from) + 1;
  const std::string row = Utf8ToCp437(shown->substr(from, shown->find('\n', from) - from), '?');
  const std::string line = Trim(Cp437ToUtf8(row.size() > static_cast<std::size_t>(kX) ? row.substr(kX, 25) : ""));
  return line.empty() ? " " : line;
}

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(true); }
  void Start(bool mouse) {
    headless::Start({.mouse = mouse});
    MouseReset();
    MouseSetHandler(10, MouseHandler);
    ChooseScreenPalette(9);
    Window(1, 1, 80, 25);
    TheMachine().InsertMode = false;
  }
  void TearDown() override {
    FreeTitleList();
    headless::Stop();
  }
};

// ---- The page window itself.

class ListWindowTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    FillPage(10);
  }
  void FillPage(int n) {
    page_.Title = std::string("┤   Dateien    ├"_cp);
    for (int i = 1; i <= 15; ++i) page_.Lines[static_cast<std::size_t>(i)] = i <= n ? "Zeile " + std::to_string(i) : " ";
  }
  ListChoice Show() { return ListWindow(page_, {kX, kY}); }
  ListPage page_;
};

TEST_F(ListWindowTest, KeysAndClicks) {
  struct Case {
    const char* what;
    void (*script)();
    int key;
    int line;
  };
  const Case cases[] = {
      {"enter on line 1", [] { headless::Enter(); }, 13, 1},
      {"down twice", [] { Ext(scan::kDown, 2); headless::Enter(); }, 13, 3},
      {"letters P and H move", [] { headless::Keys("PPPH"); headless::Enter(); }, 13, 3},
      {"lower-case letters do nothing", [] { headless::Keys("pp"); headless::Enter(); }, 13, 1},
      {"up on line 1 leaves", [] { Ext(scan::kUp); }, 72, 1},
      {"letter I on line 1 is PgUp", [] { headless::Keys("I"); }, 73, 1},
      {"pgup goes to line 1 first", [] { Ext(scan::kDown, 4); Ext(scan::kPgUp); headless::Enter(); }, 13, 1},
      {"pgdn stops on last entry", [] { Ext(scan::kPgDn); headless::Enter(); }, 13, 10},
      {"down stops before empty line", [] { Ext(scan::kDown, 12); headless::Enter(); }, 13, 10},
      {"esc", [] { headless::Esc(); }, 27, 1},
      {"click on a line chooses it", [] { headless::ClickCell(kX + 5, kY + 4); }, 13, 4},
      {"click on up arrow", [] { Ext(scan::kDown); headless::ClickCell(kX + 26, kY + 1); }, 73, 2},
      {"click on down arrow", [] { headless::ClickCell(kX + 26, kY + 15); }, 81, 1},
      {"click in last column and on frame do nothing",
       [] {
         headless::ClickCell(kX + 25, kY + 3);
         headless::ClickCell(kX + 26, kY + 5);
         headless::Enter();
       },
       13, 1},
      {"click on empty line and enter do nothing",
       [] {
         headless::ClickCell(kX + 3, kY + 12);
         headless::Enter();
         Ext(scan::kPgDn);
         headless::Enter();
       },
       13, 10},
      {"right button cancels", [] { headless::ClickCell(kX + 5, kY + 4, 1); }, 27, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    WriteAt(60, 10, "darunter");
    c.script();
    ListChoice choice{0, 0};
    try {
      choice = Show();
    } catch (const headless::ScriptExhausted&) {
      ADD_FAILURE() << "script ran out";
    }
    EXPECT_EQ(choice.Key, c.key);
    EXPECT_EQ(choice.Line, c.line);
    EXPECT_TRUE(headless::ScriptEmpty());
    EXPECT_EQ(headless::RowUtf8(10), std::string(59, ' ') + "darunter");  // screen restored
  }
}

TEST_F(ListWindowTest, DrawsWindowStatusLineAndConfinesThePointer) {
  ShowMouse();
  EXPECT_THROW(Show(), headless::ScriptExhausted);
  EXPECT_EQ(headless::RowUtf8(kY).substr(headless::RowUtf8(kY).find("┤")), "┤   Dateien    ├───┐");
  EXPECT_EQ(headless::Row(kY)[kX - 1 - 1 + 8], '\xB4');  // title at x - 1 + length div 2
  EXPECT_EQ(headless::CharAt(kX, kY + 16), '\xC0');
  EXPECT_EQ(headless::CharAt(kX + 26, kY + 1), '\x18');
  EXPECT_EQ(headless::CharAt(kX + 26, kY + 15), '\x19');
  EXPECT_EQ(WindowLine(1), "Zeile 1");
  EXPECT_EQ(WindowLine(11), "");
  const auto& p = TheMachine().ScreenPalette;
  EXPECT_EQ(headless::AttrAt(kX + 25, kY + 1), (p.SelectBack & 7) * 16 + p.SelectText);
  EXPECT_EQ(headless::AttrAt(kX + 1, kY + 2), (p.MenuBack & 7) * 16 + p.MenuText);
  EXPECT_EQ(headless::AttrAt(kX + 27, kY + 17), p.ShadowBack * 16 + p.MenuHotKey);
  EXPECT_EQ(headless::RowUtf8(25), "      Linke Maustaste/Return = Auswahl, Rechte Maustaste/ESC = Abbruch");
  int x, y;
  MousePosition(x, y);
  EXPECT_EQ(x, 8 * (kX + 24));  // placed on the first line
  EXPECT_EQ(y, 8 * kY);
  headless::MouseTo(0, 0);
  MousePosition(x, y);
  EXPECT_EQ(x, 8 * kX);
  EXPECT_EQ(y, 8 * kY);

  // Ending frees the pointer and restores its visibility.
  headless::Esc();
  Show();
  EXPECT_TRUE(MouseShown());
  headless::MouseTo(632, 199);
  MousePosition(x, y);
  EXPECT_EQ(x, 632);

  Start(false);
  FillPage(3);
  EXPECT_THROW(Show(), headless::ScriptExhausted);
  EXPECT_EQ(headless::RowUtf8(25), "                      Return = Auswahl,                  ESC = Abbruch");
  EXPECT_EQ(headless::CharAt(kX + 26, kY + 1), '\xB3');  // no arrows without a mouse
}

// ---- Titles.

class SelectTitleTest : public PickerTest {
 protected:
  // Forty titles "Titel 01" to "Titel 40"; every fourth is an index.
  void SetUp() override {
    PickerTest::SetUp();
    for (int i = 40; i >= 1; --i) Add(Name(i), i % 4 == 0 ? "J" : "N");
  }
  static std::string Name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Titel %02d", i);
    return buf;
  }
  static void Add(const std::string& name, const char* kz) {
    auto* n = new TitleNode;
    n->Aktienname.Set(Utf8ToCp437(name));
    n->IndexKz.Set(kz);
    InsertTitleSorted(n);
  }
  std::string Run(char filter, TitleNode* offered = nullptr) {
    title_ = offered;
    headless::KeepScreensAtKeys(true);
    SelectTitle(20, 6, filter, title_, name_, key_);
    return title_ ? title_->Aktienname.Str() : "(none)";
  }
  TitleNode* title_ = nullptr;
  std::string name_;
  int key_ = 0;
};

TEST_F(SelectTitleTest, TypedNameIsLookedUp) {
  EXPECT_THROW(Run(' '), headless::ScriptExhausted);
  EXPECT_EQ(headless::RowUtf8(25), "F1 oder rechte Maustaste = Menüauswahl");
  Start(false);
  EXPECT_THROW(Run(' '), headless::ScriptExhausted);
  EXPECT_EQ(headless::RowUtf8(25), "F1 = Menüauswahl");

  headless::Keys("titel 07");
  headless::Enter();
  EXPECT_EQ(Run(' '), "Titel 07");
  EXPECT_EQ(key_, 13);
  EXPECT_EQ(Trim(name_), "titel 07");

  headless::Keys("Titel 99");
  headless::Enter();
  EXPECT_EQ(Run(' '), "(none)");

  // Enter on the offered title keeps it; Down keeps it too; Esc drops it.
  TitleNode* t12 = FindTitleByName("Titel 12");
  headless::Enter();
  EXPECT_EQ(Run(' ', t12), "Titel 12");
  Ext(scan::kDown);
  EXPECT_EQ(Run(' ', t12), "Titel 12");
  EXPECT_EQ(key_, 80);
  headless::Esc();
  headless::Keys("J");
  EXPECT_EQ(Run(' ', t12), "(none)");
  EXPECT_EQ(key_, 27);
}

TEST_F(SelectTitleTest, StarOpensPickerAtTypedStart) {
  headless::Keys("titel 2*");
  headless::Enter();
  EXPECT_THROW(Run(' '), headless::ScriptExhausted);
  EXPECT_EQ(WindowLine(1), "Titel 20");
  EXPECT_EQ(WindowLine(15), "Titel 34");
  EXPECT_TRUE(headless::ScreenContains("┤    Titel    ├"));

  headless::Keys("titel 2*");
  headless::Enter();
  Ext(scan::kDown, 2);
  headless::Enter();
  EXPECT_EQ(Run(' '), "Titel 22");
  EXPECT_EQ(key_, 13);
  EXPECT_EQ(TrimRight(name_), "titel 2*");
}

TEST_F(SelectTitleTest, PagesThroughAllTitles) {
  // F1 on an empty field starts at the first title.
  Ext(scan::kF1);
  Ext(scan::kPgUp);           // first page: nothing happens
  Ext(scan::kPgDn, 2);        // to line 15, then the next page
  Ext(scan::kPgDn, 2);        // third page: 31 to 40
  Ext(scan::kPgDn, 2);        // line 10 is the last; the page stays
  headless::Enter();
  EXPECT_EQ(Run(' '), "Titel 40");
  EXPECT_EQ(key_, 59);
  EXPECT_EQ(PageLine(1), "Titel 31");
  EXPECT_EQ(PageLine(11), " ");

  Ext(scan::kF1);
  Ext(scan::kPgDn, 4);        // third page
  Ext(scan::kUp);             // back one page: 16 to 30
  Ext(scan::kDown, 20);       // to line 15, one page forward, then line 6
  headless::Enter();
  EXPECT_EQ(Run(' '), "Titel 36");

  Ext(scan::kF1);
  Ext(scan::kPgDn, 2);
  Ext(scan::kPgUp);           // back to the first page
  headless::Enter();
  EXPECT_EQ(Run(' '), "Titel 01");
}

TEST_F(SelectTitleTest, FilterNPagesOnlyShareTitles) {
  // The right button opens the picker like F1.
  headless::MouseButtons(2);
  headless::MouseButtons(0);
  Ext(scan::kPgDn, 2);
  Ext(scan::kPgDn, 2);  // the second page holds the last one: no further page
  headless::ClickCell(kX + 4, kY + 3);
  EXPECT_EQ(Run('N'), "Titel 23");
  EXPECT_EQ(key_, 59);
  EXPECT_EQ(PageLine(1), "Titel 21");
  EXPECT_EQ(PageLine(15), "Titel 39");
  for (int i = 1; i <= 15; ++i) EXPECT_NE(PageLine(i), "Titel 24");
}

TEST_F(SelectTitleTest, FilterJShowsIndexTitles) {
  Ext(scan::kF1);
  EXPECT_THROW(Run('J'), headless::ScriptExhausted);
  EXPECT_TRUE(headless::ScreenContains("┤    Index    ├"));
  EXPECT_EQ(WindowLine(1), "Titel 04");
  EXPECT_EQ(WindowLine(10), "Titel 40");
  EXPECT_EQ(WindowLine(11), "");

  headless::Keys("*");
  headless::Enter();
  Ext(scan::kUp);
  Ext(scan::kDown, 3);
  headless::Enter();
  EXPECT_EQ(Run('J'), "Titel 16");
}

TEST_F(SelectTitleTest, NoMatchingTitleShowsMessage) {
  FreeTitleList();
  Add("Siemens", "N");
  Ext(scan::kF1);
  EXPECT_THROW(Run('J'), headless::ScriptExhausted);
  EXPECT_TRUE(headless::ScreenContains("Es wurde kein Aktientitel gefunden."));
  EXPECT_TRUE(headless::ScreenContains("Die Titeldatei enthält keine Einträge."));

  // After the message the field is edited again.
  Ext(scan::kF1);
  CloseMessage();
  headless::Keys("Siemens");
  headless::Enter();
  EXPECT_EQ(Run('J'), "Siemens");
  EXPECT_EQ(key_, 13);

  // Without a title file at all.
  FreeTitleList();
  Ext(scan::kF1);
  CloseMessage();
  headless::Esc();
  headless::Keys("J");
  EXPECT_EQ(Run(' '), "(none)");
  EXPECT_EQ(key_, 27);
}

TEST_F(SelectTitleTest, EscInPickerGoesBackToTheField) {
  TitleNode* t05 = FindTitleByName("Titel 05");
  headless::Keys("X*");
  headless::Enter();
  headless::Esc();       // leaves the picker (start name after the last title)
  Ext(scan::kUp);        // the field shows the offered title again
  EXPECT_EQ(Run(' ', t05), "Titel 05");
  EXPECT_EQ(key_, 72);
  EXPECT_EQ(PageLine(1), "Titel 40");  // a start after every name shows the last
}

// ---- Files.

class PickFileTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    folder_.emplace("zov_pick");
    root_ = folder_->path();
    for (const char* d : {"c", "c/Daten", "c/archiv", "a", "b"}) MakeDir(d);
    for (const char* f : {"c/kurse.txt", "c/Alpha.TXT", "c/1999.txt", "c/zeta.dat", "c/.versteckt.txt",
                          "c/Daten/werte.txt", "a/sicher.txt"})
      Touch(f);
    Map({{'C', "c"}, {'A', "a"}, {'B', "b"}});
    ASSERT_EQ(chdir((root_ + "/c").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(Cwd(), cwdExpected_.empty() ? root_ + "/c" : cwdExpected_);  // left as found
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    ResetDrives(oldCwd_);
    folder_.reset();
    PickerTest::TearDown();
  }
  void MakeDir(const std::string& rel) { ASSERT_EQ(mkdir((root_ + "/" + rel).c_str(), 0755), 0); }
  void Touch(const std::string& rel) { std::ofstream(root_ + "/" + rel) << "x"; }
  void Map(std::initializer_list<std::pair<char, const char*>> maps) {
    for (char l = 'A'; l <= 'Z'; ++l) MapDrive(l, "");
    for (auto [l, d] : maps) MapDrive(l, root_ + "/" + d);
  }
  static std::string Cwd() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
  }
  std::string Pick(std::string_view mask) {
    fileName_ = "unset";
    headless::KeepScreensAtKeys(true);
    PickFile(mask, key_, fileName_);
    return fileName_;
  }
  std::vector<std::string> Page() {
    std::vector<std::string> out;
    for (int i = 1; i <= 15; ++i)
      if (PageLine(i) != " ") out.push_back(PageLine(i));
    return out;
  }
  std::optional<testing_support::TempFolder> folder_;
  std::string oldCwd_, root_, cwdExpected_;
  std::string fileName_;
  int key_ = 0;
};

using Lines = std::vector<std::string>;

TEST_F(PickFileTest, ListsDrivesDirectoriesAndMatchingFilesInOrder) {
  headless::Esc();
  EXPECT_EQ(Pick("C:\\*.TXT"), "");
  EXPECT_EQ(key_, 27);
  EXPECT_EQ(Page(), (Lines{"(a:)", "(b:)", "1999.txt", "<archiv>", "<Daten>", "Alpha.TXT", "kurse.txt"}));

  // An empty pattern lists every file; a directory that is not there
  // leaves the start directory.
  headless::Esc();
  Pick("C:/nirgends/");
  EXPECT_EQ(Page(), (Lines{"(a:)", "(b:)", "1999.txt", "<archiv>", "<Daten>", "Alpha.TXT", "kurse.txt",
                           "zeta.dat"}));

  // Drive B is listed only when it is there.
  Map({{'C', "c"}, {'A', "a"}});
  headless::Esc();
  Pick("*.dat");
  EXPECT_EQ(Page(), (Lines{"(a:)", "<archiv>", "<Daten>", "zeta.dat"}));
}

TEST_F(PickFileTest, ShowsTheWindowWhileChoosing) {
  EXPECT_THROW(Pick("*.txt"), headless::ScriptExhausted);
  EXPECT_TRUE(headless::ScreenContains("┤   Dateien    ├"));
  EXPECT_EQ(WindowLine(1), "(a:)");
  EXPECT_EQ(WindowLine(7), "kurse.txt");
  EXPECT_EQ(WindowLine(8), "");
}

TEST_F(PickFileTest, EntersAndLeavesDirectories) {
  Ext(scan::kDown, 4);  // <Daten>
  headless::Enter();
  Ext(scan::kDown, 3);  // werte.txt after the drives and <..>
  headless::Enter();
  EXPECT_EQ(Pick("*.txt"), "C:/Daten/werte.txt");
  EXPECT_EQ(key_, 13);
  EXPECT_EQ(Page(), (Lines{"(a:)", "(b:)", "<..>", "werte.txt"}));
  EXPECT_EQ(OsPath(fileName_), root_ + "/c/Daten/werte.txt");

  // Into Daten and back up; then a file of the drive's root.
  Ext(scan::kDown, 4);
  headless::Enter();
  Ext(scan::kDown, 2);  // <..>
  headless::Enter();
  Ext(scan::kDown, 6);
  headless::Enter();
  EXPECT_EQ(Pick("*.txt"), "C:/kurse.txt");
  EXPECT_EQ(OsPath(fileName_), root_ + "/c/kurse.txt");
}

TEST_F(PickFileTest, SwitchesDrivesAndRemembersTheirDirectories) {
  Ext(scan::kDown, 4);  // <Daten>
  headless::Enter();
  headless::Enter();    // (a:)
  EXPECT_THROW(Pick("*.txt"), headless::ScriptExhausted);
  EXPECT_EQ(WindowLine(1), "(b:)");
  EXPECT_EQ(WindowLine(2), "(c:)");
  EXPECT_EQ(WindowLine(3), "sicher.txt");  // no <..> at the root of a drive

  Start(true);
  Ext(scan::kDown, 4);
  headless::Enter();
  headless::Enter();          // (a:)
  Ext(scan::kDown, 2);
  headless::Enter();          // sicher.txt
  EXPECT_EQ(Pick("*.txt"), "A:/sicher.txt");
  EXPECT_EQ(OsPath(fileName_), root_ + "/a/sicher.txt");

  Ext(scan::kDown, 4);
  headless::Enter();          // <Daten>
  headless::Enter();          // (a:)
  Ext(scan::kDown);
  headless::Enter();          // (c:) goes back to Daten
  Ext(scan::kDown, 3);
  headless::Enter();
  EXPECT_EQ(Pick("*.txt"), "C:/Daten/werte.txt");
}

TEST_F(PickFileTest, EmptyDirectoryAndEmptyList) {
  Ext(scan::kDown, 3);  // <archiv>
  headless::Enter();
  Ext(scan::kDown, 5);  // stops on <..>
  headless::Enter();    // back in the root
  Ext(scan::kDown, 3);
  headless::Enter();    // <archiv> again
  headless::ClickCell(kX + 2, kY + 6);  // an empty line
  headless::Enter();
  headless::Esc();
  EXPECT_EQ(Pick("*.*"), "");
  EXPECT_EQ(Page(), (Lines{"(a:)", "(b:)", "<..>"}));

  // A drive with nothing in it and no other drive: nothing to show.
  Map({{'C', "c/archiv"}});
  EXPECT_THROW(Pick("C:/*.*"), headless::ScriptExhausted);
  EXPECT_TRUE(headless::ScreenContains("Lese-Fehler"));
  EXPECT_TRUE(headless::ScreenContains("Dies Verzeichnis enthält"));
  EXPECT_TRUE(headless::ScreenContains("keine Einträge"));
  Start(true);
  CloseMessage();
  EXPECT_EQ(Pick("C:/*.*"), "");
  EXPECT_EQ(key_, 27);
}

TEST_F(PickFileTest, PagesThroughTwentyEntries) {
  MakeDir("viele");
  for (int i = 1; i <= 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "viele/f%02d.txt", i);
    Touch(name);
  }
  Map({{'C', "viele"}});
  Ext(scan::kPgDn, 2);
  headless::Esc();
  Pick("C:/*.txt");
  EXPECT_EQ(Page(), (Lines{"f16.txt", "f17.txt", "f18.txt", "f19.txt", "f20.txt"}));
  EXPECT_EQ(PageLine(6), " ");

  Ext(scan::kPgDn);
  Ext(scan::kDown);
  headless::Esc();
  Pick("C:/*.txt");
  EXPECT_EQ(PageLine(1), "f02.txt");
  EXPECT_EQ(PageLine(15), "f16.txt");

  // The down arrow pages too; a click chooses; PgUp and Up go back.
  headless::ClickCell(kX + 26, kY + 15);  // page start 15
  Ext(scan::kPgUp);                       // 0
  headless::ClickCell(kX + 26, kY + 15);  // 15
  headless::Keys("H");                    // 14
  headless::ClickCell(kX + 10, kY + 2);
  EXPECT_EQ(Pick("C:/*.txt"), "C:/f16.txt");
  EXPECT_EQ(OsPath(fileName_), root_ + "/viele/f16.txt");
}

TEST_F(PickFileTest, NamesWithoutCp437FormOrTooLongStillOpenTheirFile) {
  MakeDir("namen");
  for (const char* f : {"namen/Überweisungen_Januar.txt", "namen/€uro.txt", "namen/x€.txt", "namen/x₹.txt"})
    Touch(f);
  Map({{'C', "namen"}});
  headless::Esc();
  Pick("C:/");
  EXPECT_EQ(Page(), (Lines{"?uro.txt", "x?.txt", "x?.txt", "Überwei~.txt"}));

  headless::Enter();
  EXPECT_EQ(Pick("C:/"), "C:/?uro.txt");
  EXPECT_EQ(OsPath(fileName_), root_ + "/namen/€uro.txt");

  Ext(scan::kDown, 3);
  headless::Enter();
  EXPECT_EQ(Pick("C:/"), "C:/\x9A" "berweisungen_Januar.txt");
  EXPECT_EQ(OsPath(fileName_), root_ + "/namen/Überweisungen_Januar.txt");

  // Two names that fold to the same text cannot be told apart by a
  // program path: choosing one beeps and the window stays.
  Ext(scan::kDown);
  headless::Enter();
  Ext(scan::kDown);
  headless::Enter();
  headless::Esc();
  EXPECT_EQ(Pick("C:/"), "");
  EXPECT_EQ(headless::BellCount(), 2);
}

TEST_F(PickFileTest, StartsInTheCurrentDirectory) {
  // Starting elsewhere: the start directory is the current one, which is
  // also left unchanged.
  ASSERT_EQ(chdir((root_ + "/c/Daten").c_str()), 0);
  cwdExpected_ = root_ + "/c/Daten";
  Ext(scan::kDown, 3);
  headless::Enter();
  EXPECT_EQ(Pick("*.*"), "C:/Daten/werte.txt");
}

}  // namespace
}  // namespace zov
