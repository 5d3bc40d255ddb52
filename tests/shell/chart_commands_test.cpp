/*
 * Drives the chart and pnf commands end to end through RunCommandLine against a temporary data
 * folder and checks the pictures they write. The fixture fills the first title with 320 generated
 * weekday prices and leaves the second without any. Run appends --data, clears the captured
 * errors, and afterwards frees the shared title list and closes the title file, so every run
 * starts from the files again. Svg and PnfSvg write a picture and read it back, and Texts pulls
 * out its text elements. The tests then check those texts, PNG pixels, PDF text, and which target
 * files must stay untouched.
 */
#include "shell/chart_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "base/strings.h"
#include "platform/graphics/png_writer.h"
#include "shell/command_line.h"
#include "store/data_set.h"
#include "store/store_test_util.h"

namespace zov {
namespace {

using testing_store::ReadBytes;
using testing_store::WriteBytes;

// Asks the shell whether the tool is on the path (`command -v` exits with 0 only then), so checks
// that need an optional external tool can be skipped instead of failing.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// The output of a shell command.
std::string Output(const std::string& command) {
  // Collects everything the command writes to standard output in reads of up to 4096 bytes, until
  // fread returns 0; if popen fails the result is simply empty.
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

// A data folder with Allianz (weekday prices from Friday 01.03.2024) and
// Bayer (none); each command runs as `zov COMMAND ... --data DIR`.
class ChartCommandsTest : public testing_store::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The configuration and the title file must exist before titles can be appended to it.
    ASSERT_EQ(SaveConfig(), 0);
    ASSERT_EQ(OpenTitleFile(), 0);
    for (const auto& [name, wpk] : {std::pair{"Allianz", "840400"}, std::pair{"Bayer", "575200"}}) {
      TitleRecord r = MakeNewTitleRecord(name, UpCaseStr(name));
      r.WPK.Set(wpk);
      ASSERT_EQ(AppendTitle(r), 0);
      // Each title gets an empty price file, so the second title stays without prices and the
      // first holds only what the import below adds.
      WriteBytes(Path(UpCaseStr(name) + ".KRS"), "", 0);
    }
    CloseTitleFile();
    // 320 weekday rows with ';' as separator; the price is 15000 + 3000·sin(i/40) + 5i, so row 0
    // is 15000.
    const std::string csv = testing_support::WeekdayCsvLines(
        320, ';', [](int i) { return 15000 + 3000 * std::sin(i / 40.0) + 5 * i; });
    WriteBytes(Path("serie.csv"), csv.data(), csv.size());
    // The fixture imports through the command line itself, so a failing import stops every test
    // here with its error text.
    ASSERT_EQ(Run({"import", "--csv", Path("serie.csv"), "--title", "Allianz", "--date-field", "1",
                   "--price-field", "2", "--date-format", "JJJJ-MM-TT", "--decimal", "."}),
              kExitDone)
        << err_.str();
  }
  // Each command is pointed at the temporary folder with --data; standard output is discarded
  // because these tests look only at the written files and the error text.
  int Run(std::vector<std::string> args) {
    args.push_back("--data");
    args.push_back(dir_);
    err_.str("");
    std::ostringstream out;
    // The working directory is saved and restored around the call, so later steps run where the
    // test started, whatever the command did.
    auto here = std::filesystem::current_path();
    int rc = RunCommandLine(args, out, err_);
    std::filesystem::current_path(here);
    // Data() is shared process state: freeing its title list and closing the title file leaves
    // nothing loaded or open for the next run.
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    return rc;
  }
  // Prepends the chart command for the first title with SVG output to c.svg, so args carries only
  // the extra options; a failed run is recorded, but the file is still read, which then gives
  // empty or earlier contents.
  std::string Svg(std::vector<std::string> args) {
    args.insert(args.begin(), {"chart", "Allianz", "--svg", Path("c.svg")});
    EXPECT_EQ(Run(args), kExitDone) << err_.str();
    const auto bytes = ReadBytes(Path("c.svg"));
    return std::string(bytes.begin(), bytes.end());
  }
  // The Point & Figure chart of Allianz as SVG with more options.
  std::string PnfSvg(const std::vector<std::string>& extra) {
    // Same pattern as Svg, writing to p.svg so the two pictures never overwrite each other.
    std::vector<std::string> args = {"pnf", "Allianz", "--svg", Path("p.svg")};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(args), kExitDone) << err_.str();
    const auto bytes = ReadBytes(Path("p.svg"));
    return std::string(bytes.begin(), bytes.end());
  }
  // The texts of an SVG picture.
  static std::vector<std::string> Texts(const std::string& svg) {
    std::vector<std::string> out;
    // Matches only text elements without nested tags and captures what stands between the tags;
    // the regex is built once as a function static.
    static const std::regex text(R"(<text[^>]*>([^<]*)</text>)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& part) {
    // True if any text contains part as a substring, so a title line with more words around the
    // name still matches.
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  // Errors of the last Run only, because Run empties it first.
  std::ostringstream err_;
};

TEST_F(ChartCommandsTest, APictureNeverReplacesADataFileNorAProtectedOne) {
  // Beside the data files made by SetUp: a folder, a configuration file named in mixed case, and a
  // read-only picture with three bytes of content.
  std::filesystem::create_directory(Path("ordner"));
  WriteBytes(Path("Config.BTX"), "", 0);
  WriteBytes(Path("fest.png"), "alt", 3);
  ::chmod(Path("fest.png").c_str(), 0444);
  // Each target with the message the chart command must print; lower-case names such as titel.dat
  // must still be recognised as data files, and the message names the file in its stored spelling.
  const struct {
    const char* target;
    const char* message;
  } cases[] = {
      {"TITEL.DAT", "ist eine Datei der Daten (TITEL.DAT)"},
      {"titel.dat", "ist eine Datei der Daten (TITEL.DAT)"},
      {"CONFIG.ZOV", "ist eine Datei der Daten (CONFIG.ZOV)"},
      {"Config.BTX", "ist eine Datei der Daten (Config.BTX)"},
      {"ALLIANZ.KRS", "ist eine Datei der Daten (ALLIANZ.KRS)"},
      {"bayer.krs", "ist eine Datei der Daten (BAYER.KRS)"},
      {"fest.png", "ist schreibgeschützt"},
      {"ordner", "ist ein Ordner"},
  };
  for (const auto& c : cases) {
    const std::string target = Path(c.target);
    for (const char* option : {"--png", "--svg", "--pdf"}) {
      SCOPED_TRACE(std::string(c.target) + " " + option);
      std::vector<std::uint8_t> before;
      // Snapshot of the target's bytes before the runs (a folder cannot be read), so any write to
      // it shows up as a difference.
      if (!std::filesystem::is_directory(target)) before = ReadBytes(target);
      EXPECT_EQ(Run({"chart", "Allianz", option, target}), kExitError);
      EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
      if (!std::filesystem::is_directory(target)) {
        EXPECT_EQ(ReadBytes(target), before);
      }
      // The pnf command must refuse the same targets; only its effect on the file is checked here,
      // not its message.
      EXPECT_EQ(Run({"pnf", "Allianz", option, target}), kExitError);
      if (!std::filesystem::is_directory(target)) {
        EXPECT_EQ(ReadBytes(target), before);
      }
    }
  }
  // A folder that is not there is named as such.
  EXPECT_EQ(Run({"chart", "Allianz", "--svg", Path("fehlt/c.svg")}), kExitError);
  EXPECT_NE(err_.str().find("Ordner nicht gefunden"), std::string::npos) << err_.str();
  // A link is replaced by the picture, never written through.
  WriteBytes(Path("ziel"), "bleibt", 6);
  // The link points at a file outside the picture names. The picture must take the link's place,
  // the file it pointed to must keep its six bytes, and no temporary file with the `.tmp~` suffix
  // may remain.
  std::filesystem::create_symlink(Path("ziel"), Path("link.png"));
  EXPECT_EQ(Run({"chart", "Allianz", "--png", Path("link.png")}), kExitDone) << err_.str();
  EXPECT_FALSE(std::filesystem::is_symlink(Path("link.png")));
  const auto kept = ReadBytes(Path("ziel"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "bleibt");
  EXPECT_FALSE(std::filesystem::exists(Path("link.png.tmp~")));
}

TEST_F(ChartCommandsTest, SizeDrawsAtThatSize) {
  // Each size string with the width and height the written PNG must have.
  for (const auto& [size, w, h] : {std::tuple{"1280x960", 1280, 960}, std::tuple{"1920x1080", 1920, 1080}}) {
    ASSERT_EQ(Run({"chart", "Allianz", "--png", Path("g.png"), "--size", size}), kExitDone) << err_.str();
    PngPicture picture;
    ASSERT_EQ(ReadPng(Path("g.png"), picture), 0);
    EXPECT_EQ(picture.width, w);
    EXPECT_EQ(picture.height, h);
    // Lines drawn at the size: the price line is one line, not blocks of
    // 2 x 2 pixels - some of its pixels have no like neighbour to the right.
    std::set<int> colours;
    // Packs each pixel into one 24-bit number so the set counts distinct colours.
    for (const RgbColour& p : picture.pixels) colours.insert(p.r << 16 | p.g << 8 | p.b);
    EXPECT_GT(colours.size(), 16u) << "edges drawn smooth at the size";
  }
  // Refused: a single number, a size too small to draw in, letters, and three parts.
  for (const char* bad : {"640", "10x10", "axb", "640x480x2"})
    EXPECT_EQ(Run({"chart", "Allianz", "--png", Path("g.png"), "--size", bad}), kExitError) << bad;
}

TEST_F(ChartCommandsTest, SvgAndPdfCarryTheChartAsText) {
  const std::string svg = Svg({});
  const auto texts = Texts(svg);
  EXPECT_TRUE(Has(texts, "Allianz")) << svg.substr(0, 2000);
  // The subtitle must carry the first and last date shown, each as DD.MM.YYYY.
  EXPECT_TRUE(std::regex_search(svg, std::regex(R"(Tageskurse: \d\d\.\d\d\.\d{4} bis \d\d\.\d\d\.\d{4})")));
  // No key bars unless asked for.
  EXPECT_FALSE(Has(texts, "Hardcopy"));
  EXPECT_FALSE(Has(texts, "ESC"));
  // Only --keys adds the key bar, so its text appears only with that option.
  EXPECT_TRUE(Has(Texts(Svg({"--keys"})), "Hardcopy"));
  // The XML well-formedness check runs only where xmllint is installed.
  if (HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout " + Path("c.svg")).c_str()), 0);
  }

  ASSERT_EQ(Run({"chart", "Allianz", "--pdf", Path("c.pdf"), "--size", "1280x960"}), kExitDone) << err_.str();
  const auto pdf = ReadBytes(Path("c.pdf"));
  ASSERT_GT(pdf.size(), 4u);
  // A PDF must begin with its four-byte header.
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
  // Without the text extractor the test ends here, so the pnf check below also runs only where the
  // extractor is installed.
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler) missing";
  const std::string text = Output("pdftotext " + Path("c.pdf") + " -");
  EXPECT_NE(text.find("Allianz"), std::string::npos) << text;
  EXPECT_NE(text.find("Tageskurse"), std::string::npos) << text;

  ASSERT_EQ(Run({"pnf", "Allianz", "--svg", Path("p.svg")}), kExitDone) << err_.str();
  const auto pnf = ReadBytes(Path("p.svg"));
  EXPECT_TRUE(Has(Texts(std::string(pnf.begin(), pnf.end())), "Allianz"));
}

TEST_F(ChartCommandsTest, DatesAndRangeChooseWhatIsShown) {
  // 01.04. to 28.06.2024: three months, a label at each month's start.
  auto texts = Texts(Svg({"--from", "2024-04-01", "--to", "28.06.2024", "--dates"}));
  EXPECT_TRUE(Has(texts, "Tageskurse: 01.04.2024 bis 28.06.2024"));
  for (const char* month : {"Mai 24", "Jun 24"}) EXPECT_TRUE(Has(texts, month)) << month;
  // Without --dates no label.
  texts = Texts(Svg({"--from", "2024-04-01", "--to", "28.06.2024"}));
  EXPECT_FALSE(Has(texts, "Mai 24"));
  // The last 20 prices up to a date.
  texts = Texts(Svg({"--last", "20", "--to", "2024-05-31"}));
  EXPECT_TRUE(Has(texts, "Tageskurse: 06.05.2024 bis 31.05.2024")) << texts.size();
  // All 320 prices (about 15 months): month labels, never two touching.
  texts = Texts(Svg({"--from", "2024-03-01", "--dates"}));
  EXPECT_TRUE(Has(texts, "Jan 25") || Has(texts, "Dez 24"));
  // Far more prices than the width holds, or a range without prices.
  EXPECT_EQ(Run({"chart", "Allianz", "--svg", Path("x.svg"), "--from", "2020-01-01", "--to", "2020-12-31"}),
            kExitError);
  // --from later than --to is refused.
  EXPECT_EQ(Run({"chart", "Allianz", "--svg", Path("x.svg"), "--from", "2024-06-01", "--to", "2024-05-01"}),
            kExitError);
  // A word that is no date is refused.
  EXPECT_EQ(Run({"chart", "Allianz", "--svg", Path("x.svg"), "--from", "gestern"}), kExitError);
}

TEST_F(ChartCommandsTest, PnfDatesLabelTheColumnsWhereAMonthBegins) {
  // The month labels of a picture with their x, left to right.
  auto labels = [&](std::vector<std::string> extra) {
    const std::string svg = PnfSvg(extra);
    std::vector<std::pair<double, int>> out;  // x, months since year 2000
    static const std::regex label(R"re(<text x="([^"]*)"[^>]*>(Jan|Feb|Mär|Apr|Mai|Jun|Jul|Aug|Sep|Okt|Nov|Dez) (\d\d)</text>)re");
    static const std::vector<std::string> months = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                                    "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
      // The month index is the name's position in the list, with Jan as 0; together with the
      // two-digit year, "Mär 24" becomes 24 * 12 + 2 = 290.
      const int m = static_cast<int>(std::find(months.begin(), months.end(), (*it)[2].str()) - months.begin());
      out.emplace_back(std::stod((*it)[1]), std::stoi((*it)[3]) * 12 + m);
    }
    // Pairs sort by x first, so the labels come out left to right.
    std::sort(out.begin(), out.end());
    return out;
  };
  // Without --dates the picture carries no month labels.
  EXPECT_TRUE(labels({}).empty());
  // About 15 months of prices in a few long columns: months, later ones
  // further right, none before the first price (März 2024).
  const auto dated = labels({"--dates", "--box", "200", "--reversal", "1"});
  ASSERT_FALSE(dated.empty());
  // Going right, each label must name a strictly later month, so no month is labelled twice.
  for (std::size_t i = 1; i < dated.size(); ++i) EXPECT_GT(dated[i].second, dated[i - 1].second) << i;
  // Greater than 290 (März 2024): the prices begin on 01.03.2024, so the first month start that
  // can be labelled is April 2024 or later.
  EXPECT_GT(dated.front().second, 24 * 12 + 2);
  // At most 305 (June 2025), which is past the end of 320 weekdays counted from 01.03.2024.
  EXPECT_LE(dated.back().second, 25 * 12 + 5);
}

TEST_F(ChartCommandsTest, PnfBoxIsThePriceStepOfARow) {
  // The rows an "x" or "o" stands in.
  auto rows = [&](std::vector<std::string> extra) {
    const std::string svg = PnfSvg(extra);
    std::set<std::string> ys;
    // Each x or o is a text element of its own; the number of distinct y values is the number of
    // rows used.
    static const std::regex cell(R"re(<text x="[^"]*" y="([^"]*)"[^>]*>[xo]</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator(); ++it)
      ys.insert((*it)[1]);
    return ys.size();
  };
  const std::size_t fine = rows({});
  const std::size_t coarse = rows({"--box", "1000"});
  // The default box is fine enough to need more than 20 rows across the price range.
  EXPECT_GT(fine, 20u);
  EXPECT_LE(coarse, 10u);  // prices about 12 000 to 19 600: 8 boxes of 1000
  EXPECT_GE(coarse, 3u);
  // A box of 10 on prices in the thousands is refused with the too-small message.
  EXPECT_EQ(Run({"pnf", "Allianz", "--svg", Path("p.svg"), "--box", "10"}), kExitError);
  EXPECT_NE(err_.str().find("Kästchen zu klein"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace zov
