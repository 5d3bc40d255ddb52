// The import dialog refusing what it cannot use: a profile file it cannot
// read or that holds no profile, a delimited settings file it cannot read,
// a listing it cannot open, a capture date that is no date, a WPK no title
// has. Each says why on the screen and stores nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "maintenance/import_profiles.h"
#include "maintenance/price_import.h"
#include "platform/backends/scripted/headless.h"
#include "store/lists.h"
#include "store/store_test_util.h"
#include "store/title_file.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/profiles.h"

namespace zov {
namespace {

using testing_support::MakeTestProfile;
using testing_support::ScreenWhereItWaits;

// One title with WPK 840400 and an empty price file, plus a one-line listing kurse.txt for it;
// today is fixed at 14.06.1991 so date checks do not depend on the clock.
class ImportRefusalTest : public testing_store::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    headless::Start({.mouse = false});
    headless::SetTodayForTests(1991, 6, 14);
    ASSERT_EQ(OpenTitleFile(), 0);
    TitleRecord r = MakeNewTitleRecord("Allianz", "ALLIANZ");
    r.WPK.Set("840400");
    ASSERT_EQ(AppendTitle(r), 0);
    ASSERT_EQ(LoadTitleList(), 0);
    // The price file exists but is empty, so any price stored by a refused import would show as
    // non-empty bytes.
    testing_store::WriteBytes(Path("ALLIANZ.KRS"), "", 0);
    const std::string listing = "03.06.1991 840400  61,20\n";
    testing_store::WriteBytes(Path("kurse.txt"), listing.data(), listing.size());
  }
  void TearDown() override {
    headless::Stop();
    TempDirTest::TearDown();
  }
  static void StoreProfile(const ImportProfile& p) {
    ASSERT_EQ(CreateEmptyProfileFileIfMissing(), 0);
    ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
    ASSERT_EQ(AppendProfile(p, ImportProfiles(Data())), 0);
    CloseProfileFile(ImportProfiles(Data()));
  }
};

// Each case removes the three files, prepares one fault and queues the answers in order: profile
// name, listing name, then a capture date or WPK when the profile needs one.
TEST_F(ImportRefusalTest, EachRefusalIsExplainedAndStoresNothing) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> typed;  // each followed by Enter
    std::vector<const char*> shown;
  } cases[] = {
      {"profile file unreadable", [&] { fs::create_directory(Path("Config.BTX")); }, {},
       {"Fehler beim Öffnen der", "BTX/ASCII-Konfigurationsdatei CONFIG.BTX"}},
      {"profile file empty", [&] { testing_store::WriteBytes(Path("Config.BTX"), "", 0); }, {},
       {"Die BTX/ASCII-Konfigurationsdatei", "CONFIG.BTX enthält keine Einträge"}},
      {"delimited settings unreadable",
       [&] {
         ImportProfile p = MakeTestProfile(1, "TT.MM.JJJJ", 2, 3, 3);
         ASSERT_NO_FATAL_FAILURE(testing_support::StoreDelimitedProfile(p));
         // The profile and its settings are stored first, then Config.CSV is replaced by a folder,
         // so the settings cannot be read.
         fs::remove(Path("Config.CSV"));
         fs::create_directory(Path("Config.CSV"));
       },
       {"test"},
       {"Fehler beim Öffnen/Lesen der", "CSV-Konfigurationsdatei CONFIG.CSV"}},
      {"listing cannot be opened",
       [&] {
         StoreProfile(MakeTestProfile(1, "TT.MM.JJJJ", 12, 20, 24));
         // A folder carries the listing's name, so the name is accepted but cannot be opened as a
         // file.
         fs::create_directory(Path("ordner.txt"));
       },
       {"test", "ordner.txt"},
       {"Fehler beim Öffnen der Datei", "ordner.txt"}},
      {"capture date not valid", [&] { StoreProfile(MakeTestProfile(0, "", 12, 20, 24)); },
       {"test", "kurse.txt", "31021991"},
       {"Ungültiges Datum eingegeben !"}},
      {"unknown WPK", [&] { StoreProfile(MakeTestProfile(1, "TT.MM.JJJJ", 0, 20, 24)); },
       {"test", "kurse.txt", "999999"},
       {"Die Wertpapierkennummer ist nicht", "vorhanden. Bitte neu eingeben !"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all because some preparations leave folders.
    for (const char* name : {"Config.BTX", "Config.CSV", "ordner.txt"}) fs::remove_all(Path(name));
    c.prepare();
    // An ASSERT inside prepare only ends the lambda; this ends the test.
    if (HasFatalFailure()) return;
    // A fresh headless start per case clears earlier keys, so the date is fixed again.
    headless::Start({.mouse = false});
    headless::SetTodayForTests(1991, 6, 14);
    for (const std::string& text : c.typed) {
      headless::Keys(text);
      headless::Enter();
    }
    // ImportPrices runs until it waits for a key; the screen at that point is checked.
    const std::string screen = ScreenWhereItWaits(ImportPrices);
    for (const char* text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    EXPECT_EQ(testing_support::ReadAll(Path("ALLIANZ.KRS")), "");
    // Each case closes the profile file so the next one can remove it.
    CloseProfileFile(ImportProfiles(Data()));
  }
}

// A listing that is not there: the dialog asks for the name again and
// goes no further.
TEST_F(ImportRefusalTest, AMissingListingIsAskedForAgain) {
  StoreProfile(MakeTestProfile(1, "TT.MM.JJJJ", 12, 20, 24));
  headless::Keys("test");
  headless::Enter();
  headless::Keys("fehlt.txt");
  headless::Enter();
  const std::string screen = ScreenWhereItWaits(ImportPrices);
  EXPECT_NE(screen.find("BTX/ASCII-Dateiname"), std::string::npos) << screen;
  // The dialog never reaches the capture date or any read count.
  EXPECT_EQ(screen.find("Erfassungsdatum"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Eingelesen"), std::string::npos) << screen;
  EXPECT_EQ(testing_support::ReadAll(Path("ALLIANZ.KRS")), "");
  CloseProfileFile(ImportProfiles(Data()));
}

}  // namespace
}  // namespace zov
