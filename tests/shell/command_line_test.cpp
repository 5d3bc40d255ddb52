/*
 * Tests RunCommandLine end to end: CSV import into price files, export, the title list, the report
 * and chart pictures, screen option parsing, help and version, and output lost on a full device.
 * The fixture makes three titles with empty price files in a temporary folder. Run appends --data,
 * captures output and errors, restores the working directory and releases the shared title list,
 * so each command reads the files afresh. Prices decodes a price file into "date kind price"
 * strings for comparison. The report and chart tests load the same data into the headless screen
 * and compare the dialogs with the commands' output.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <streambuf>

#include "analysis/parameters.h"
#include "analysis/technical_analysis.h"
#include "base/strings.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "maintenance/delimited_profiles.h"
#include "maintenance/import_profiles.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/graphics/png_writer.h"
#include "shell/shell.h"
#include "store/data_set.h"
#include "store/store_test_util.h"
#include "support/commands.h"
#include "support/profiles.h"
#include "ui/screen.h"

namespace zov {
namespace {

using testing_store::ReadBytes;
using testing_store::WriteBytes;
using testing_support::F;

// A data folder with three titles and the parameter record; each command
// runs in it as `zov COMMAND ... --data DIR`.
class CommandLineTest : public testing_store::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    // Each title has a WPK that --wpk-field rows can match; Kopie is the target of the export
    // round trip.
    AddTitle("Allianz", "ALLIANZ", "840400");
    AddTitle("Bayer", "BAYER", "575200");
    AddTitle("Kopie", "KOPIE", "999990");
    CloseTitleFile();
  }
  void AddTitle(const char* name, const char* dos, const char* wpk) {
    TitleRecord r = MakeNewTitleRecord(name, dos);
    r.WPK.Set(wpk);
    ASSERT_EQ(AppendTitle(r), 0);
    // An empty .KRS file gives the title a price file before any import.
    WriteBytes(Path(std::string(dos) + ".KRS"), "", 0);
  }
  // Runs the command line; the working directory is restored afterwards.
  int Run(std::vector<std::string> args) {
    args.push_back("--data");
    args.push_back(dir_);
    out_.str("");
    err_.str("");
    auto here = std::filesystem::current_path();
    int rc = RunCommandLine(args, out_, err_);
    // No command line in these tests may fall back to starting the screen.
    EXPECT_NE(rc, kRunScreen);
    std::filesystem::current_path(here);
    // Data() is shared: releasing its list and closing the title file means the next Run, and the
    // test's own file reads, see only what is on disk.
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    return rc;
  }
  void Text(const std::string& name, const std::string& text) { WriteBytes(Path(name), text.data(), text.size()); }
  std::vector<std::string> Prices(const std::string& dos) {
    auto bytes = ReadBytes(Path(dos + ".KRS"));
    std::vector<std::string> out;
    // The price file is a sequence of 16-byte records; each whole record is copied into a
    // PriceRecord, and a trailing partial record is ignored.
    for (std::size_t i = 0; i + 16 <= bytes.size(); i += 16) {
      PriceRecord r;
      std::memcpy(&r, bytes.data() + i, 16);
      char buf[48];
      // Formats each record as date, kind character and price with two decimals, e.g. "20240603 T
      // 1061.20"; the tests treat kind T as a daily price.
      std::snprintf(buf, sizeof buf, "%s %c %.2f", r.Datum.Str().c_str(), r.Kurstyp, r.Kurs.ToDouble());
      out.push_back(buf);
    }
    return out;
  }
  // n daily prices from 01.03.2024 on, Monday to Friday, as a CSV of
  // ISO dates for the import.
  std::string Series(int n) {
    // A header row, then n rows separated by ','; the price is 100 + 20·sin(i/15) + 0.05i, so row
    // 0 gives 100.00.
    return "Datum,Kurs\n" +
           testing_support::WeekdayCsvLines(n, ',', [](int i) { return 100 + 20 * std::sin(i / 15.0) + i * 0.05; });
  }
  // Allianz with n prices, imported through the command line.
  void FillAllianz(int n) {
    Text("serie.csv", Series(n));
    // Separator, date format, decimal mark and header are all given, so nothing is left to
    // detection.
    ASSERT_EQ(Run({"import", "--csv", Path("serie.csv"), "--title", "Allianz", "--date-field", "1", "--price-field",
                   "2", "--separator", ",", "--date-format", "JJJJ-MM-TT", "--decimal", ".", "--header"}),
              0)
        << err_.str();
  }
  std::ostringstream out_, err_;
};

TEST_F(CommandLineTest, ImportsSemicolonsGermanDatesAndDecimalCommas) {
  // Rows of date, WPK and price: grouping points, decimal commas, and one date without leading
  // zeros.
  Text("bank.csv",
       "03.06.2024;840400;1.061,20\n"
       "03.06.2024;575200;45,1\n"
       "4.6.2024;840400;1.070,00\n");
  // --wpk-field sends each row to the title with that WPK instead of to a single --title.
  EXPECT_EQ(Run({"import", "--csv", Path("bank.csv"), "--wpk-field", "2", "--date-field", "1", "--price-field", "3"}),
            kExitDone)
      << err_.str();
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 1061.20", "20240604 T 1070.00"}));
  EXPECT_EQ(Prices("BAYER"), (std::vector<std::string>{"20240603 T 45.10"}));
  // The summary counts three rows read, none passed over and no unknown WPK.
  EXPECT_EQ(out_.str(), "Eingelesen: 3, übergangen: 0, WPK unbekannt: 0\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(CommandLineTest, ImportsByAStoredProfileAnIsoCommaFileWithHeaderAndQuotes) {
  // The profile as the dialog stores it: 45 bytes in Config.BTX, the rest
  // in Config.CSV.
  ImportProfile p = MakeNewProfile();
  // The stored name is padded with blanks, while the command asks for "broker" in lower case, so
  // the lookup must ignore both case and padding.
  p.ProviderName.Set("Broker                   ");
  p.DateColumn = 2;
  p.DateFormat.Set("JJJJ/MM/TT");
  // One column both as the start and the end of the price selects the Close column alone.
  p.PriceFromColumn = p.PriceToColumn = 4;
  p.StartLine.Set(2);
  DelimitedSettings csv;
  csv.Separator = ',';
  csv.Decimal = '.';
  ASSERT_NO_FATAL_FAILURE(testing_support::StoreDelimitedProfile(p, csv));
  // Quoted fields contain commas that must not split them, and the prices use grouping commas with
  // a decimal point.
  Text("hist.csv",
       "\"Name\",\"Date\",\"Open\",\"Close\"\n"
       "\"Allianz, Namensaktie\",\"2024-06-03\",\"1,060.00\",\"1,061.20\"\n"
       "\"Allianz, Namensaktie\",\"2024-06-04\",\"1,061.00\",\"1,070.5\"\n");
  // --title is given the WPK here instead of the name.
  EXPECT_EQ(Run({"import", "broker", Path("hist.csv"), "--title", "840400"}), kExitDone) << err_.str();
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 1061.20", "20240604 T 1070.50"}));
}

TEST_F(CommandLineTest, PassedOverLinesAreReportedAndTheExitStatusTellsTheOutcome) {
  // Fields 1, 2 and 3 hold date, WPK and price; separator, date format and decimal mark are the
  // defaults.
  const std::vector<std::string> many = {"import", "--csv", Path("k.csv"), "--wpk-field", "2", "--date-field", "1",
                                         "--price-field", "3"};
  // Every line taken: 0.
  Text("k.csv", "03.06.2024;840400;10,00\n");
  EXPECT_EQ(Run(many), kExitDone);

  // Lines that would need a question are passed over: 1.
  Text("k.csv",
       "04.06.2024;840400;11,00\n"
       "08.06.2024;840400;12,00\n"  // a Saturday
       "31.06.2024;840400;12,00\n"  // no date
       "05.06.2024;840400;abc\n"
       "04.06.2024;840400;11,50\n"  // not after the last price
       "05.06.2024;123456;1,00\n"
       "06.06.2024;575200;50,00\n");
  EXPECT_EQ(Run(many), kExitPassedOver);
  EXPECT_EQ(out_.str(), "Eingelesen: 2, übergangen: 4, WPK unbekannt: 1\n");
  EXPECT_EQ(err_.str(),
            "zov: Zeile 2: Datum 08.06.2024 ist ein Samstag oder Sonntag - übergangen\n"
            "zov: Zeile 3: Datum 31.06.2024 ungültig - übergangen\n"
            "zov: Zeile 4: Kurswert abc ist keine Zahl über 0 - übergangen\n"
            "zov: Zeile 5: Datum 04.06.2024 liegt nicht nach dem letzten Kurs von Allianz - übergangen\n"
            "zov: Zeile 6: WPK 123456 unbekannt - übergangen\n");
  // The first 11.00 on 04.06 stays, and the later 11.50 for the same day is refused.
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 10.00", "20240604 T 11.00"}));

  // Errors: 2, with a message, and nothing written.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } errors[] = {
      {{"import", "nirgends", Path("k.csv")}, "Profil nirgends nicht in Config.BTX"},
      {{"import", "--csv", Path("fehlt.csv"), "--title", "Allianz", "--date-field", "1", "--price-field", "3"},
       "fehlt.csv nicht gefunden"},
      {{"import", "--csv", Path("k.csv"), "--title", "Niemand", "--date-field", "1", "--price-field", "3"},
       "Titel Niemand nicht gefunden"},
      {{"import", "--csv", Path("k.csv"), "--date-field", "1", "--price-field", "3"}, "--title NAME oder --wpk-field"},
      {{"export", "Niemand"}, "Titel Niemand nicht gefunden"},
  };
  for (const auto& c : errors) {
    EXPECT_EQ(Run(c.args), kExitError) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  // None of the failing runs stored anything, so the two prices are still all there is.
  EXPECT_EQ(Prices("ALLIANZ").size(), 2u);

  // A price file that cannot be written: the run stops and takes out what
  // it stored, as the dialog's abort with deletion does.
  std::filesystem::remove(Path("BAYER.KRS"));
  // A folder in place of the second title's price file makes writing its prices fail. The first
  // title's 07.06 row, stored before that, must be taken out again, so its prices end as they
  // began.
  std::filesystem::create_directory(Path("BAYER.KRS"));
  Text("k.csv", "07.06.2024;840400;12,00\n10.06.2024;575200;50,00\n11.06.2024;840400;13,00\n");
  EXPECT_EQ(Run(many), kExitError);
  EXPECT_NE(err_.str().find("Kursdatei"), std::string::npos) << err_.str();
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 10.00", "20240604 T 11.00"}));
}

// Every shape of a listing, read through the command: what is stored, the
// exit status and the message. Nothing is stored that the file did not
// plainly say.
TEST_F(CommandLineTest, ImportStoresOnlyWhatTheFileSaid) {
  // 240 blanks push the price past the 255th character of its line.
  const std::string blanks(240, ' ');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> options;  // besides --csv FILE --title Allianz
    int exit;
    std::vector<std::string> stored;  // Allianz's daily prices
    std::string message;              // a part of the error output ("" none)
  } cases[] = {
      {"grouping points with the decimal comma",
       "03.06.2024;1.061\n04.06.2024;18.300\n05.06.2024;1.061,20\n06.06.2024;947,26\n",
       {},
       kExitDone,
       {"20240603 T 1061.00", "20240604 T 18300.00", "20240605 T 1061.20", "20240606 T 947.26"},
       ""},
      {"a point that is no grouping mark", "03.06.2024;1,061.20\n04.06.2024;61.20\n05.06.2024;10,00\n",
       {}, kExitPassedOver, {"20240605 T 10.00"},
       "zov: Zeile 1: Kurswert 1,061.20 ist keine Zahl über 0 - übergangen\n"
       "zov: Zeile 2: Kurswert 61.20 ist keine Zahl über 0 - übergangen\n"},
      {"grouping commas with the decimal point", "2024-06-03,\"1,061.20\"\n2024-06-04,\"947,26\"\n",
       {"--separator", ",", "--decimal", ".", "--date-format", "JJJJ-MM-TT"}, kExitPassedOver,
       {"20240603 T 1061.20"}, "Zeile 2: Kurswert 947,26 ist keine Zahl über 0"},
      {"a price beyond the 255th character", "03.06.2024;" + blanks + "1234,56\n04.06.2024;" + blanks + "1.234,56\n",
       {}, kExitDone, {"20240603 T 1234.56", "20240604 T 1234.56"}, ""},
      {"two-digit years", "15.06.90;10,00\n03.06.24;11,00\n", {"--date-format", "TT.MM.JJ"}, kExitDone,
       {"19900615 T 10.00", "20240603 T 11.00"}, ""},
      {"a two-digit year under four digits", "21.12.98;10,00\n22.12.98;11,00\n", {}, kExitError, {},
       "alle passen zu TT.MM.JJ: --date-format TT.MM.JJ angeben - nichts eingelesen"},
      {"zero, negative and tiny prices", "03.06.2024;0,00\n04.06.2024;-5,20\n05.06.2024;1e-50\n06.06.2024;10,00\n",
       {}, kExitPassedOver, {"20240606 T 10.00"},
       "zov: Zeile 1: Kurswert 0,00 ist keine Zahl über 0 - übergangen\n"
       "zov: Zeile 2: Kurswert -5,20 ist keine Zahl über 0 - übergangen\n"
       "zov: Zeile 3: Kurswert 1e-50 ist keine Zahl über 0 - übergangen\n"},
      {"month first under day first", "06/03/2024;10,00\n06/13/2024;11,00\n06/14/2024;12,00\n", {}, kExitError, {},
       "2 Zeilen (erste: Zeile 2) haben kein gültiges Datum im angegebenen Format, alle passen zu MM/TT/JJJJ"},
      {"a Ctrl-Z inside the file", "03.06.2024;10,00\n04.06.2024;11,00\x1A\n05.06.2024;12,00\n06.06.2024;13,00\r\n\x1A",
       {}, kExitPassedOver, {"20240603 T 10.00", "20240605 T 12.00", "20240606 T 13.00"},
       "zov: Zeile 2: Strg-Z (altes Dateiende) mitten in der Datei - übergangen\n"},
      {"newest first", "Datum;Kurs\n05.06.2024;12,00\n04.06.2024;11,00\n\n03.06.2024;10,00\n", {"--header"},
       kExitDone, {"20240603 T 10.00", "20240604 T 11.00", "20240605 T 12.00"}, ""},
      {"newest first with a refused line", "05.06.2024;12,00\n04.06.2024;abc\n03.06.2024;10,00\n", {},
       kExitPassedOver, {"20240603 T 10.00", "20240605 T 12.00"}, "zov: Zeile 2: Kurswert abc ist keine Zahl"},
      {"compact dates", "20240603;10,00\n20240604;11,00\n", {"--date-format", "JJJJMMTT"}, kExitDone,
       {"20240603 T 10.00", "20240604 T 11.00"}, ""},
      {"not a text file", "03.06.2024;10,00\n" + std::string(1, '\0') + "\n", {}, kExitError, {},
       "ist keine Textdatei - nichts eingelesen"},
      {"a line beyond 64 KiB", "03.06.2024;10,00\n" + std::string(70000, '1') + "\n", {}, kExitError, {},
       "ist keine Textdatei - nichts eingelesen"},
      {"an empty file", "", {}, kExitPassedOver, {}, "zov import: keine Zeile gelesen\n"},
      {"a date that is none", "31.06.2024;10,00\n03.06.2024;11,00\n", {}, kExitPassedOver, {"20240603 T 11.00"},
       "zov: Zeile 1: Datum 31.06.2024 ungültig - übergangen\n"},
  };
  // Among the cases: a year like 98 is refused under the four-digit default with a hint to the
  // two-digit format, and dates like 06/13 that only fit month first are refused with the format
  // they do fit.
  for (const auto& c : cases) {
    // Each case starts from an empty price file.
    WriteBytes(Path("ALLIANZ.KRS"), "", 0);
    Text("k.csv", c.text);
    std::vector<std::string> args = {"import", "--csv", Path("k.csv"), "--title", "Allianz", "--date-field", "1",
                                     "--price-field", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(args), c.exit) << c.what << "\n" << err_.str();
    std::vector<std::string> daily;
    // Only daily records are compared, because the file can also hold weekly and monthly averages.
    for (const std::string& r : Prices("ALLIANZ"))
      if (r.find(" T ") != std::string::npos) daily.push_back(r);
    EXPECT_EQ(daily, c.stored) << c.what;
    if (c.message.empty())
      EXPECT_EQ(err_.str(), "") << c.what;
    else
      EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << "\n" << err_.str();
    // The import's scratch file must be gone after every outcome, error or not.
    EXPECT_FALSE(std::filesystem::exists(Path("TempZov.~~~"))) << c.what;
  }
}

// Files as price pages and banks export them, given without any option of
// their form: what is detected, what a dry run shows, and what is stored.
TEST_F(CommandLineTest, ImportDetectsTheFormOfRealWorldFiles) {
  // A German price page export: ';' separator, decimal comma, grouping points, newest row first,
  // and a UTF-8 character in the header.
  const std::string german = "Datum;Er\xC3\xB6" "ffnung;Hoch;Tief;Schluss;Volumen\n"
                             "14.06.2024;1.050,00;1.070,00;1.040,00;1.061,20;12.345\n"
                             "13.06.2024;1.040,00;1.055,00;1.030,00;1.050,50;9.876\n"
                             "12.06.2024;1.030,00;1.045,00;1.020,00;1.040,00;10.001\n";
  std::string latin1 = german;
  // The same text with that character as a single byte, for the ISO-8859-1 case.
  latin1.replace(latin1.find("\xC3\xB6"), 2, "\xF6");
  struct Case {
    const char* what;
    std::string text;
    int exit;
    std::string detected;              // the line on the error output
    std::string dryRun;                // the output of --dry-run
    std::vector<std::string> stored;   // Allianz's daily prices after the import
  } cases[] = {
      {"international, with a row of nulls",
       "Date,Open,High,Low,Close,Adj Close,Volume\n"
       "2024-06-03,10.50,11.00,10.00,10.75,10.70,12345\n"
       "2024-06-04,null,null,null,null,null,null\n"
       "2024-06-05,10.80,11.20,10.60,11.05,11.00,23456\n",
       kExitPassedOver, "erkannt: Trennzeichen ,, Dezimalzeichen ., Kopfzeile, Datum Feld 1 (JJJJ-MM-TT), Kurs Feld 5 (Close)",
       "Probelauf, nichts gespeichert:\n2024-06-03 10.75\n2024-06-05 11.05\n"
       "Eingelesen würden: 2, übergangen: 1, WPK unbekannt: 0\n",
       {"20240603 T 10.75", "20240605 T 11.05"}},
      {"German, UTF-8 with signature, newest first", "\xEF\xBB\xBF" + german, kExitDone,
       "erkannt: Trennzeichen ;, Dezimalzeichen ,, Kopfzeile, Datum Feld 1 (TT.MM.JJJJ), Kurs Feld 5 (Schluss)",
       "Probelauf, nichts gespeichert:\n2024-06-12 1040.00\n2024-06-13 1050.50\n2024-06-14 1061.20\n"
       "Eingelesen würden: 3, übergangen: 0, WPK unbekannt: 0\n",
       {"20240612 T 1040.00", "20240613 T 1050.50", "20240614 T 1061.20"}},
      {"German, ISO-8859-1, newest first", latin1, kExitDone,
       "erkannt: Trennzeichen ;, Dezimalzeichen ,, Kopfzeile, Datum Feld 1 (TT.MM.JJJJ), Kurs Feld 5 (Schluss)", "",
       {"20240612 T 1040.00", "20240613 T 1050.50", "20240614 T 1061.20"}},
      {"tab, the only number", "Datum\tKurs\n13.06.2024\t61,20\n14.06.2024\t62,00\n", kExitDone,
       "erkannt: Trennzeichen tab, Dezimalzeichen ,, Kopfzeile, Datum Feld 1 (TT.MM.JJJJ), Kurs Feld 2 (Kurs)", "",
       {"20240613 T 61.20", "20240614 T 62.00"}},
      {"dates that read day first and month first", "03.06.2024;61,20\n04.06.2024;62,00\n", kExitError,
       "Form der Datei nicht erkannt - bitte --date-format angeben", "", {}},
      {"numbers that may group", "13.06.2024;1.061\n14.06.2024;1.062\n", kExitError,
       "Form der Datei nicht erkannt - bitte --decimal angeben", "", {}},
  };
  for (const auto& c : cases) {
    WriteBytes(Path("ALLIANZ.KRS"), "", 0);
    Text("k.csv", c.text);
    // Cases with a dry-run text run it first; it must print the rows it would store and leave the
    // price file empty.
    if (!c.dryRun.empty()) {
      EXPECT_EQ(Run({"import", "--csv", Path("k.csv"), "--title", "Allianz", "--dry-run"}), c.exit) << c.what;
      EXPECT_EQ(out_.str(), c.dryRun) << c.what;
      EXPECT_TRUE(Prices("ALLIANZ").empty()) << c.what;
    }
    EXPECT_EQ(Run({"import", "--csv", Path("k.csv"), "--title", "Allianz"}), c.exit) << c.what << "\n" << err_.str();
    // The detected form is reported on the error output even when the import succeeds.
    EXPECT_NE(err_.str().find(c.detected), std::string::npos) << c.what << "\n" << err_.str();
    std::vector<std::string> daily;
    for (const std::string& r : Prices("ALLIANZ"))
      if (r.find(" T ") != std::string::npos) daily.push_back(r);
    EXPECT_EQ(daily, c.stored) << c.what;
  }
  // A dry run shows the first and the last five rows of a long file.
  Text("lang.csv", Series(30));
  // For 30 rows: the first line, five rows, "...", five rows and the summary make 13 lines.
  EXPECT_EQ(Run({"import", "--csv", Path("lang.csv"), "--title", "Kopie", "--dry-run"}), kExitDone) << err_.str();
  std::string shown = out_.str();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 13) << shown;
  EXPECT_NE(shown.find("\n...\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Eingelesen würden: 30, übergangen: 0"), std::string::npos) << shown;
}

// What the command says never carries a file's control bytes to the
// terminal, and a run leaves no scratch file behind.
TEST_F(CommandLineTest, ImportMessagesAreOneLineOfPlainText) {
  // The price field holds terminal control bytes; the message about the field must not pass them
  // on.
  Text("k.csv", "03.06.2024;840400;\x1B]0;pwned\x07\n04.06.2024;840400;11,00\n");
  EXPECT_EQ(Run({"import", "--csv", Path("k.csv"), "--wpk-field", "2", "--date-field", "1", "--price-field", "3"}),
            kExitPassedOver);
  EXPECT_EQ(err_.str().find('\x1B'), std::string::npos) << err_.str();
  EXPECT_EQ(err_.str().find('\x07'), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("zov: Zeile 1: Kurswert"), std::string::npos) << err_.str();
  EXPECT_FALSE(std::filesystem::exists(Path("TempZov.~~~")));

  // The message for a missing file ends right after its name.
  EXPECT_EQ(Run({"import", "--csv", Path("fehlt.csv"), "--title", "Allianz", "--date-field", "1", "--price-field",
                 "2"}),
            kExitError);
  EXPECT_NE(err_.str().find("fehlt.csv nicht gefunden\n"), std::string::npos) << err_.str();

  // --from later than --to is refused with exactly one line.
  EXPECT_EQ(Run({"export", "Allianz", "--from", "2024-06-05", "--to", "2024-06-03"}), kExitError);
  EXPECT_EQ(err_.str(), "zov export: --from 2024-06-05 liegt nach --to 2024-06-03\n");

  // A data folder that takes no files is named as such.
  if (geteuid() != 0) {
    // Write permission is removed only for this one run and given back before anything is
    // asserted, so a failed expectation cannot leave the folder locked.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_EQ(Run({"import", "--csv", Path("k.csv"), "--wpk-field", "2", "--date-field", "1", "--price-field", "3"}),
              kExitError);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_NE(err_.str().find("ist schreibgeschützt - nichts eingelesen"), std::string::npos) << err_.str();
    // The message names the folder, never the scratch file.
    EXPECT_EQ(err_.str().find("TempZov"), std::string::npos) << err_.str();
  }
}

TEST_F(CommandLineTest, ExportedPricesImportBackIntoTheSamePriceFile) {
  FillAllianz(300);
  auto original = ReadBytes(Path("ALLIANZ.KRS"));
  // More than 300 records, because the file also holds the weekly and monthly averages.
  ASSERT_GT(original.size(), 300u * 16);  // weekly and monthly averages too
  ASSERT_EQ(Run({"export", "Allianz"}), kExitDone);
  std::string csv = out_.str();
  // The first row checks the date form and the two decimals: row 0 of Series is 100.00.
  EXPECT_EQ(csv.substr(0, csv.find('\n', 12) + 1), "Datum,Kurs\n2024-03-01,100.00\n");
  Text("export.csv", csv);
  ASSERT_EQ(Run({"import", "--csv", Path("export.csv"), "--title", "Kopie", "--date-field", "1", "--price-field", "2",
                 "--separator", ",", "--date-format", "JJJJ-MM-TT", "--decimal", ".", "--header"}),
            kExitDone)
      << err_.str();
  // Importing the export into Kopie must rebuild the same file byte for byte, averages included.
  EXPECT_EQ(ReadBytes(Path("KOPIE.KRS")), original);

  // Kinds, dates and JSON.
  ASSERT_EQ(Run({"export", "ALLIANZ", "--kind", "M", "--from", "01.04.2024", "--to", "2024-05-31", "--format", "json"}),
            kExitDone);
  // (an average prints with the digits that read back as the stored value)
  EXPECT_EQ(out_.str(),
            "[\n  {\"Datum\": \"2024-04-30\", \"Kurs\": 117.3368181818},\n"
            "  {\"Datum\": \"2024-05-31\", \"Kurs\": 94.6900000002}\n]\n");
}

TEST_F(CommandLineTest, TitlesListEveryField) {
  ASSERT_EQ(Run({"titles"}), kExitDone);
  // The CSV header lists every title field; fields never set stay empty, KursMin and KursMax
  // included.
  EXPECT_EQ(out_.str(),
            "Aktienname,DosName,Branche,IndexKz,Boersenplatz,Nennwert,WPK,ReutersKz,KursMin,KursMax\n"
            "Allianz,ALLIANZ,,,,,840400,,,\n"
            "Bayer,BAYER,,,,,575200,,,\n"
            "Kopie,KOPIE,,,,,999990,,,\n");
  ASSERT_EQ(Run({"titles", "--format", "json"}), kExitDone);
  // In JSON the unset minimum and maximum are null, not empty strings.
  EXPECT_NE(out_.str().find("{\"Aktienname\": \"Bayer\", \"DosName\": \"BAYER\", \"Branche\": \"\", \"IndexKz\": \"\", "
                            "\"Boersenplatz\": \"\", \"Nennwert\": \"\", \"WPK\": \"575200\", \"ReutersKz\": \"\", "
                            "\"KursMin\": null, \"KursMax\": null}"),
            std::string::npos)
      << out_.str();
  // Nothing of the data folder changed.
  EXPECT_FALSE(std::filesystem::exists(Path("Config.BTX")));
}

TEST_F(CommandLineTest, ReportIsTheDialogsReport) {
  FillAllianz(320);
  ASSERT_EQ(Run({"report", "Allianz"}), kExitDone) << err_.str();
  std::vector<std::string> lines;
  std::istringstream in(out_.str());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 10u);

  // The dialog's report step on the same data, on the headless screen.
  std::filesystem::current_path(dir_);
  ASSERT_EQ(LoadConfig(), 0);
  ASSERT_EQ(LoadTitleList(), 0);
  headless::Start({.mouse = false});
  StartToolkit();
  AnalysisSelection sel;
  sel.Title = FindTitleByName("Allianz");
  // The headless screen has no scripted keys, so the report throws ScriptExhausted when it waits
  // for one; catching it leaves the filled screen to compare.
  try {
    RunAnalysisReport(sel);
    FAIL() << "the report should wait for a key";
  } catch (const headless::ScriptExhausted&) {
  }
  // Screen row 4 holds the heading, compared with the first printed line after trimming.
  EXPECT_EQ(Trim(Cp437ToUtf8(headless::Row(4))), lines[0]);
  for (int row = 5; row <= 23 && static_cast<std::size_t>(row - 4) < lines.size(); ++row) {
    std::string shown = TrimRight(Cp437ToUtf8(headless::Row(row).substr(2, 75)));
    // 75 columns from column 2; the printed line goes through CP437 and back and is cut at 75
    // columns, so characters the screen cannot show, and the width, are treated alike on both
    // sides.
    std::string printed = TrimRight(Cp437ToUtf8(Utf8ToCp437(lines[static_cast<std::size_t>(row - 4)]).substr(0, 75)));
    EXPECT_EQ(shown, printed) << "row " << row;
  }
  headless::Stop();
}

TEST_F(CommandLineTest, ChartPictureIsTheDialogsChart) {
  FillAllianz(320);
  ASSERT_EQ(Run({"chart", "Allianz", "--png", Path("a.png"), "--average", "38,200", "--keys"}), kExitDone) << err_.str();
  PngPicture picture;
  ASSERT_EQ(ReadPng(Path("a.png"), picture), 0);
  // Without --size the picture is 640 x 480.
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);

  // The dialog: the title typed, F5 and F7; the picture when it waits.
  std::filesystem::current_path(dir_);
  headless::Start({.mouse = false});
  ASSERT_EQ(StartUp("VGA"), 0);
  headless::Keys("Allianz");
  headless::Enter();
  headless::Extended(63);  // F5
  headless::Extended(65);  // F7
  try {
    RunLineChart();
    FAIL() << "the chart should wait for a key";
  } catch (const headless::ScriptExhausted&) {
  }
  std::string diff;
  // Compares the picture with the screen from the top-left corner; diff receives a description of
  // any mismatch.
  EXPECT_EQ(ComparePictureWithScreen(picture, 0, 0, &diff), 0) << diff;
  // The chart's graphics are ended before the headless screen stops.
  EndChartGraphics();
  headless::Stop();

  // Point & Figure draws too; a title without prices is an error.
  EXPECT_EQ(Run({"pnf", "Allianz", "--png", Path("p.png"), "--reversal", "2"}), kExitDone) << err_.str();
  EXPECT_TRUE(std::filesystem::exists(Path("p.png")));
  // The second title has no prices.
  EXPECT_EQ(Run({"chart", "Bayer", "--png", Path("b.png")}), kExitError);
  // A study the prices cannot carry is reported; the rest is drawn.
  EXPECT_EQ(Run({"chart", "Allianz", "--kind", "M", "--average", "38", "--png", Path("m.png")}), kExitPassedOver);
  EXPECT_EQ(err_.str(), "zov chart: Nicht genügend Daten - Durchschnittslinie abgebrochen\n");
  EXPECT_TRUE(std::filesystem::exists(Path("m.png")));
  EXPECT_FALSE(std::filesystem::exists(Path("b.png")));
}

// One parser for the whole line: without a command word the options are
// the screen's; a command word after them runs the command.
TEST(CommandLineParse, ALineWithoutACommandStartsTheScreen) {
  // adapter, backend and dataDir are checked only for runs that would start the screen. A value
  // after --data is taken as the folder even when it looks like a command or an option, and the
  // last --data wins.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;  // the start of the messages
    const char* adapter = "";
    const char* backend = "";
    const char* dataDir = "";
  } cases[] = {
      {{}, kRunScreen, ""},
      {{"VGA", "--terminal"}, kRunScreen, "", "VGA", "terminal"},
      {{"--terminal", "herc", "EGA", "--window"}, kRunScreen, "", "herc", "window"},
      {{"--data", "import"}, kRunScreen, "", "", "", "import"},
      {{"--data", "--terminal"}, kRunScreen, "", "", "", "--terminal"},
      {{"--data", "a", "--data", "b", "--no-mouse"}, kRunScreen, "", "", "", "b"},
      {{"VGA", "--help"}, kExitDone, "Aufruf: zov [HERC|CGA|EGA|VGA] [Optionen]\n"},
      {{"VGA", "-h"}, kExitDone, "Aufruf: zov"},
      {{"VGA", "--farbe"}, kExitError, "zov: unbekannte Option --farbe\nAufruf: zov"},
      {{"--drive", "A=/tmp", "-x"}, kExitError, "zov: unbekannte Option -x\nAufruf: zov"},
      {{"VGA", "--data"}, kExitError, "zov: --data braucht einen Wert\nAufruf: zov"},
      {{"--graphics"}, kExitError, "zov: --graphics braucht einen Wert\nAufruf: zov"},
      {{"--drive", "A"}, kExitError, "zov: --drive erwartet X=ORDNER\n"},
      {{"--graphics", "bunt"}, kExitError, "zov: --graphics erwartet auto, kitty, sixel, iterm2, text oder blocks\n"},
      {{"--printer", "file:"}, kExitError, "zov: --printer: kein gültiges Druckerziel: file:\n"},
      // A command takes none of the screen's options or words.
      {{"--terminal", "titles"}, kExitError, "The following argument was not expected: --terminal"},
      {{"VGA", "titles"}, kExitError, "The following argument was not expected: VGA"},
      {{"--data", "/nicht/da", "titles"}, kExitError, "zov: Datenordner /nicht/da nicht gefunden\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::ostringstream out, err;
    ProgramOptions screen;
    const auto here = std::filesystem::current_path();
    // The screen's options are returned in screen rather than acted on.
    EXPECT_EQ(RunCommandLine(c.args, out, err, &screen), c.status);
    std::filesystem::current_path(here);
    // rfind at position 0 checks that the errors begin with said; an empty said matches any
    // output.
    EXPECT_EQ(err.str().rfind(c.said, 0), 0u) << err.str();
    // No case writes to standard output; help for the screen goes to the error stream.
    EXPECT_EQ(out.str(), "");
    if (c.status != kRunScreen) continue;
    EXPECT_EQ(screen.adapterArg, c.adapter);
    EXPECT_EQ(screen.backend, c.backend);
    EXPECT_EQ(screen.dataDir, c.dataDir);
  }
  ProgramOptions screen;
  std::ostringstream out, err;
  // Repeated --drive options are collected in order; the other options each set one field.
  ASSERT_EQ(RunCommandLine({"--no-mouse", "--drive", "A=/media/usb", "--drive", "B=/tmp", "--printer", "lp:Buero",
                            "--graphics", "sixel"},
                           out, err, &screen),
            kRunScreen);
  EXPECT_FALSE(screen.mouse);
  EXPECT_EQ(screen.driveMaps, (std::vector<std::string>{"A=/media/usb", "B=/tmp"}));
  EXPECT_EQ(screen.printer, "lp:Buero");
  EXPECT_EQ(screen.graphics, "sixel");
}

TEST_F(CommandLineTest, HelpListsTheCommandsAndTheirOptions) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"--help"}, out, err), kExitDone);
  for (const char* word : {"import", "export", "titles", "report", "chart", "pnf", "--data", "--version"})
    EXPECT_NE(out.str().find(word), std::string::npos) << word;
  out.str("");
  EXPECT_EQ(RunCommandLine({"import", "--help"}, out, err), kExitDone);
  for (const char* word : {"--csv", "--title", "--wpk-field", "--date-field", "--price-field", "--separator",
                           "--date-format", "--decimal", "--header"})
    EXPECT_NE(out.str().find(word), std::string::npos) << word;
  out.str("");
  EXPECT_EQ(RunCommandLine({"--version"}, out, err), kExitDone);
  // The version of the build: the project's, then the git description of a clone.
  EXPECT_TRUE(std::regex_match(out.str(), std::regex(R"(ZOV \d+\.\d+\.\d+( \(.+\))?\n)"))) << out.str();
  // A --kind value outside the known letters is an error.
  EXPECT_EQ(RunCommandLine({"export", "--kind", "X", "A"}, out, err), kExitError);
}

// A picture asked for in a folder that is not there: no picture, the
// reason, status 2.
TEST_F(CommandLineTest, PictureIntoAMissingFolderIsAnError) {
  FillAllianz(320);
  for (const char* command : {"chart", "pnf"}) {
    SCOPED_TRACE(command);
    const std::string png = Path("fehlt/bild.png");
    EXPECT_EQ(Run({command, "Allianz", "--png", png}), kExitError);
    // Exactly one line naming the picture and the missing folder, with nothing on standard output.
    EXPECT_EQ(err_.str(), "zov: Bild " + png + " nicht geschrieben: Ordner nicht gefunden\n");
    EXPECT_EQ(out_.str(), "");
    // The missing folder is not created.
    EXPECT_FALSE(std::filesystem::exists(Path("fehlt")));
  }
}

// An output that takes nothing: the device is full.
struct FullDevice : std::streambuf {
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A command whose output was lost says so and fails, even though its own
// work was done.
TEST_F(CommandLineTest, OutputLostOnAFullDeviceIsAnError) {
  FillAllianz(320);
  const std::vector<std::vector<std::string>> commands = {
      {"export", "Allianz"}, {"export", "Allianz", "--format", "json"}, {"titles"}, {"report", "Allianz"},
      {"--help"},           {"--version"}};
  for (auto args : commands) {
    SCOPED_TRACE(args[0]);
    // Commands get --data; --help and --version need no folder.
    if (args[0].rfind("--", 0) != 0) args.insert(args.end(), {"--data", dir_});
    FullDevice full;
    std::ostream out(&full);
    std::ostringstream err;
    auto here = std::filesystem::current_path();
    // The work is done but its output is lost, so the status must still be the error status, with
    // the message on err.
    EXPECT_EQ(RunCommandLine(args, out, err), kExitError);
    std::filesystem::current_path(here);
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    EXPECT_EQ(err.str(), "zov: die Ausgabe konnte nicht geschrieben werden\n");
  }
}

// The same through the program, its standard output on /dev/full.
TEST_F(CommandLineTest, ProgramOnAFullDeviceExitsWithTheError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "kein /dev/full";
  FillAllianz(320);
  for (const std::string command : {"export Allianz", "titles", "report Allianz"}) {
    SCOPED_TRACE(command);
    const std::string errFile = Path("err.txt");
    // ZOV_BINARY is the built program. The folder and the error file are quoted for the shell, and
    // standard output goes to /dev/full.
    const std::string line = std::string(ZOV_BINARY) + " " + command + " --data " +
                             testing_support::ShellQuoted(dir_) + " >/dev/full 2>" + testing_support::ShellQuoted(errFile);
    int status = std::system(line.c_str());
    // The program must end through exit with the error status, not be killed by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitError);
    auto bytes = ReadBytes(errFile);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "zov: die Ausgabe konnte nicht geschrieben werden\n");
  }
}

}  // namespace
}  // namespace zov
