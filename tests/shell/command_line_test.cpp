#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "analysis/parameters.h"
#include "analysis/technical_analysis.h"
#include "base/strings.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "maintenance/delimited_profiles.h"
#include "maintenance/import_profiles.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/png_writer.h"
#include "shell/shell.h"
#include "store/store_test_util.h"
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
    AddTitle("Allianz", "ALLIANZ", "840400");
    AddTitle("Bayer", "BAYER", "575200");
    AddTitle("Kopie", "KOPIE", "999990");
    CloseTitleFile();
  }
  void AddTitle(const char* name, const char* dos, const char* wpk) {
    TitleRecord r = MakeNewTitleRecord(name, dos);
    r.WPK.Set(wpk);
    ASSERT_EQ(AppendTitle(r), 0);
    WriteBytes(Path(std::string(dos) + ".KRS"), "", 0);
  }
  // Runs the command line; the working directory is restored afterwards.
  int Run(std::vector<std::string> args) {
    args.push_back("--data");
    args.push_back(dir_);
    out_.str("");
    err_.str("");
    auto here = std::filesystem::current_path();
    EXPECT_TRUE(IsCommandLine(args));
    int rc = RunCommandLine(args, out_, err_);
    std::filesystem::current_path(here);
    FreeTitleList(Titles);
    CloseTitleFile();
    return rc;
  }
  void Text(const std::string& name, const std::string& text) { WriteBytes(Path(name), text.data(), text.size()); }
  std::vector<std::string> Prices(const std::string& dos) {
    auto bytes = ReadBytes(Path(dos + ".KRS"));
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 16 <= bytes.size(); i += 16) {
      PriceRecord r;
      std::memcpy(&r, bytes.data() + i, 16);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%s %c %.2f", r.Datum.Str().c_str(), r.Kurstyp, r.Kurs.ToDouble());
      out.push_back(buf);
    }
    return out;
  }
  // n daily prices from 01.03.2024 on, Monday to Friday, as a CSV of
  // ISO dates for the import.
  std::string Series(int n) {
    std::string csv = "Datum,Kurs\n";
    int y = 2024, m = 3, d = 1, wd = 5;  // 01.03.2024 was a Friday
    for (int i = 0; i < n;) {
      if (wd != 0 && wd != 6) {
        char line[48];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f\n", y, m, d, 100 + 20 * std::sin(i / 15.0) + i * 0.05);
        csv += line;
        ++i;
      }
      wd = (wd + 1) % 7;
      static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      if (++d > kDays[m - 1] + (m == 2 && y % 4 != 0 ? -1 : 0)) {
        d = 1;
        if (++m > 12) m = 1, ++y;
      }
    }
    return csv;
  }
  // Allianz with n prices, imported through the command line.
  void FillAllianz(int n) {
    Text("serie.csv", Series(n));
    ASSERT_EQ(Run({"import", "--csv", Path("serie.csv"), "--title", "Allianz", "--date-field", "1", "--price-field",
                   "2", "--separator", ",", "--date-format", "JJJJ-MM-TT", "--decimal", ".", "--header"}),
              0)
        << err_.str();
  }
  std::ostringstream out_, err_;
};

TEST_F(CommandLineTest, ImportsSemicolonsGermanDatesAndDecimalCommas) {
  Text("bank.csv",
       "03.06.2024;840400;1.061,20\n"
       "03.06.2024;575200;45,1\n"
       "4.6.2024;840400;1.070,00\n");
  EXPECT_EQ(Run({"import", "--csv", Path("bank.csv"), "--wpk-field", "2", "--date-field", "1", "--price-field", "3"}),
            kExitDone)
      << err_.str();
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 1061.20", "20240604 T 1070.00"}));
  EXPECT_EQ(Prices("BAYER"), (std::vector<std::string>{"20240603 T 45.10"}));
  EXPECT_EQ(out_.str(), "Eingelesen: 3, übergangen: 0, WPK unbekannt: 0\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(CommandLineTest, ImportsByAStoredProfileAnIsoCommaFileWithHeaderAndQuotes) {
  // The profile as the dialog stores it: 45 bytes in Config.BTX, the rest
  // in Config.CSV.
  ImportProfile p = MakeNewProfile();
  p.ProviderName.Set("Broker                   ");
  p.DateColumn = 2;
  p.DateFormat.Set("JJJJ/MM/TT");
  p.PriceFromColumn = p.PriceToColumn = 4;
  p.StartLine.Set(2);
  DelimitedSettings csv;
  csv.Separator = ',';
  csv.Decimal = '.';
  ASSERT_NO_FATAL_FAILURE(testing_support::StoreDelimitedProfile(p, csv));
  Text("hist.csv",
       "\"Name\",\"Date\",\"Open\",\"Close\"\n"
       "\"Allianz, Namensaktie\",\"2024-06-03\",\"1,060.00\",\"1,061.20\"\n"
       "\"Allianz, Namensaktie\",\"2024-06-04\",\"1,061.00\",\"1,070.5\"\n");
  EXPECT_EQ(Run({"import", "broker", Path("hist.csv"), "--title", "840400"}), kExitDone) << err_.str();
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 1061.20", "20240604 T 1070.50"}));
}

TEST_F(CommandLineTest, PassedOverLinesAreReportedAndTheExitStatusTellsTheOutcome) {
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
            "zov: Zeile 3: Datum ungültig - übergangen\n"
            "zov: Zeile 4: Kurswert abc ist keine Zahl über 0 - übergangen\n"
            "zov: Zeile 5: Datum 04.06.2024 liegt nicht nach dem letzten Kurs von Allianz - übergangen\n"
            "zov: Zeile 6: WPK 123456 unbekannt - übergangen\n");
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 10.00", "20240604 T 11.00"}));

  // Errors: 2, with a message, and nothing written.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } errors[] = {
      {{"import", "nirgends", Path("k.csv")}, "Profil nirgends nicht in Config.BTX"},
      {{"import", "--csv", Path("fehlt.csv"), "--title", "Allianz", "--date-field", "1", "--price-field", "3"},
       "fehlt.csv nicht lesbar"},
      {{"import", "--csv", Path("k.csv"), "--title", "Niemand", "--date-field", "1", "--price-field", "3"},
       "Titel Niemand nicht gefunden"},
      {{"import", "--csv", Path("k.csv"), "--date-field", "1", "--price-field", "3"}, "--title NAME oder --wpk-field"},
      {{"export", "Niemand"}, "Titel Niemand nicht gefunden"},
  };
  for (const auto& c : errors) {
    EXPECT_EQ(Run(c.args), kExitError) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  EXPECT_EQ(Prices("ALLIANZ").size(), 2u);

  // A price file that cannot be written: the run stops and takes out what
  // it stored, as the dialog's abort with deletion does.
  std::filesystem::remove(Path("BAYER.KRS"));
  std::filesystem::create_directory(Path("BAYER.KRS"));
  Text("k.csv", "07.06.2024;840400;12,00\n10.06.2024;575200;50,00\n11.06.2024;840400;13,00\n");
  EXPECT_EQ(Run(many), kExitError);
  EXPECT_NE(err_.str().find("Kursdatei"), std::string::npos) << err_.str();
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<std::string>{"20240603 T 10.00", "20240604 T 11.00"}));
}

TEST_F(CommandLineTest, ExportedPricesImportBackIntoTheSamePriceFile) {
  FillAllianz(300);
  auto original = ReadBytes(Path("ALLIANZ.KRS"));
  ASSERT_GT(original.size(), 300u * 16);  // weekly and monthly averages too
  ASSERT_EQ(Run({"export", "Allianz"}), kExitDone);
  std::string csv = out_.str();
  EXPECT_EQ(csv.substr(0, csv.find('\n', 12) + 1), "Datum,Kurs\n2024-03-01,100.00\n");
  Text("export.csv", csv);
  ASSERT_EQ(Run({"import", "--csv", Path("export.csv"), "--title", "Kopie", "--date-field", "1", "--price-field", "2",
                 "--separator", ",", "--date-format", "JJJJ-MM-TT", "--decimal", ".", "--header"}),
            kExitDone)
      << err_.str();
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
  EXPECT_EQ(out_.str(),
            "Aktienname,DosName,Branche,IndexKz,Boersenplatz,Nennwert,WPK,ReutersKz,KursMin,KursMax\n"
            "Allianz,ALLIANZ,,,,,840400,,9999999.99,0.00\n"
            "Bayer,BAYER,,,,,575200,,9999999.99,0.00\n"
            "Kopie,KOPIE,,,,,999990,,9999999.99,0.00\n");
  ASSERT_EQ(Run({"titles", "--format", "json"}), kExitDone);
  EXPECT_NE(out_.str().find("{\"Aktienname\": \"Bayer\", \"DosName\": \"BAYER\", \"Branche\": \"\", \"IndexKz\": \"\", "
                            "\"Boersenplatz\": \"\", \"Nennwert\": \"\", \"WPK\": \"575200\", \"ReutersKz\": \"\", "
                            "\"KursMin\": 9999999.99, \"KursMax\": 0.00}"),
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
  try {
    RunAnalysisReport(sel);
    FAIL() << "the report should wait for a key";
  } catch (const headless::ScriptExhausted&) {
  }
  EXPECT_EQ(Trim(Cp437ToUtf8(headless::Row(4))), lines[0]);
  for (int row = 5; row <= 23 && static_cast<std::size_t>(row - 4) < lines.size(); ++row) {
    std::string shown = TrimRight(Cp437ToUtf8(headless::Row(row).substr(2, 75)));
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
  EXPECT_EQ(ComparePictureWithScreen(picture, 0, 0, &diff), 0) << diff;
  EndChartGraphics();
  headless::Stop();

  // Point & Figure draws too; a title without prices is an error.
  EXPECT_EQ(Run({"pnf", "Allianz", "--png", Path("p.png"), "--reversal", "2"}), kExitDone) << err_.str();
  EXPECT_TRUE(std::filesystem::exists(Path("p.png")));
  EXPECT_EQ(Run({"chart", "Bayer", "--png", Path("b.png")}), kExitError);
  // A study the prices cannot carry is reported; the rest is drawn.
  EXPECT_EQ(Run({"chart", "Allianz", "--kind", "M", "--average", "38", "--png", Path("m.png")}), kExitPassedOver);
  EXPECT_EQ(err_.str(), "zov chart: Nicht genügend Daten - Durchschnittslinie abgebrochen\n");
  EXPECT_TRUE(std::filesystem::exists(Path("m.png")));
  EXPECT_FALSE(std::filesystem::exists(Path("b.png")));
}

TEST_F(CommandLineTest, HelpListsTheCommandsAndTheirOptions) {
  EXPECT_FALSE(IsCommandLine({"VGA", "--terminal"}));
  EXPECT_FALSE(IsCommandLine({"--data", "import"}));
  EXPECT_TRUE(IsCommandLine({"--data", "x", "export", "A"}));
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
  EXPECT_EQ(out.str(), "ZOV 1.0\n");
  EXPECT_EQ(RunCommandLine({"export", "--kind", "X", "A"}, out, err), kExitError);
}

}  // namespace
}  // namespace zov
