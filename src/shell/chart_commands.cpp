/*
 * Carries out the subcommands "chart" and "pnf", which draw a title's line chart or point & figure
 * chart on the headless graphics screen and write it as PNG, SVG or PDF. ChartCommands binds each
 * subcommand's options into its own ChartCommandArgs, and Run starts whichever was parsed. A run
 * takes the outputs, opens the data folder, checks that no target is a data file or
 * write-protected, starts chart graphics, draws, may remove the key bars, writes the pictures and
 * ends graphics. Studies that stop for a key are driven through the headless input, and a script
 * that runs out ends the run with an error.
 */
#include "shell/chart_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "base/strings.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "charts/pf_chart.h"
#include "charts/time_axis.h"
#include "maintenance/import_profiles.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/graphics/png_writer.h"
#include "platform/files/result_codes.h"
#include "platform/graphics/vector_picture.h"
#include "shell/command_line.h"
#include "shell/command_support.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/screen.h"

namespace zov {

// Filled by CLI11: last 0 sets no count, box 0 and reversal 0 keep the chart settings' own.
struct ChartCommandArgs {
  std::string title, png, svg, pdf, size, kind = "T", averages, overlay, adapter = "VGA", from, to;
  bool log = false, regression = false, keys = false, dates = false;
  int last = 0;
  double box = 0;
  int reversal = 0;
};

namespace {

// The chart keys of the studies (F3 trend line, F5 to F8 averages).
constexpr int kChartF3 = kChartF1 + 2, kChartF5 = kChartF1 + 4, kChartF6 = kChartF1 + 5, kChartF7 = kChartF1 + 6,
              kChartF8 = kChartF1 + 7;

// Only '/' separates: "a/b/c.png" gives "c.png".
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/x.png" gives "/", "x.png" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Both paths name one file, or would: the same folder and the same name
// regardless of case (the program finds its files so).
bool SameDataFile(const std::string& target, const std::string& dataFile) {
  if (SameFile(target, dataFile)) return true;
  if (UpCaseStr(BaseName(target)) != UpCaseStr(BaseName(dataFile))) return false;
  // A folder that cannot be resolved gives an empty path and counts as different, so
  // "/d/KURSE.DAT" and "/d/kurse.dat" match only when /d resolves.
  const std::string a = CanonicalPath(Folder(target)), b = CanonicalPath(Folder(dataFile));
  return !a.empty() && a == b;
}

// The output's size "WxH"; false when it is none.
bool ParseSize(const std::string& text, int& width, int& height) {
  // "1280x960" has x at 4 and gives 1280 by 960; "x960", "1280x" and "12a0x960" are rejected.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != x && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  // At most five digits a side keeps atoi in range before the limits are checked.
  if (x > 5 || text.size() - x - 1 > 5) return false;
  width = std::atoi(text.substr(0, x).c_str());
  height = std::atoi(text.substr(x + 1).c_str());
  return width >= 320 && height >= 200 && width <= 10000 && height <= 10000;
}

// The graphics screen of the adapter on the headless back end; the
// parameter record's chart settings copied. False with a message.
bool StartHeadlessChart(ChartState& chart, const std::string& adapter, std::ostream& err) {
  std::string a = UpCaseStr(adapter);
  if (a != "VGA" && a != "EGA" && a != "CGA" && a != "HERC") {
    err << "zov: --adapter VGA, EGA, CGA oder HERC\n";
    return false;
  }
  // The machine's adapter is set first; its value goes to StartChartGraphics as the driver.
  TheMachine().AdapterKind = ChooseAdapter(a);
  int driver = TheMachine().AdapterKind, mode = 0, status = 0;
  StartChartGraphics(chart, driver, mode, status);
  if (status != 0) {
    err << "zov: Grafik nicht verfügbar\n";
    return false;
  }
  return true;
}

// The screen's key bars (top rows and bottom line) taken away: the chart
// alone for a document.
void RemoveKeyBars() {
  PointerVisibility pointer;
  // The rows above the chart title and the bottom fourteen pixel rows take the chart background.
  FillBox(0, 0, GetMaxX(), kChartTitleTop - 1, ChartPalette().ChartBack);
  FillBox(0, GetMaxY() - 13, GetMaxX(), GetMaxY(), ChartPalette().ChartBack);
}

struct Outputs {
  std::string png, svg, pdf;  // absolute paths, "" when not asked for
  int width = 0, height = 0;  // 0: the screen's size
};

// Checks every target before anything is drawn; false with a message.
bool CheckTargets(const Outputs& o, std::ostream& err) {
  // Stops at the first faulty target, before anything is drawn.
  for (const std::string* path : {&o.png, &o.svg, &o.pdf}) {
    if (path->empty()) continue;
    const std::string fault = PictureTargetFault(Data(), *path);
    if (!fault.empty()) {
      err << "zov: " << *path << " " << fault << ", nicht geschrieben\n";
      return false;
    }
  }
  return true;
}

int WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::ostream& err) {
  // The target is checked again right before its bytes are written.
  const std::string fault = PictureTargetFault(Data(), path);
  if (!fault.empty()) {
    err << "zov: " << path << " " << fault << ", nicht geschrieben\n";
    return kExitError;
  }
  if (const int rc = WriteFileAtomic(path, bytes.data(), bytes.size()); rc != 0) {
    err << "zov: Bild " << path << " nicht geschrieben: "
        << (rc == kFileNotFound || rc == kPathNotFound ? "Ordner nicht gefunden"
            : rc == kAccessDenied                      ? "keine Schreibrechte im Ordner"
            : rc == kDiskFull                          ? "kein Platz auf dem Datenträger"
                                                       : "Fehler " + std::to_string(rc))
        << "\n";
    return kExitError;
  }
  return kExitDone;
}

// Writes the pictures asked for: the screen's pixels as PNG at its own
// size, else the recorded drawing at the size asked for.
int WritePictures(const Outputs& o, const DrawingRecorder& drawing, const std::string& titleUtf8,
                  std::ostream& err) {
  const int w = o.width > 0 ? o.width : GraphWidth(), h = o.height > 0 ? o.height : GraphHeight();
  std::vector<std::uint8_t> bytes;
  if (!o.png.empty()) {
    // With --size the PNG is rendered from the recorded drawing, scaled from the screen's size;
    // without it, the screen's pixels are encoded as they are.
    const int rc = o.width > 0 ? RenderDrawing(drawing, GraphWidth(), GraphHeight(), w, h, PictureFormat::Png,
                                               titleUtf8, bytes)
                               : GraphPngBytes(0, 0, GraphWidth() - 1, GraphHeight() - 1, bytes);
    if (rc != 0) {
      err << "zov: Bild " << o.png << " nicht geschrieben\n";
      return kExitError;
    }
    if (const int rc2 = WriteBytes(o.png, bytes, err); rc2 != kExitDone) return rc2;
  }
  const struct {
    const std::string& path;
    PictureFormat format;
  } vectors[] = {{o.svg, PictureFormat::Svg}, {o.pdf, PictureFormat::Pdf}};
  for (const auto& v : vectors) {
    if (v.path.empty()) continue;
    if (RenderDrawing(drawing, GraphWidth(), GraphHeight(), w, h, v.format, titleUtf8, bytes) != 0) {
      err << "zov: Bild " << v.path << " nicht geschrieben\n";
      return kExitError;
    }
    if (const int rc = WriteBytes(v.path, bytes, err); rc != kExitDone) return rc;
  }
  return kExitDone;
}

// The outputs of the options; false with a message.
bool TakeOutputs(const ChartCommandArgs& a, const char* command, Outputs& o, std::ostream& err) {
  o.png = Absolute(a.png);
  o.svg = Absolute(a.svg);
  o.pdf = Absolute(a.pdf);
  // At least one picture must be asked for.
  if (o.png.empty() && o.svg.empty() && o.pdf.empty()) {
    err << "zov " << command << ": --png, --svg oder --pdf DATEI\n";
    return false;
  }
  if (!a.size.empty() && !ParseSize(a.size, o.width, o.height)) {
    err << "zov " << command << ": --size BREITExHÖHE, z. B. 1280x960 (320x200 bis 10000x10000)\n";
    return false;
  }
  return true;
}

// The prices a range asks for: the spacing that puts them across the plot
// area and their count in state. False with a message.
bool TakeRange(const ChartCommandArgs& a, TitleNode& title, char kind, LineChartState& state, std::ostream& err) {
  // Without --from, --to or --last the chart keeps its spacing from the settings.
  if (a.from.empty() && a.to.empty() && a.last == 0) return true;
  DateRange range;
  if (!a.from.empty() && (range.Oldest = DateArgKey(a.from)).empty()) {
    err << "zov chart: --from " << a.from << " ist kein Datum\n";
    return false;
  }
  if (!a.to.empty() && (range.Newest = DateArgKey(a.to)).empty()) {
    err << "zov chart: --to " << a.to << " ist kein Datum\n";
    return false;
  }
  if (!range.Oldest.empty() && !range.Newest.empty() && range.Oldest > range.Newest) {
    err << "zov chart: --from liegt nach --to\n";
    return false;
  }
  // The prices of the kind in the range.
  PriceSeries series;
  Float48 low, high;
  std::string from = range.Oldest, to = range.Newest;
  ChartState& chart = state.Chart;
  const int width = ChartPlotArea().PlotRight - ChartPlotArea().PlotLeft;
  // Without --last the count limit of 1000000 leaves only the dates to limit it; the series is
  // freed at once, since only the count is used here.
  int count = LoadPriceSeries(title.DosName.View(), a.last > 0 ? a.last : 1000000, kind, from, to, series, low, high);
  FreePriceList(series);
  if (count < 2) {
    err << "zov chart: weniger als zwei Kurse im gewählten Zeitraum\n";
    return false;
  }
  // count prices need count - 1 gaps of at least one pixel: a width of 500 holds up to 501.
  if (count - 1 > width) {
    err << "zov chart: " << count << " Kurse passen nicht in die Breite der Grafik (höchstens " << width + 1
        << "); --last oder ein kürzerer Zeitraum\n";
    return false;
  }
  // Width 500 and 120 prices give 500 / 119 = 4 pixels per step; width 600 and 2 prices give 600,
  // held to the byte's 255.
  chart.Settings.ChartSpacing = static_cast<std::uint8_t>(std::min(255, width / (count - 1)));
  state.Requested = range;
  state.RequestedCount = count;
  return true;
}

// The outputs taken, the data folder opened, the targets checked: the
// title of the command, or null with a message.
TitleNode* OpenChartTitle(const ChartCommandArgs& a, const char* command, const std::string& dataDir,
                          Outputs& outputs, std::ostream& err) {
  // The data folder is opened before the targets are checked, since the check compares them with
  // the data set's files.
  if (!TakeOutputs(a, command, outputs, err) || !OpenDataFolder(dataDir, err) || !CheckTargets(outputs, err))
    return nullptr;
  return RequireTitle(a.title, err);
}

int RunChart(const ChartCommandArgs& a, const std::string& dataDir, std::ostream& err) {
  Outputs outputs;
  TitleNode* t = OpenChartTitle(a, "chart", dataDir, outputs, err);
  if (!t) return kExitError;
  TitleNode* overlay = nullptr;
  if (!a.overlay.empty() && !(overlay = RequireTitle(a.overlay, err))) return kExitError;
  std::vector<int> keys;
  int nDays = 0;
  std::stringstream list(a.averages);
  // 38, 100 and 200 choose their keys; N or a number of days chooses the free average, and a
  // number also sets its days, the last such number winning: "38,90" gives two averages, the
  // second of 90 days.
  for (std::string item; std::getline(list, item, ',');) {
    item = Trim(item);
    if (item.empty()) continue;
    if (item == "38") keys.push_back(kChartF5);
    else if (item == "100") keys.push_back(kChartF6);
    else if (item == "200") keys.push_back(kChartF7);
    else if (item == "N" || item == "n") keys.push_back(kChartF8);
    else if ((nDays = std::atoi(item.c_str())) > 0 && nDays < 1000) keys.push_back(kChartF8);
    else {
      err << "zov chart: --average 38, 100, 200, N oder eine Zahl von Tagen\n";
      return kExitError;
    }
  }
  // Only the first letter counts, upper-cased.
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(a.kind.empty() ? 'T' : a.kind[0])));
  if (kind != 'T' && kind != 'W' && kind != 'M') {
    err << "zov chart: --kind T, W oder M\n";
    return kExitError;
  }
  // A line needs at least two prices; 0 sets no count.
  if (a.last == 1 || a.last < 0) {
    err << "zov chart: --last mindestens 2\n";
    return kExitError;
  }
  ChartState chart;
  if (!StartHeadlessChart(chart, a.adapter, err)) return kExitError;
  DrawingRecorder drawing;
  chart.Settings.ChartPriceKind = kind;
  // T, W and M take indexes 0, 1 and 2.
  chart.Settings.PriceKindIndex = kind == 'T' ? 0 : kind == 'W' ? 1 : 2;
  if (a.log) chart.Settings.ChartScale = 1;
  if (nDays > 0) chart.Settings.MovingAverageDays = static_cast<std::uint16_t>(nDays);
  DeriveChartTexts(chart.Settings);
  LineChartState state(chart);
  state.Title = t;
  int rc = kExitDone;
  // StartHeadlessChart has started graphics, so they are ended here too.
  if (!TakeRange(a, *t, kind, state, err)) {
    EndChartGraphics();
    return kExitError;
  }
  try {
    InitChartScreen(state);
    if (DrawSeries1(state) != 0) {
      err << "zov chart: keine Kurse von " << a.title << " zu zeichnen\n";
      rc = kExitError;
    } else {
      // A study the dialog cannot draw shows a message until a key is
      // pressed: the key is given, the message reported, and the picture
      // is the chart after that key.
      bool missing = false;
      // A draw that used up the key given by headless::Enter has waited at a message; a key still
      // pending is read away so it cannot reach the next study. A wait counts as a missing study
      // only when no message was expected.
      auto study = [&](auto draw, bool messageExpected) {
        headless::Enter();
        draw();
        const bool waited = !KeyPressed();
        if (!waited) ReadKey();
        if (waited && !messageExpected) {
          err << "zov chart: " << U(Trim(LastChartMessage().Line1)) << " - " << U(Trim(LastChartMessage().Line2))
              << "\n";
          missing = true;
        }
      };
      if (overlay) study([&] { AddOverlayTitle(state, overlay); }, false);
      for (int k : keys) study([&] { DispatchLineChartKey(state, k); }, false);
      // The trend line's slope is shown until a key is pressed.
      if (a.regression) study([&] { DispatchLineChartKey(state, kChartF3); }, true);
      // The key bars go before the time axis is labelled and before the picture is written.
      if (!a.keys) RemoveKeyBars();
      if (a.dates)
        DrawTimeAxisLabels(TimeAxisLabels(state.Series1.Head, state.Count1, state.NewestX1, ChartStep(chart),
                                          ChartPlotArea().PlotLeft - 24, GetMaxX() - 4));
      const std::string name = U(Trim(t->Aktienname.View()));
      const std::string kindText = kind == 'W' ? "Wochenkurse" : kind == 'M' ? "Monatskurse" : "Tageskurse";
      rc = WritePictures(outputs, drawing,
                         name + " - " + kindText + " " + U(KeyToScreenDate(state.Dates1.Oldest)) + " bis " +
                             U(KeyToScreenDate(state.Dates1.Newest)),
                         err);
      // The pictures were written, but a study was missing.
      if (rc == kExitDone && missing) rc = kExitPassedOver;
    }
  } catch (const headless::ScriptExhausted&) {
    err << "zov chart: die Grafik wartet auf eine Eingabe: " << U(LastChartMessage().Line1) << " "
        << U(LastChartMessage().Line2) << "\n";
    rc = kExitError;
  }
  // Both series are freed and graphics ended on every path that got past TakeRange.
  FreePriceList(state.Series1);
  FreePriceList(state.Series2);
  EndChartGraphics();
  return rc;
}

int RunPnf(const ChartCommandArgs& a, const std::string& dataDir, std::ostream& err) {
  Outputs outputs;
  TitleNode* t = OpenChartTitle(a, "pnf", dataDir, outputs, err);
  if (!t) return kExitError;
  ChartState chart;
  if (!StartHeadlessChart(chart, a.adapter, err)) return kExitError;
  DrawingRecorder drawing;
  // 0 keeps the parameter record's reversal.
  if (a.reversal > 0) chart.Settings.PnfReversal = static_cast<std::uint8_t>(a.reversal);
  DeriveChartTexts(chart.Settings);
  int rc = kExitDone;
  try {
    if (!DrawPointFigureChart(chart, *t, a.box, a.dates)) {
      rc = kExitError;
    } else {
      if (!a.keys) RemoveKeyBars();
      rc = WritePictures(outputs, drawing, U(Trim(t->Aktienname.View())) + " - Point & Figure", err);
    }
  } catch (const headless::ScriptExhausted&) {
    rc = kExitError;
  }
  // A failure reports the chart's message only when one was shown.
  if (rc == kExitError && ChartMessageShown())
    err << "zov pnf: " << U(LastChartMessage().Line1) << " " << U(LastChartMessage().Line2) << "\n";
  EndChartGraphics();
  return rc;
}

void AddOutputOptions(CLI::App* c, ChartCommandArgs& a) {
  c->add_option("--png", a.png, "die Bilddatei (PNG)")->type_name("DATEI");
  c->add_option("--svg", a.svg, "die Grafik als SVG")->type_name("DATEI");
  c->add_option("--pdf", a.pdf, "die Grafik als PDF")->type_name("DATEI");
  c->add_option("--size", a.size, "Größe in Pixeln, z. B. 1280x960 (Standard: 640x480)")->type_name("BxH");
  c->add_flag("--keys", a.keys, "mit den Tastenleisten des Bildschirms");
  c->add_option("--adapter", a.adapter, "VGA (Standard), EGA, CGA oder HERC");
}

}  // namespace

// "" when the path may be written, else the reason in German. The data files are the parameter
// record, the title file in the folder of TitlePath, the profiles and the price file of each title
// whose path can be formed.
std::string PictureTargetFault(const DataSet& dataSet, const std::string& osPath) {
  if (osPath.empty()) return "ist kein Dateiname";
  if (IsFolderPath(osPath)) return "ist ein Ordner";
  // The data set: the parameter record, the title file, the profiles and
  // every title's price file.
  std::vector<std::string> data = {OsPath(kConfigFileName),
                                   OsPath(DirectoryPrefix(dataSet.Config.TitlePath.View()) + std::string(kTitleFileName)),
                                   OsPath(kProfileFileName)};
  for (const TitleNode* n = dataSet.Titles.Head; n; n = n->Next) {
    std::string cp437;
    if (dataSet.PriceFilePath(n->DosName.View(), cp437) == 0) data.push_back(OsPath(cp437));
  }
  for (const std::string& file : data)
    if (SameDataFile(osPath, file)) return "ist eine Datei der Daten (" + U(BaseName(file)) + ")";
  if (FileWriteProtected(osPath)) return "ist schreibgeschützt";
  return "";
}

// The options are bound into ChartCommandArgs held by this object, so CLI11 writes into them for
// as long as the object lives; each subcommand has its own set.
ChartCommands::ChartCommands(CLI::App& app, std::string& dataDir)
    : dataDir_(dataDir), chart_(std::make_unique<ChartCommandArgs>()), pnf_(std::make_unique<ChartCommandArgs>()) {
  ChartCommandArgs& ch = *chart_;
  chartApp_ = app.add_subcommand("chart", "die Liniengrafik eines Titels als PNG, SVG oder PDF");
  AddDataOption(*chartApp_, dataDir);
  chartApp_->add_option("title", ch.title, "der Titel")->required();
  AddOutputOptions(chartApp_, ch);
  chartApp_->add_option("--kind", ch.kind, "T (Standard), W oder M")
      ->check(CLI::IsMember({"T", "W", "M", "t", "w", "m"}));
  chartApp_->add_flag("--log", ch.log, "logarithmische Skala");
  chartApp_->add_option("--average", ch.averages, "gleitende Durchschnitte, z. B. 38,100,200,N oder 90")
      ->type_name("LISTE");
  chartApp_->add_option("--overlay", ch.overlay, "ein zweiter Titel mit eigener Skala");
  chartApp_->add_flag("--regression", ch.regression, "die Trendlinie");
  chartApp_->add_flag("--dates", ch.dates, "Monate oder Jahre an der Zeitachse");
  chartApp_->add_option("--from", ch.from, "erstes Datum (JJJJ-MM-TT oder TT.MM.JJJJ)")->type_name("DATUM");
  chartApp_->add_option("--to", ch.to, "letztes Datum")->type_name("DATUM");
  chartApp_->add_option("--last", ch.last, "die letzten N Kurse (bis --to)")->type_name("N");

  ChartCommandArgs& pf = *pnf_;
  pnfApp_ = app.add_subcommand("pnf", "die Point & Figure-Grafik eines Titels als PNG, SVG oder PDF");
  AddDataOption(*pnfApp_, dataDir);
  pnfApp_->add_option("title", pf.title, "der Titel")->required();
  AddOutputOptions(pnfApp_, pf);
  pnfApp_->add_option("--box", pf.box, "Preisschritt eines Kästchens (Standard: aus der Spanne der Kurse)")
      ->check(CLI::PositiveNumber);
  pnfApp_->add_option("--reversal", pf.reversal, "Kästchen für eine Umkehr")->check(CLI::Range(1, 9));
  pnfApp_->add_flag("--dates", pf.dates, "Monate oder Jahre unter den Spalten, in denen sie beginnen");
}

ChartCommands::~ChartCommands() = default;

int ChartCommands::Run(std::ostream& err) {
  if (chartApp_->parsed()) return RunChart(*chart_, dataDir_, err);
  if (pnfApp_->parsed()) return RunPnf(*pnf_, dataDir_, err);
  // Neither subcommand was parsed.
  return kExitError;
}

}  // namespace zov
