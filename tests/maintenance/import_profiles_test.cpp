/*
 * Tests the import-profile store and the dialogs around it: the 45-byte record layout, reading,
 * finding, overwriting and removing records, clamping a stored start line, the profile form's
 * navigation and checks, the create, change and delete dialogs, delimited settings kept in
 * Config.CSV, the delimited line splitter and date reader, and the paged picker. Each test starts
 * a headless console without mouse and makes sure an empty profile file exists. Keys are queued in
 * the headless script before a dialog is called, and the dialog takes them in order. A dialog that
 * waits for more keys than were queued throws ScriptExhausted, which carries the screen for
 * inspection.
 */
#include "maintenance/import_profiles.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <filesystem>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "store/data_set.h"
#include "store/store_test_util.h"
#include "ui/pickers.h"

namespace zov {
namespace {

using testing_store::ReadBytes;

// Builds a new profile for tests with the name padded or cut to the 25-character field, so
// "Erster" becomes "Erster" plus 19 blanks and compares equal to Padded("Erster") after a round
// trip; the date column is narrowed to a byte, so only 0–255 survive.
ImportProfile Named(const std::string& name, int dateColumn = 0, int startLine = 1) {
  ImportProfile p = MakeNewProfile();
  p.ProviderName.Set((name + std::string(25, ' ')).substr(0, 25));
  p.DateColumn = static_cast<std::uint8_t>(dateColumn);
  p.StartLine.Set(startLine);
  return p;
}

class ProfileTest : public testing_store::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    headless::Start({.mouse = false});
    // The other tests open the profile file, so it must exist; the creator also returns 0 when a
    // file is already there, as RecordLayoutAndOperations shows.
    ASSERT_EQ(CreateEmptyProfileFileIfMissing(), 0);
  }
  void TearDown() override {
    // Closing here also covers tests that stop early with the file open and the picker test, which
    // gets the file back open from the dialog.
    CloseProfileFile(ImportProfiles(Data()));
    headless::Stop();
    TempDirTest::TearDown();
  }
  // Writes the profiles in the given order and closes the file again, so the dialog under test
  // starts from a closed file.
  void Store(const std::vector<ImportProfile>& profiles) {
    ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
    for (const auto& p : profiles) ASSERT_EQ(AppendProfile(p, ImportProfiles(Data())), 0);
    CloseProfileFile(ImportProfiles(Data()));
  }
  // Reinterprets the raw file as ImportProfile records, which relies on the struct being exactly
  // the 45-byte on-disk record; a trailing partial record is flagged and then dropped by the
  // integer division.
  std::vector<ImportProfile> Stored() {
    auto bytes = ReadBytes(Path("Config.BTX"));
    EXPECT_EQ(bytes.size() % 45, 0u);
    std::vector<ImportProfile> out(bytes.size() / 45);
    // The copy is skipped on an empty file, so no copy is made from an empty buffer.
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 45);
    return out;
  }
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    for (const auto& p : Stored()) names.push_back(p.ProviderName.Str());
    return names;
  }
  static std::string Padded(const std::string& s) { return (s + std::string(25, ' ')).substr(0, 25); }
};

TEST_F(ProfileTest, RecordLayoutAndOperations) {
  // Start-up finds an existing file in any case and creates no second one.
  std::filesystem::remove(Path("Config.BTX"));
  // With only an upper-case CONFIG.BTX present, start-up must not create Config.BTX beside it: the
  // lookup of an existing file ignores case.
  testing_store::WriteBytes(Path("CONFIG.BTX"), "", 0);
  ASSERT_EQ(CreateEmptyProfileFileIfMissing(), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("Config.BTX")));

  ImportProfile p = Named("Comdirect", 1, 70000);
  p.DateFormat.Set("TT/MM/JJ");
  p.WpkColumn = 12;
  p.PriceFromColumn = 20;
  // 255 is the largest value the byte field holds; the check of byte 40 below sees it unchanged.
  p.PriceToColumn = 255;
  ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
  ASSERT_EQ(AppendProfile(Named("Erster"), ImportProfiles(Data())), 0);
  ASSERT_EQ(AppendProfile(p, ImportProfiles(Data())), 0);
  // The file in use is the upper-case one found above; two appends give two 45-byte records.
  auto bytes = ReadBytes(Path("CONFIG.BTX"));
  ASSERT_EQ(bytes.size(), 90u);
  // The asserts fix the layout of the second record: byte 0 the name length (25), bytes 1–25 the
  // name, byte 26 the date column, byte 27 the format length (8 for "TT/MM/JJ"), byte 38 the WPK
  // column, byte 40 the price-to column, bytes 41–44 the start line in little-endian order (70000
  // is 0x00011170).
  const unsigned char* r = bytes.data() + 45;
  EXPECT_EQ(r[0], 25);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 1), 9), "Comdirect");
  EXPECT_EQ(r[26], 1);
  EXPECT_EQ(r[27], 8);
  EXPECT_EQ(r[38], 12);
  EXPECT_EQ(r[40], 255);
  EXPECT_EQ(r[41] | r[42] << 8 | r[43] << 16 | r[44] << 24, 70000);

  ImportProfile back;
  EXPECT_EQ(ReadProfile(1, back, ImportProfiles(Data())), 0);
  EXPECT_EQ(back.StartLine.Get(), 70000);
  // Record 2 lies past the end of a two-record file; ReadProfile reports that as 100, not 0.
  EXPECT_EQ(ReadProfile(2, back, ImportProfiles(Data())), 100);
  // The search trims blanks and ignores case, so the padded mixed-case name finds record 1; a
  // longer name is no match and gives -1.
  EXPECT_EQ(FindProfile("  comDIRECT ", ImportProfiles(Data())), 1);
  EXPECT_EQ(FindProfile("Comdirect AG", ImportProfiles(Data())), -1);
  p.StartLine.Set(3);
  ASSERT_EQ(WriteProfileAt(1, p, ImportProfiles(Data())), 0);
  ASSERT_EQ(ReadProfile(1, back, ImportProfiles(Data())), 0);
  EXPECT_EQ(back.StartLine.Get(), 3);
}

// A stored start line outside 1 to 999999 is clamped on read to the nearer end: INT32_MIN, -5 and
// 0 read as 1; 1000000 and INT32_MAX read as 999999.
TEST_F(ProfileTest, AStartLineOutOfItsFieldsRangeIsTakenAsTheNearestOne) {
  // A damaged or foreign file: the smallest 32-bit number would make the
  // import's "start line - 1" overflow.
  struct Case {
    std::int32_t stored, read;
  } cases[] = {{INT32_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {999999, 999999}, {1000000, 999999}, {INT32_MAX, 999999}};
  for (const auto& c : cases) {
    ImportProfile p = Named("Kaputt");
    p.StartLine.Set(c.stored);
    std::filesystem::remove(Path("Config.BTX"));
    // The struct is written raw as the whole file, bypassing AppendProfile, so the out-of-range
    // value reaches the disk as it is.
    testing_store::WriteBytes(Path("Config.BTX"), &p, sizeof p);
    ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
    ImportProfile back;
    ASSERT_EQ(ReadProfile(0, back, ImportProfiles(Data())), 0);
    EXPECT_EQ(back.StartLine.Get(), c.read) << c.stored;
    CloseProfileFile(ImportProfiles(Data()));
  }
}

// After removing record 1, the file stays open, the count drops to 2, the other two keep their
// order and no scratch file named TempZov.~~~ is left behind.
TEST_F(ProfileTest, RemovingTheMiddleOfThreeKeepsTheOrder) {
  Store({Named("Erster"), Named("Zweiter"), Named("Dritter")});
  ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
  ASSERT_EQ(RemoveProfileRecord(1, ImportProfiles(Data())), 0);
  EXPECT_TRUE(ImportProfiles(Data()).IsOpen());
  std::int32_t n = 0;
  ASSERT_EQ(ProfileCount(n, ImportProfiles(Data())), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{Padded("Erster"), Padded("Dritter")}));
  EXPECT_FALSE(std::filesystem::exists(Path("TempZov.~~~")));
}

// Drives the form over a new profile.
struct FormCase {
  const char* what;
  std::vector<std::string> keys;  // "\r" Return, "^" Up, other text typed
  // Expected values once the form is left; startLine is field 7, the last one.
  int dateColumn;
  const char* dateFormat;
  int wpkColumn;
  int startLine;
};

// Field order as the keys show it: name, date column, date format (only when the column is not 0),
// WPK column, price from, price to, start line. With column 0 the form has six fields, so six
// Returns leave it. A refused value shows a message that takes one Return, after which the field
// is typed again. Up on the name field wraps to the start line.
TEST_F(ProfileTest, FormMovesBetweenItsFields) {
  const FormCase cases[] = {
      {"date column 0 skips the format going down", {"\r", "\r", "5", "\r", "\r", "\r", "\r"}, 0, "", 5, 1},
      {"and going up", {"\r", "\r", "^", "1", "\r", "tt/mm/jj", "\r", "\r", "\r", "\r", "\r"}, 1, "TT/MM/JJ", 0, 1},
      {"other separators refused", {"\r", "1", "\r", "tt-mm-jj", "\r", "\r", "tt/mm/jj", "\r", "\r", "\r", "\r", "\r"},
       1, "TT/MM/JJ", 0, 1},
      {"column above 255 refused", {"\r", "\r", "300", "\r", "\r", "30", "\r", "\r", "\r", "\r"}, 0, "", 30, 1},
      {"up on field 1 to field 7", {"^", "3", "\r"}, 0, "", 0, 3},
  };
  for (const auto& c : cases) {
    headless::Start({.mouse = false});
    for (const auto& k : c.keys) {
      if (k == "\r") headless::Enter();
      else if (k == "^") headless::Extended(scan::kUp);
      else headless::Keys(k);
    }
    ImportProfile p = MakeNewProfile();
    int key = 0;
    // The profile's fields change in place through p; key receives the key that left the form.
    EditProfile(23, 6, 1, p, key);
    // Leaving the last field with Return hands back 13.
    EXPECT_EQ(key, 13) << c.what;
    // An empty script proves every queued key was used, message dismissals included.
    EXPECT_TRUE(headless::ScriptEmpty()) << c.what;
    EXPECT_EQ(p.DateColumn, c.dateColumn) << c.what;
    EXPECT_EQ(p.DateFormat.Str(), c.dateFormat) << c.what;
    EXPECT_EQ(p.WpkColumn, c.wpkColumn) << c.what;
    EXPECT_EQ(p.StartLine.Get(), c.startLine) << c.what;
    // The name field was only passed with Return or Up, so it stays all blanks.
    EXPECT_EQ(p.ProviderName.Str(), std::string(25, ' ')) << c.what;
  }
}

TEST_F(ProfileTest, FormRefusesAStoredFormatWithPoints) {
  // The point cannot be typed into the field; a record holding one is
  // refused when its format field is left.
  headless::Enter();
  headless::Enter();
  // The three Returns pass the name, the preset date column 1 and then leave the format field,
  // which raises the message; it waits for a key the script lacks, and the screen comes back in
  // the exception.
  headless::Enter();
  ImportProfile p = MakeNewProfile();
  p.DateColumn = 1;
  p.DateFormat.Set("tt.mm.jj");
  int key = 0;
  try {
    EditProfile(23, 6, 1, p, key);
    FAIL() << "the message should wait";
  } catch (const headless::ScriptExhausted& e) {
    std::string screen = e.what();
    EXPECT_NE(screen.find("Eingabe-Fehler"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Das Datumsformat enthält"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ungültige Zeichen, Bitte korrigieren"), std::string::npos) << screen;
  }
}

TEST_F(ProfileTest, FormRefusesADateFormatTheDelimitedImportCannotRead) {
  // Valid characters, but a year of three digits: no date of a CSV file
  // ever reads in it, so the form says so when the field is left.
  headless::Enter();
  headless::Enter();
  headless::Enter();
  ImportProfile p = MakeNewProfile();
  p.DateColumn = 1;
  p.DateFormat.Set("TT/MM/JJJ");
  DelimitedSettings csv;
  csv.Separator = ';';
  int key = 0;
  try {
    // Passing delimited settings to the form makes it check the format with the delimited date
    // rules; DelimitedDateFormatReadable below refuses "TT/MM/JJJ" too.
    EditProfile(23, 6, 1, p, key, &csv);
    FAIL() << "the message should wait";
  } catch (const headless::ScriptExhausted& e) {
    std::string screen = e.what();
    EXPECT_NE(screen.find("Dieses Datumsformat kann in CSV-Dateien"), std::string::npos) << screen;
  }
}

TEST_F(ProfileTest, CreateRefusesANameThatDiffersOnlyInCaseAndBlanks) {
  // The first profile goes into the empty file without any message.
  headless::Keys("Comdirect");
  headless::Enter();
  headless::Keys("1");
  headless::Enter();
  headless::Keys("tt/mm/jjjj");
  for (const char* k : {"12", "20", "29", "3"}) {
    headless::Enter();
    headless::Keys(k);
  }
  headless::Enter();
  headless::Keys("J");  // Satz speichern ?
  headless::Keys("N");  // BTX/ASCII-Eingabe beenden ?
  headless::Keys("  COMDIRECT");
  // The second name differs from the first only by leading blanks and case, and the create dialog
  // refuses it once the form is done.
  for (int i = 0; i < 6; ++i) headless::Enter();  // date column 0: six fields
  headless::Enter();                               // the refusal
  headless::Keys("Onvista");
  for (int i = 0; i < 6; ++i) headless::Enter();
  headless::Keys("J");
  headless::Keys("J");
  // The save question takes "J"; the first closing question "N" starts a second entry and the last
  // "J" ends the dialog.
  CreateProfile();
  EXPECT_TRUE(headless::ScriptEmpty());
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].ProviderName.Str(), Padded("Comdirect"));
  EXPECT_EQ(stored[0].DateColumn, 1);
  EXPECT_EQ(stored[0].DateFormat.Str(), "TT/MM/JJJJ");
  EXPECT_EQ(stored[0].WpkColumn, 12);
  EXPECT_EQ(stored[0].PriceFromColumn, 20);
  EXPECT_EQ(stored[0].PriceToColumn, 29);
  EXPECT_EQ(stored[0].StartLine.Get(), 3);
  EXPECT_EQ(stored[1].ProviderName.Str(), Padded("Onvista"));
  // The dialog closes the profile file when it ends.
  EXPECT_FALSE(ImportProfiles(Data()).IsOpen());
}

// A profile is picked by name, case ignored; with nothing changed the save question is skipped and
// only the closing question takes a key.
TEST_F(ProfileTest, ChangeAsksToSaveOnlyAfterAChange) {
  Store({Named("Erster"), Named("Zweiter")});
  // Unchanged: the only question is the closing one.
  headless::Keys("zweiter");
  headless::Enter();
  for (int i = 0; i < 6; ++i) headless::Enter();
  headless::Keys("J");
  ChangeProfile();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(Stored()[1].StartLine.Get(), 1);

  headless::Keys("Zweiter");
  headless::Enter();
  // Up on the name field wraps to the start line, so typing "3" and Return changes it and leaves
  // the form.
  headless::Extended(scan::kUp);
  headless::Keys("3");
  headless::Enter();
  headless::Keys("J");  // geänderten Satz speichern ?
  headless::Keys("J");  // BTX/ASCII-Änderung beenden ?
  ChangeProfile();
  EXPECT_TRUE(headless::ScriptEmpty());
  auto stored = Stored();
  EXPECT_EQ(stored[1].StartLine.Get(), 3);
  // The record before the changed one keeps its values.
  EXPECT_EQ(stored[0].StartLine.Get(), 1);
}

TEST_F(ProfileTest, DeleteRemovesTheChosenProfile) {
  Store({Named("Erster"), Named("Zweiter"), Named("Dritter")});
  headless::Keys("Zweiter");
  headless::Enter();
  headless::Keys("J");  // Satz löschen ?
  headless::Keys("J");  // BTX/ASCII-Löschung beenden ?
  DeleteProfile();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{Padded("Erster"), Padded("Dritter")}));
}

TEST_F(ProfileTest, DelimitedProfileIsCreatedChangedAndDeleted) {
  // A fixed-width profile with no delimited settings, so FindDelimitedSettings must not find it
  // below.
  Store({Named("Fest", 1)});
  // Create: seven fields, Down to the delimited ones.
  headless::Keys("Bank CSV");
  headless::Enter();
  headless::Keys("1");
  headless::Enter();
  headless::Keys("tt/mm/jjjj");
  headless::Enter();
  headless::Keys("2");  // WPK in field 2
  headless::Enter();
  headless::Keys("3");  // price in field 3
  headless::Enter();
  headless::Enter();
  headless::Keys("2");  // a header line
  headless::Extended(scan::kDown);
  headless::Keys("x");  // no separator: refused
  headless::Enter();
  headless::Enter();    // the refusal
  headless::Keys("s");  // semicolon
  headless::Enter();    // decimal comma and quotes are preset
  headless::Enter();
  headless::Enter();
  headless::Keys("J");  // Satz speichern ?
  headless::Keys("J");  // BTX/ASCII-Eingabe beenden ?
  CreateProfile();
  EXPECT_TRUE(headless::ScriptEmpty());
  // "Config.BTX" holds only its 45-byte records.
  auto bytes = ReadBytes(Path("Config.BTX"));
  // Two 45-byte records only: the new profile's delimited settings go to Config.CSV, not into the
  // profile record.
  EXPECT_EQ(bytes.size(), 90u);
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].ProviderName.Str(), Padded("Bank CSV"));
  EXPECT_EQ(stored[1].DateFormat.Str(), "TT/MM/JJJJ");
  EXPECT_EQ(stored[1].WpkColumn, 2);
  EXPECT_EQ(stored[1].PriceFromColumn, 3);
  EXPECT_EQ(stored[1].StartLine.Get(), 2);
  DelimitedSettings csv;
  // The settings are found by profile name with case ignored; quotes and the decimal comma hold
  // the preset values.
  ASSERT_TRUE(FindDelimitedSettings("bank csv", csv));
  EXPECT_EQ(csv.Separator, ';');
  EXPECT_EQ(csv.Decimal, ',');
  EXPECT_EQ(csv.Quote, '"');
  EXPECT_FALSE(FindDelimitedSettings("Fest", csv));
  // One settings record for the single delimited profile.
  EXPECT_EQ(ReadBytes(Path("Config.CSV")).size(), kDelimitedSettingsSize);

  // Change: rename it and make it comma-separated with decimal points.
  headless::Keys("bank csv");
  headless::Enter();
  headless::Keys("Broker");
  // Six Downs reach the start line; the seventh moves on to the separator field.
  for (int i = 0; i < 6; ++i) headless::Extended(scan::kDown);
  headless::Extended(scan::kDown);
  headless::Keys(",");
  headless::Enter();
  headless::Keys(".");
  headless::Enter();
  // "N" turns quoting off, which reads back as Quote 0.
  headless::Keys("N");
  headless::Enter();
  headless::Keys("J");  // geänderten Satz speichern ?
  headless::Keys("J");  // BTX/ASCII-Änderung beenden ?
  ChangeProfile();
  EXPECT_TRUE(headless::ScriptEmpty());
  // A rename rewrites record 1 in place; the file does not grow.
  EXPECT_EQ(ReadBytes(Path("Config.BTX")).size(), 90u);
  EXPECT_EQ(Stored()[1].ProviderName.Str(), Padded("Broker"));
  // The settings follow the new name; the old name no longer finds them.
  EXPECT_FALSE(FindDelimitedSettings("Bank CSV", csv));
  ASSERT_TRUE(FindDelimitedSettings("Broker", csv));
  EXPECT_EQ(csv.Separator, ',');
  EXPECT_EQ(csv.Decimal, '.');
  EXPECT_EQ(csv.Quote, 0);

  // Delete: both records go.
  headless::Keys("Broker");
  headless::Enter();
  headless::Keys("J");  // Satz löschen ?
  headless::Keys("J");  // BTX/ASCII-Löschung beenden ?
  DeleteProfile();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{Padded("Fest")}));
  EXPECT_FALSE(FindDelimitedSettings("Broker", csv));
  // Deleting the only delimited profile leaves Config.CSV empty.
  EXPECT_EQ(ReadBytes(Path("Config.CSV")).size(), 0u);
}

TEST_F(ProfileTest, DelimitedLinesAreSplitAndTheirDatesRead) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitDelimited("a;b;;c", ';', '"'), (V{"a", "b", "", "c"}));
  // A quoted field may hold the separator, and a doubled quote inside it yields one quote.
  EXPECT_EQ(SplitDelimited("\"1,5\",\"say \"\"hi\"\"\",x", ',', '"'), (V{"1,5", "say \"hi\"", "x"}));
  // With quote character 0, quotes are ordinary text and stay in the field.
  EXPECT_EQ(SplitDelimited("\"a\",b", ',', 0), (V{"\"a\"", "b"}));
  EXPECT_EQ(SplitDelimited("a\tb", '\t', '"'), (V{"a", "b"}));
  struct Case {
    const char* text;
    const char* format;
    const char* date;
  } cases[] = {
      {"03.06.1991", "TT/MM/JJJJ", "03.06.1991"}, {"3.6.1991", "TT/MM/JJJJ", "03.06.1991"},
      {"03.06.91", "TT/MM/JJ", "03.06.1991"},     {"15.06.68", "TT/MM/JJ", "15.06.2068"},
      {"15.06.69", "TT/MM/JJ", "15.06.1969"},     {"03.06.1991", "TT/MM/JJ", "03.06.1991"},
      {"21.12.98", "TT/MM/JJJJ", ""},             // a year of two digits under four is no year
      {"1991-06-03", "JJJJ/MM/TT", "03.06.1991"}, {"06/03/1991", "MM/TT/JJJJ", "03.06.1991"},
      {"19910603", "JJJJMMTT", "03.06.1991"},     {"1991063", "JJJJMMTT", ""},
      {"1991-06-03", "JJJJMMTT", ""},             {"1991-06", "JJJJ/MM/TT", ""},
      {"03..06.1991", "TT/MM/JJJJ", ""},          {"03.06.199", "TT/MM/JJJJ", ""},
      {"03.06.1991 12:00", "TT/MM/JJJJ", ""},
  };
  // Dates come back as DD.MM.YYYY or empty. Separators in the text need not match the '/' of the
  // format, and single-digit days and months are taken. A two-digit year under JJ pivots: 68 gives
  // 2068, 69 gives 1969. A four-digit year passes under JJ, but a two-digit one fails under JJJJ.
  // JJJJMMTT needs exactly eight digits, and trailing text makes the date invalid.
  for (const auto& c : cases) EXPECT_EQ(DelimitedDateText(c.text, c.format), c.date) << c.text;
  for (const char* f : {"TT/MM/JJJJ", "JJJJ/MM/TT", "MM/TT/JJ", "JJJJMMTT", "T/M/JJJJ"})
    EXPECT_TRUE(DelimitedDateFormatReadable(f)) << f;
  for (const char* f : {"TT/MM/JJJ", "TTT/MM/JJJJ", "TT/MM", "TTMM/JJJJ", "JJJJ//MM/TT"})
    EXPECT_FALSE(DelimitedDateFormatReadable(f)) << f;
}

TEST_F(ProfileTest, ChangeAndDeleteRefuseAnEmptyFile) {
  // The file is still empty from SetUp, so both dialogs stop at the same message, which waits for
  // a key.
  for (auto dialog : {&ChangeProfile, &DeleteProfile}) {
    try {
      dialog();
      FAIL() << "the message should wait";
    } catch (const headless::ScriptExhausted& e) {
      std::string screen = e.what();
      EXPECT_NE(screen.find("Die Datei CONFIG.BTX enthält"), std::string::npos) << screen;
      EXPECT_NE(screen.find("keine Einträge"), std::string::npos) << screen;
    }
    // Closed before the next dialog so each starts from a closed file.
    CloseProfileFile(ImportProfiles(Data()));
  }
}

// Twenty profiles fill more than one page of fifteen lines. Each case checks the chosen record and
// all fifteen lines of the last page shown.
TEST_F(ProfileTest, PickerPagesThroughTwentyProfiles) {
  std::vector<ImportProfile> many;
  for (int i = 0; i < 20; ++i) many.push_back(Named("Anbieter " + std::to_string(i)));
  Store(many);
  struct Case {
    const char* what;
    int pgDn, down;  // keys before Return
    std::int32_t record;
    int firstLine;  // record on line 1 of the last page shown
    int filledLines;
  } cases[] = {
      {"PgDn on line 15", 2, 0, 15, 15, 5},
      {"Down on line 15", 0, 15, 1, 1, 15},
  };
  for (const auto& c : cases) {
    headless::Start({.mouse = false});
    for (int i = 0; i < c.pgDn; ++i) headless::Extended(scan::kPgDn);
    for (int i = 0; i < c.down; ++i) headless::Extended(scan::kDown);
    headless::Enter();
    std::string name;
    int key = 0;
    std::int32_t record = -1;
    // The headless console keeps a screen copy at each key read, so the last copy is the page at
    // the choosing Return.
    headless::KeepScreensAtKeys(true);
    PickProfile(name, key, record);
    // The last page the picker showed, at the key that chose.
    ASSERT_FALSE(headless::ScreensAtKeys().empty());
    const std::string shown = headless::ScreensAtKeys().back();
    // Skips 5 + line newlines to reach that screen row, then converts it to CP437 so every box
    // character is one byte and column 51 starts the 25-character name; a blank slot reads as " ".
    auto pageLine = [&](int line) {
      std::size_t from = 0;
      for (int row = 1; row < 6 + line; ++row) from = shown.find('\n', from) + 1;
      std::string row = Utf8ToCp437(shown.substr(from, shown.find('\n', from) - from), '?');
      row = row.size() > 51 ? row.substr(51, 25) : "";
      return row.find_first_not_of(' ') == std::string::npos ? std::string(" ") : (row + std::string(25, ' ')).substr(0, 25);
    };
    EXPECT_EQ(key, 13) << c.what;
    EXPECT_EQ(record, c.record) << c.what;
    EXPECT_EQ(name, Padded("Anbieter " + std::to_string(c.record))) << c.what;
    for (int line = 1; line <= 15; ++line) {
      std::string want = line <= c.filledLines ? Padded("Anbieter " + std::to_string(c.firstLine + line - 1)) : " ";
      EXPECT_EQ(pageLine(line), want) << c.what << " line " << line;
    }
    EXPECT_NE(shown.find("┤ Kurs-Anbieter ├"), std::string::npos);
    // The picker leaves the profile file open for its caller.
    EXPECT_TRUE(ImportProfiles(Data()).IsOpen());
    CloseProfileFile(ImportProfiles(Data()));
  }
}

}  // namespace
}  // namespace zov
