/*
 * Runs the line chart: the user picks a title, its prices are drawn, and keys or clicks on the key
 * bar and the plot add studies, a second title, a legend and hardcopies. LineChartState holds two
 * price series, each with its own range, dates and x of the newest point. UseSeries decides which
 * series the shared ChartState scale and the studies work on. Bit masks (1 for series 1, 2 for
 * series 2) record which studies each series has drawn; the legend reads them back.
 * InitChartScreen must come before DrawSeries1, and ReleaseSeries before any reload, because the
 * scale points into the series lists.
 */
#include "charts/line_chart.h"

#include <algorithm>

#include "base/number_format.h"
#include "base/strings.h"
#include "charts/chart_engine.h"
#include "charts/chart_hardcopy.h"
#include "charts/chart_parameters.h"
#include "charts/graph_widgets.h"
#include "charts/neural_net.h"
#include "charts/regression.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "ui/boxes.h"
#include "ui/pickers.h"
#include "ui/screen.h"

namespace zov {
namespace {

constexpr int kKeyEsc = key::kEsc, kKeyTab = key::kTab, kKeyPlus = '+', kKeyMinus = '-';
constexpr int kChartF2 = key::Extended(scan::kF2), kChartF3 = key::Extended(scan::kF3),
              kChartF4 = key::Extended(scan::kF4), kChartF5 = key::Extended(scan::kF5),
              kChartF6 = key::Extended(scan::kF6), kChartF7 = key::Extended(scan::kF7),
              kChartF8 = key::Extended(scan::kF8), kChartF9 = key::Extended(scan::kF9);

void Font8x8(int horiz, int vert) {
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetTextJustify(horiz, vert);
}

void Text(int x, int y, int colour, std::string_view text) {
  PointerVisibility pointer;
  SetColor(colour);
  OutTextXY(x, y, text);
}

// Gives the x pixel of the newest point of the series that is active now.
int NewestX(const LineChartState& s) { return s.Series1Active ? s.NewestX1 : s.NewestX2; }

// The series lists go; nothing may point into them afterwards.
void ReleaseSeries(LineChartState& s) {
  ChartState& chart = s.Chart;
  FreePriceList(s.Series1);
  FreePriceList(s.Series2);
  s.Count1 = s.Count2 = 0;
  // The scale's list pointer is cleared with the lists, because it pointed into them.
  chart.Scale.CurrentList = nullptr;
  chart.Scale.PointCount = 0;
}

// "Bezugskurs" and a down arrow above the scale of the active series.
void ReferenceLabel(bool series1) {
  PointerVisibility pointer;
  const PlotAreaRecord& a = ChartPlotArea();
  // Series 1's label sits at the right edge and series 2's at the left. Only the label's own strip
  // is cleared, and the viewport is then set back to the whole screen for later drawing.
  if (series1) SetViewPort(GetMaxX() - 112, a.PlotTop - 14, GetMaxX() - 4, a.PlotTop - 6, true);
  else SetViewPort(4, a.PlotTop - 14, 116, a.PlotTop - 6, true);
  ClearViewPort();
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  Font8x8(series1 ? kLeftText : kRightText, kCenterText);
  SetColor(SeriesStyles()[series1 ? 1 : 2].Colour);
  const std::string label = Cat("Bezugskurs ", std::string(1, '\x19'));
  OutTextXY(series1 ? 5 : GetMaxX() - 5, a.PlotTop - 10, label);
  Font8x8(kLeftText, kBottomText);
}

// Makes a series the one the scale state and the studies work on.
void UseSeries(LineChartState& s, bool series1) {
  ChartState& chart = s.Chart;
  s.Series1Active = series1;
  chart.Scale.CurrentList = series1 ? s.Series1.Head : s.Series2.Head;
  chart.Scale.PointCount = static_cast<std::uint16_t>(series1 ? s.Count1 : s.Count2);
  if (series1) SetPriceRange(chart, s.Min1, s.Max1);
  else SetPriceRange(chart, s.Min2, s.Max2);
  s.ActiveName = series1 ? s.Name1 : s.Name2;
  s.ActiveDates = series1 ? s.Dates1 : s.Dates2;
  s.XStart = series1 ? s.NewestX1 : s.NewestX2;
}

void SwitchActiveSeries(LineChartState& s) {
  // Without a second title, Tab does nothing.
  if (!s.OverlayPresent) return;
  const bool toSeries1 = !s.Series1Active;
  UseSeries(s, toSeries1);
  ReferenceLabel(toSeries1);
}

// The key bar's long rows: a key line and a description line merged, key
// names where the description has a blank.
void MergedRow(int x, int y, std::string_view keys, std::string_view text) {
  PointerVisibility pointer;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool key = text[i] == ' ' && i < keys.size() && keys[i] != ' ';
    SetColor(key ? ChartPalette().HeadingText : ChartPalette().WindowText);
    OutTextXY(x + 8 * static_cast<int>(i), y, std::string_view(key ? &keys[i] : &text[i], 1));
  }
}

// Loads PointCount + days prices that end at the active series' newest date, so the average
// reaches back over every visible point. For 300 points and 38 days, that is 338 prices.
void DrawMovingAverage(LineChartState& s, int days) {
  ChartState& chart = s.Chart;
  // A window of fewer than one day is refused before anything is loaded.
  if (days < 1) {
    // A window of no days has no average.
    ShowChartMessage("Nicht genügend Daten"_cp, "Durchschnittslinie abgebrochen", true);
    return;
  }
  PriceSeries prices, average;
  std::string from, to = s.ActiveDates.Newest;
  Float48 low, high;
  const int loaded = LoadPriceSeries(s.ActiveName, chart.Scale.PointCount + days,
                                     chart.Settings.ChartPriceKind, from, to, prices, low, high);
  if (loaded <= 0) {
    ShowChartMessage("Nicht genügend Speicher"_cp, "Durchschnittslinie abgebrochen", true);
    return;
  }
  // n > 0 is the number of averaged points, n < 0 is a memory shortage, and 0 means too few
  // prices.
  const int n = MovingAverageSeries(days, chart.Scale.PointCount + days, prices, average, low, high);
  if (n > 0) {
    s.XStart = NewestX(s);
    if (PlotSeries(chart, average.Head, nullptr, n, s.XStart)) {
      // The drawn bit is set only after a successful plot, so a failed average can be asked for
      // again. An F8 window of 38, 100 or 200 days counts as that fixed line.
      const std::uint8_t bit = ActiveSeriesBit(s);
      switch (days) {
        case 38: s.Drawn38 |= bit; break;
        case 100: s.Drawn100 |= bit; break;
        case 200: s.Drawn200 |= bit; break;
        default: s.DrawnN |= bit; break;
      }
    }
  } else if (n < 0) {
    ShowChartMessage("Nicht genügend Speicher"_cp, "Durchschnittslinie abgebrochen", true);
  } else {
    ShowChartMessage("Nicht genügend Daten"_cp, "Durchschnittslinie abgebrochen", true);
  }
}

void AddSecondTitle(LineChartState& s) {
  ChartState& chart = s.Chart;
  chart.Scale.CurrentSlot = 2;
  // A right click in GraphLineEdit arrives as F1, which is why the mouse prompt offers it.
  const std::string_view prompt = TheMachine().MousePresent ? "2.Titel (F1/rechte Maustaste = Auswahlfenster): "
                                               : "2.Titel (F1 = Auswahlfenster): ";
  Font8x8(kLeftText, kCenterText);
  // The box is centred on the prompt's width. It is 7 pixels wider and 33 high, to take the shadow
  // and the edit line.
  const int y = GetMaxY() / 2 - 10, w = TextWidth(prompt), x = (GetMaxX() - w) / 2;
  ScreenImage saved = SaveRect(x, y, x + w + 7, y + 33);
  if (!saved) {
    ShowChartMessage("Nicht genügend Speicher"_cp, "Überlagerungskurs abgebrochen"_cp, true);
    return;
  }
  FillBox(x + 4, y + 4, x + w + 6, y + 32, ChartPalette().ShadowColour);
  FillBox(x + 1, y + 1, x + w + 3, y + 29, ChartPalette().WindowFill);
  Font8x8(kLeftText, kCenterText);
  Text(x + 3, y + 10, ChartPalette().WindowText, prompt);

  std::string text = chart.Settings.OverlayTitle;
  TitleNode* node = nullptr;
  char key = 0;
  do {
    Font8x8(kLeftText, kCenterText);
    GraphLineEdit(x + 3, y + 25, 25, key, text);
    // F1 (or a right click), or a '*' typed in the name, opens the title window. A title picked
    // there counts as Enter.
    if (key == scan::kF1 || text.find('*') != std::string::npos) {
      TitleWindow(251, 1, ' ', text, node);
      if (node) key = key::kEnter;
    }
  } while (key != key::kEnter && key != key::kEsc);
  // With no pick from the window, Enter looks up the name as typed.
  if (!node && key == key::kEnter) node = FindTitleByName(text);
  // The prompt is taken away before the overlay draws, so the restored rectangle cannot cover it.
  RestoreRect(saved);
  if (!node) return;
  AddOverlayTitle(s, node);
}

}  // namespace

void AddOverlayTitle(LineChartState& s, TitleNode* node) {
  ChartState& chart = s.Chart;
  chart.Scale.CurrentSlot = 2;
  // The second title is loaded with series 1's scale, spacing, price kind and dates, so both
  // series share one x axis.
  chart.Settings.ChartScale = s.Scale1;
  chart.Settings.ChartSpacing = s.Spacing1;
  chart.Settings.ChartPriceKind = s.Kind1;
  s.Dates2 = s.Dates1;
  const int result = LoadSeriesWithRange(s, node->DosName.View(), s.Series2, s.Min2, s.Max2, s.Dates2);
  // Any failed load frees the list. Only kOutOfMemory is reported as a memory shortage; every
  // other failure is reported as a missing file.
  if (result <= 0) {
    FreePriceList(s.Series2);
    ShowChartMessage(result == kOutOfMemory ? "Nicht genügend Speicher"_cp : "Datei nicht gefunden",
                     "Überlagerungskurs abgebrochen"_cp, true);
    return;
  }
  s.Name2 = s.ActiveName = node->DosName.Str();
  SetPriceRange(chart, s.Min2, s.Max2);
  s.Count2 = result;
  chart.Scale.PointCount = static_cast<std::uint16_t>(result);
  s.ActiveDates = s.Dates2;
  chart.Scale.CurrentList = s.Series2.Head;
  bool drawn = DrawAxes(chart, true);
  if (drawn) {
    // Series 2 is plotted against series 1's list and count, and PlotSeries returns its newest x
    // in XStart.
    chart.Scale.PointCount = static_cast<std::uint16_t>(s.Count1);
    s.XStart = 0;
    drawn = PlotSeries(chart, s.Series2.Head, s.Series1.Head, s.Count2, s.XStart);
  }
  if (drawn) {
    s.OverlayPresent = true;
    s.NewestX2 = s.XStart;
    s.Title2Name = node->Aktienname.Str();
  } else {
    FreePriceList(s.Series2);
    s.Count2 = 0;
  }
  // Whether drawn or not, the chart ends with series 1 active, and the reference label is shown
  // only when an overlay exists.
  UseSeries(s, true);
  if (drawn) ReferenceLabel(true);
}

namespace {

// Bit value 1 means series 1, 2 means series 2, and any other value (3) means both.
std::string SeriesSuffix(std::uint8_t bits) {
  return bits == 1 ? "Kurs 1" : bits == 2 ? "Kurs 2" : "Kurs 1 + 2";
}

}  // namespace

// Slot is the SeriesStyles index used for the line sample, and -1 marks a text-only line. Entries
// come in a fixed order: averages, regression with slopes, interpolation with errors, then the
// second title with its dates. DrawnRegression 3, for example, yields the "Kurs 1 + 2" entry and
// both slope lines.
std::vector<LegendEntry> LegendEntries(const LineChartState& s) {
  ChartState& chart = s.Chart;
  std::vector<LegendEntry> out;
  const struct {
    std::uint8_t bits;
    int slot;
    std::string label;
  } averages[] = {{s.Drawn38, 3, "  38-Tagelinie "},
                  {s.Drawn100, 4, " 100-Tagelinie "},
                  {s.Drawn200, 5, " 200-Tagelinie "},
                  {s.DrawnN, 6, Cat(FormatInt(chart.Settings.MovingAverageDays, 4), "-Tagelinie ")}};
  for (const auto& a : averages)
    if (a.bits != 0) out.push_back({a.slot, a.label + SeriesSuffix(a.bits)});
  if (s.DrawnRegression != 0) {
    out.push_back({7, " Regressionslinie " + SeriesSuffix(s.DrawnRegression)});
    if (s.DrawnRegression & 1) out.push_back({-1, " Kurs 1 Steigung: " + s.Slope1});
    if (s.DrawnRegression > 1) out.push_back({-1, " Kurs 2 Steigung: " + s.Slope2});
  }
  if (s.DrawnInterpolation != 0) {
    out.push_back({8, " Interpolation " + SeriesSuffix(s.DrawnInterpolation)});
    if (s.DrawnInterpolation & 1) out.push_back({-1, " Kurs 1 Fehler: " + s.NetError1});
    if (s.DrawnInterpolation > 1) out.push_back({-1, " Kurs 2 Fehler: " + s.NetError2});
  }
  if (s.OverlayPresent) {
    std::string name = TrimRight(s.Title2Name);
    // A name over 28 characters is cut to its first 27 plus ".", which makes 28.
    if (name.size() > 28) name = name.substr(0, 27) + ".";
    out.push_back({2, " 2. Kurs: " + name});
    out.push_back({-1, Cat(" ", KeyToScreenDate(s.Dates2.Oldest), " bis ", KeyToScreenDate(s.Dates2.Newest))});
  }
  return out;
}

namespace {

void ShowLegend(const LineChartState& s) {
  const int left = GetMaxX() - 250, top = 30, right = GetMaxX() - 10, bottom = 198;
  ScreenImage saved = SaveRect(left - 1, top - 1, right + 5, bottom + 5);
  // If the screen under the legend cannot be saved, F9 does nothing.
  if (!saved) return;
  {
    PointerVisibility pointer;
    FillBox(left, top, right + 3, bottom + 3, ChartPalette().ShadowColour);
    FillBox(left, top, right, bottom, ChartPalette().WindowFill);
    Font8x8(kLeftText, kBottomText);
    Text(left + 90, top + 10, ChartPalette().HeadingText, "Legende");
    SetLineStyle(kSolidLn, 0, kThickWidth);
    Line(left, top + 15, right, top + 15);
    // The sample column uses the chart background, so the line samples look as they do on the
    // chart.
    FillBox(left + 5, top + 18, left + 17, bottom - 5, ChartPalette().ChartBack);
    Font8x8(kLeftText, kBottomText);

    // Entries start 28 pixels below the top and come 12 pixels apart.
    int r = top + 28;
    const std::vector<LegendEntry> entries = LegendEntries(s);
    for (const LegendEntry& e : entries) {
      if (e.Slot >= 0) {
        SetColor(SeriesStyles()[e.Slot].Colour);
        SetLineStyle(kUserBitLn, SeriesStyles()[e.Slot].Pattern, kThickWidth);
        Line(left + 5, r, left + 15, r);
      }
      Text(left + 18, r + 3, ChartPalette().WindowText, e.Text);
      r += 12;
    }
    if (entries.empty()) Text(left + 18, r + 3, ChartPalette().WindowText, "keine Einträge"_cp);
  }
  // While the legend shows, the pointer is confined to it; any key or a left click closes it.
  const MouseShape oldShape = TheMachine().CurrentMouseShape;
  if (TheMachine().MousePresent) {
    SetChartPointerShape(kCheckShape);
    MouseXRange(left, right);
    MouseYRange(top, bottom);
    MouseSetPos(left + 20, top + 20);
  }
  ShowMouse();
  WaitKeyOrLeftClick();
  if (TheMachine().MousePresent) {
    SetChartPointerShape(oldShape);
    MouseXRange(0, GetMaxX());
    MouseYRange(0, GetMaxY());
  }
  RestoreRect(saved);
}

void ShowPriceAtMouse(const LineChartState& s) {
  ChartState& chart = s.Chart;
  int mx = 0, my = 0;
  MousePosition(mx, my);
  const int x0 = NewestX(s);
  // The series list starts at its newest point, so k counts points back from it. With step 4, x0 =
  // 600 and the pointer at 590, k is 2 and the third node gives the date.
  if (mx < x0 && chart.Scale.CurrentList) {
    const int k = (x0 - mx) / ChartStep(chart);
    const PriceNode* node = chart.Scale.CurrentList;
    // The walk stops at the last node when the pointer lies left of the oldest point.
    for (int i = 0; i < k && node->Next; ++i) node = node->Next;
    const std::string date = KeyToScreenDate(node->Datum.View());
    const double v = Pixel2DM(chart, my);
    // Only a positive value from the pointer's height is shown.
    if (v > 0) ShowChartMessage(Cat("Datum : ", date), Cat("DM-Betrag : ", FormatReal(v, 4, 2)), true);
  }
  // The pointer is set back to the position read before the message.
  MouseSetPos(mx, my);
}

// Draws title after title in one direction until one can be drawn; titles
// with an empty price file are passed over.
void StepChartTitle(LineChartState& s, bool next) {
  HideMouse();
  // The title shown on entry is kept, so it can be drawn again if only empty files follow.
  TitleNode* const start = s.Title;
  for (;;) {
    TitleNode* other = next ? s.Title->Next : s.Title->Prev;
    if (!other) {
      ShowChartMessage(next ? "Ende der Liste erreicht" : "Anfang der Liste erreicht",
                       "kein neuer Kurs aufgelegt !", true);
      if (s.Title != start) {
        // Only empty price files were passed: the chart the user had
        // comes back instead of a screen without a series.
        s.Title = start;
        Data().CurrentTitle.Set(start);
        InitChartScreen(s);
        if (DrawSeries1(s) != 0) s.Quit = true;
      }
      break;
    }
    // Every step frees the current series and clears the screen before drawing the next title. An
    // empty price file moves on, and any other failure ends the chart.
    ReleaseSeries(s);
    s.Title = other;
    Data().CurrentTitle.Set(other);
    InitChartScreen(s);
    const int result = DrawSeries1(s);
    if (result == 0) break;
    if (result == kEmptyPriceFile) continue;
    s.Quit = true;
    break;
  }
  SetChartPointerShape(kArrowShape);
  ShowMouse();
}

// The chart drawn again from its title with the settings in force; the
// studies drawn so far go with the old drawing, a second title is laid
// on again.
void RedrawWithSettings(LineChartState& s) {
  // The overlay is remembered by its file name before ReleaseSeries, and found again by comparing
  // trimmed DOS names.
  const bool overlay = s.OverlayPresent;
  const std::string overlayFile = s.Name2;
  const bool shortBar = s.ShortKeyBar;
  HideMouse();
  ReleaseSeries(s);
  InitChartScreen(s);
  if (DrawSeries1(s) != 0) {
    s.Quit = true;
    return;
  }
  if (overlay)
    for (TitleNode* t = Data().Titles.Head; t; t = t->Next)
      if (Trim(t->DosName.View()) == Trim(overlayFile)) {
        AddOverlayTitle(s, t);
        break;
      }
  // InitChartScreen always sets the short bar, so the long bar is drawn again when it was showing
  // before.
  if (!shortBar) {
    s.ShortKeyBar = false;
    DrawLineChartKeyBar(s);
  }
  SetChartPointerShape(kArrowShape);
  ShowMouse();
}

// Ranges and codes pair by position, both ends inclusive, and 0 means no range matched. For
// example, x = 150 in the long bar's top row falls in {104, 176} and gives Tab.
int MapRange(int x, std::initializer_list<std::pair<int, int>> ranges, std::initializer_list<int> codes) {
  auto code = codes.begin();
  for (const auto& [from, to] : ranges) {
    if (x >= from && x <= to) return *code;
    ++code;
  }
  return 0;
}

}  // namespace

// Works out min and max so that the moving averages fit on the scale as well as the prices. It
// loads visible + longWindow prices, averages them over longWindow and shortWindow, then loads
// only the visible points into list within dates. A result of 0 becomes -1, so callers can treat
// every value of 0 or below as failure. dates comes back with the range actually loaded.
int LoadSeriesWithRange(LineChartState& state, std::string_view dosName, PriceSeries& list,
                        double& min, double& max, DateRange& dates) {
  const ChartState& chart = state.Chart;
  // The averages divide by their window: at least one day.
  const int days = std::max<int>(1, chart.Settings.MovingAverageDays);
  // For 50 days the windows are 200 and 38; for 250 days, 250 and 38; for 10 days, 200 and 10.
  const int longWindow = days > 200 ? days : 200;
  const int shortWindow = days < 38 ? days : 38;
  const char kind = chart.Settings.ChartPriceKind;
  const int visible = state.VisibleCount;

  // On a logarithmic scale a price of 0 is left out of the chart, so the
  // scale starts at the smallest price above 0.
  const bool logScale = chart.Settings.ChartScale != 0;
  double lowestPositive = 0;
  auto notePositive = [&](const PriceSeries& series) {
    for (const PriceNode* n = series.Head; n; n = n->Next) {
      const double v = n->Kurs.ToDouble();
      if (v > 0 && (lowestPositive == 0 || v < lowestPositive)) lowestPositive = v;
    }
  };

  PriceSeries all;
  Float48 low, high;
  std::string from, to = dates.Newest;
  // The first load has no oldest date and ends at the newest one.
  int result = LoadPriceSeries(dosName, visible + longWindow, kind, from, to, all, low, high);
  if (result == 0) result = -1;
  if (result <= 0) return result;
  for (const int window : {longWindow, shortWindow}) {
    PriceSeries average;
    const int count = MovingAverageSeries(window, visible + window, all, average, low, high);
    if (count < 0) return count;
    if (logScale) notePositive(average);
    FreePriceList(average);
    if (window == longWindow) {
      // low and high come back from MovingAverageSeries. The long window sets the range, and the
      // short one can only widen it.
      min = low.ToDouble();
      max = high.ToDouble();
    } else {
      min = std::min(min, low.ToDouble());
      max = std::max(max, high.ToDouble());
    }
  }
  FreePriceList(all);

  // The second load uses both ends of the requested range, and the loaded range is written back to
  // dates.
  from = dates.Oldest;
  to = dates.Newest;
  result = LoadPriceSeries(dosName, visible, kind, from, to, list, low, high);
  dates.Oldest = from;
  dates.Newest = to;
  if (result == 0) result = -1;
  if (result > 0) {
    min = std::min(min, low.ToDouble());
    max = std::max(max, high.ToDouble());
    // On a log scale, a minimum of 0 or less gives way to the smallest positive value among the
    // averages and the visible prices.
    if (logScale && min <= 0) {
      notePositive(list);
      if (lowestPositive > 0) min = lowestPositive;
    }
  }
  return result;
}

void InitChartScreen(LineChartState& s) {
  {
    PointerVisibility pointer;
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
    SetBkColor(ChartPalette().ChartBack);
    ClearDevice();
    DrawChartTitle(Trim(s.Title->Aktienname.View()));
  }
  // A fresh chart starts with series 1 active, no overlay, the short key bar and Quit cleared.
  s.Quit = false;
  s.ShortKeyBar = true;
  s.Series1Active = true;
  s.OverlayPresent = false;
  DrawLineChartKeyBar(s);
  DrawHintBar();
  // The wait message stays until DrawSeries1 has loaded the prices.
  ShowChartMessage("Kurs wird aufbereitet.", "Bitte warten", false);
}

// Returns 0 when the prices loaded, even if the axes or the plot failed, and the load's result
// otherwise. kOutOfMemory also sets OutOfMemory for RunLineChart's final message.
int DrawSeries1(LineChartState& s) {
  ChartState& chart = s.Chart;
  s.Title2Name.clear();
  // A new drawing starts with no studies, so the legend and the F5 to F8 checks start over.
  s.Drawn38 = s.Drawn100 = s.Drawn200 = s.DrawnN = s.DrawnRegression = s.DrawnInterpolation = 0;
  s.DateLine.clear();
  const int step = ChartStep(chart);
  const PlotAreaRecord plot = ChartPlotArea();
  // Without a requested count, as many points are shown as fit: a plot 500 pixels wide with step 4
  // takes 125.
  s.VisibleCount = s.RequestedCount > 0 ? s.RequestedCount : (plot.PlotRight - plot.PlotLeft) / step;
  chart.Scale.CurrentSlot = 1;
  s.Dates1 = s.Requested;
  const std::string dosName = s.Title->DosName.Str();
  const int result = LoadSeriesWithRange(s, dosName, s.Series1, s.Min1, s.Max1, s.Dates1);
  if (result <= 0) {
    FreePriceList(s.Series1);
    if (result == kOutOfMemory) s.OutOfMemory = true;
    ShowChartMessage(result == kOutOfMemory     ? "Nicht genügend Speicher"_cp
                     : result == kEmptyPriceFile ? "Nicht genügend Kurse da"_cp
                                                 : "Datei/Kurse nicht gefunden",
                     "Kursausgabe abgebrochen", true);
    return result;
  }
  s.Name1 = s.ActiveName = dosName;
  SetPriceRange(chart, s.Min1, s.Max1);
  s.Count1 = result;
  chart.Scale.PointCount = static_cast<std::uint16_t>(result);
  chart.Scale.CurrentList = s.Series1.Head;
  s.ActiveDates = s.Dates1;
  RemoveChartMessage();

  bool drawn = DrawAxes(chart, false);
  s.XStart = 0;
  if (drawn) drawn = PlotSeries(chart, s.Series1.Head, nullptr, s.Count1, s.XStart);
  // Where the newest point lies even when the axes could not be labelled,
  // so the studies still have their x.
  if (s.XStart == 0) s.XStart = ChartPlotArea().PlotLeft + step * (s.Count1 - 1);
  // Series 1's scale, spacing and kind are kept so a second title can be loaded with the same
  // ones.
  s.Scale1 = chart.Settings.ChartScale;
  s.Spacing1 = chart.Settings.ChartSpacing;
  s.Kind1 = chart.Settings.ChartPriceKind;
  s.NewestX1 = s.XStart;
  if (!drawn) return 0;

  const std::string_view kindText = s.Kind1 == 'W'   ? "Wochenkurse: "
                                    : s.Kind1 == 'M' ? "Monatskurse: "
                                                     : "Tageskurse: ";
  // The newest point is the list's head, and the oldest is found at the x of the last visible
  // point.
  const PriceNode* oldest = DateAtX(chart, ChartPlotArea().PlotLeft + step * (s.Count1 - 1), s.Series1.Head);
  const PriceNode* newest = s.Series1.Head;
  Font8x8(kLeftText, kBottomText);
  s.DateLine = Cat(kindText, KeyToScreenDate(oldest->Datum.View()), " bis ", KeyToScreenDate(newest->Datum.View()));
  Text(ChartPlotArea().PlotLeft + 110, kChartDateLineY, ChartPalette().ChartAccent, s.DateLine);
  return 0;
}

void DrawLineChartKeyBar(const LineChartState& s) {
  ChartState& chart = s.Chart;
  PointerVisibility pointer;
  // The short bar is one row of key names. The long bar merges key names into two rows of
  // descriptions.
  if (s.ShortKeyBar) {
    FillBox(0, 0, GetMaxX(), 27, ChartPalette().ChartBack);
    FillBox(3, 3, GetMaxX(), 14, ChartPalette().ShadowColour);
    FillBox(0, 0, GetMaxX() - 3, 11, ChartPalette().WindowFill);
    Font8x8(kLeftText, kBottomText);
    Text(4, 10, ChartPalette().HeadingText,
         "   ESC   TAB   F01   F02   F03   F04   F05   F06   F07   F08   F09   F10=Menu");
    return;
  }
  FillBox(0, 0, GetMaxX(), 27, ChartPalette().ChartBack);
  FillBox(3, 3, GetMaxX(), 27, ChartPalette().ShadowColour);
  FillBox(1, 1, GetMaxX() - 3, 24, ChartPalette().WindowFill);
  Font8x8(kLeftText, kBottomText);
  std::string overlay = Trim(chart.Settings.OverlayTitle);
  if (overlay.size() > 20) overlay = overlay.substr(0, 19) + ".";
  // The top row names Tab's target as the series that is not active now. The second title is cut
  // to 20 characters (19 plus ".").
  MergedRow(2, 12, "ESC          TAB       F1           F9         F2 ",
            Cat("   =Ende/Neu    ", s.Series1Active ? "=Kurs2" : "=Kurs1",
                "   =Parameter   =Legende   =2.Kurs :", overlay));
  const std::string& days = chart.Settings.MovingAverageText;
  // The blank padding grows with the day text, so that F10 keeps its place before "=Menu".
  MergedRow(2, 24,
            Cat("F3                F4               F5     F6      F7      F8 ",
                std::string(days.size() + 2, ' '), " F10"),
            Cat("  =lin.Regression   =Interpolation   =38T   =100T   =200T   =", days, "T ", "    =Menu"));
}

int LineChartClickCode(const LineChartState& s, int x, int y) {
  // MouseInRect: the right and bottom edges lie outside.
  auto in = [&](int x1, int y1, int x2, int y2) { return x >= x1 && x < x2 && y >= y1 && y < y2; };
  // The short bar has 11 cells, 48 pixels apart from x = 16: Esc, Tab, then F1 to F9. For example,
  // x = 120 lies in cell 2 (112 to 152) and gives F1. Clicks between cells give 0, and x = 544 to
  // 640 gives F10.
  if (s.ShortKeyBar && in(1, 0, GetMaxX() - 3, 14)) {
    for (int k = 0; k < 11; ++k)
      if (x >= 16 + 48 * k && x <= 56 + 48 * k)
        return k == 0 ? kKeyEsc : k == 1 ? kKeyTab : kChartF1 + (k - 2);
    return x >= 544 && x <= 640 ? kChartF10 : 0;
  }
  // In the long bar, y up to 12 is the top row and lower clicks belong to the second row.
  if (!s.ShortKeyBar && in(1, 0, GetMaxX() - 3, 25)) {
    if (y <= 12)
      return MapRange(x, {{0, 96}, {104, 176}, {184, 280}, {288, 368}, {376, 640}},
                      {kKeyEsc, kKeyTab, kChartF1, kChartF9, kChartF2});
    return MapRange(x, {{0, 136}, {144, 272}, {280, 328}, {336, 392}, {400, 456}, {464, 520}, {536, 640}},
                    {kChartF3, kChartF4, kChartF5, kChartF6, kChartF7, kChartF8, kChartF10});
  }
  const PlotAreaRecord& a = ChartPlotArea();
  // The key bar is tested before the plot area, so a click that could fall in both counts as a
  // key.
  if (in(a.PlotLeft, a.PlotTop, a.PlotRight, a.PlotBottom)) return kChartPlotClick;
  if (in(0, GetMaxY() - 10, GetMaxX(), GetMaxY()))
    return MapRange(x, {{40, 104}, {GetMaxX() - 112, GetMaxX() - 48}, {248, 400}}, {kKeyMinus, kKeyPlus, kChartAltF10});
  return 0;
}

void DispatchLineChartKey(LineChartState& s, int code) {
  ChartState& chart = s.Chart;
  const std::uint8_t bit = ActiveSeriesBit(s);
  // The slot chosen here gives the average's colour and pattern. An average the active series
  // already shows is not drawn twice, but after Tab it can be drawn for the other series.
  auto average = [&](int slot, std::uint8_t drawn, int days) {
    chart.Scale.CurrentSlot = static_cast<std::uint8_t>(slot);
    if (!(drawn & bit)) DrawMovingAverage(s, days);
  };
  switch (code) {
    case kKeyEsc: s.Quit = true; break;
    case kKeyTab:
      SwitchActiveSeries(s);
      if (!s.ShortKeyBar) DrawLineChartKeyBar(s);
      break;
    case kChartF1:
      // A chart never mixes two settings: new ones draw it anew.
      if (ChartParameters(chart.Settings)) RedrawWithSettings(s);
      break;
    case kChartF2:
      if (s.OverlayPresent)
        ShowChartMessage("Überlagerungskurs ist bereits"_cp, "aufgelegt, Prozedur abgebrochen !", true);
      else
        AddSecondTitle(s);
      break;
    case kChartF3:
      // The slot is set before each study so that it draws in that slot's style.
      chart.Scale.CurrentSlot = 7;
      RegressionLine(s);
      break;
    case kChartF4:
      chart.Scale.CurrentSlot = 8;
      Interpolate(s);
      break;
    case kChartF5: average(3, s.Drawn38, 38); break;
    case kChartF6: average(4, s.Drawn100, 100); break;
    case kChartF7: average(5, s.Drawn200, 200); break;
    case kChartF8: average(6, s.DrawnN, chart.Settings.MovingAverageDays); break;
    case kChartF9: ShowLegend(s); break;
    case kChartF10:
      s.ShortKeyBar = !s.ShortKeyBar;
      DrawLineChartKeyBar(s);
      break;
    case kChartPlotClick: ShowPriceAtMouse(s); break;
    case kChartAltF9:
      if (TheMachine().MousePresent) ShowMouse();
      break;
    case kChartAltF10:
      // The hardcopy is captioned with the trimmed title name and the date line of series 1.
      ChartHardcopy(true, ChartCaption{s.Title ? Trim(s.Title->Aktienname.View()) : std::string(), s.DateLine});
      break;
    case kKeyPlus: StepChartTitle(s, true); break;
    case kKeyMinus: StepChartTitle(s, false); break;
    default: break;
  }
}

void RunLineChartLoop(LineChartState& s) {
  // Codes from keys come first. A left click is mapped by its position, and a code of 0 is
  // ignored.
  while (!s.Quit) {
    // A click, or the left button held, at the pointer acts as its key.
    const int code = PollKeyOrMouse(InputOrder::KeyFirst, {.heldLeft = MousePressRule::Held::AtPointer},
                                    [&](const MousePress& p) {
                                      return p.Pressed == MousePress::Button::Left ? LineChartClickCode(s, p.X, p.Y)
                                                                                   : 0;
                                    })
                         .Code;
    if (code != 0) DispatchLineChartKey(s, code);
  }
}

void RunLineChart() {
  ChartState chart;
  TitleNode* title = AskChartTitle("Liniengrafik");
  const bool chosen = title != nullptr;
  int status = 0;
  ScreenCopy textScreen;
  if (chosen) {
    // The text screen is saved before graphics start. It is put back only before the memory
    // message at the end.
    SaveScreen(textScreen);
    int driver = TheMachine().AdapterKind, mode = 0;
    StartChartGraphics(chart, driver, mode, status);
  }
  if (!chosen) {
    ShowMessageLines("Fehlermeldung", "", "        Es wurde kein Aktientitel gewählt"_cp,
                     "          Liniengrafik wird abgebrochen");
    return;
  }
  if (status != 0) {
    ShowMessageLines("Fehlermeldung", "", Cat("Grafikfehler : ", GraphErrorMsg(status)));
    return;
  }

  LineChartState state(chart);
  state.Title = title;
  InitChartScreen(state);
  // The input loop runs only when the first drawing succeeded. Freeing the series and ending
  // graphics happen in every case.
  if (DrawSeries1(state) == 0) {
    const MouseShape oldShape = TheMachine().CurrentMouseShape;
    SetChartPointerShape(kArrowShape);
    ShowMouse();
    RunLineChartLoop(state);
    SetChartPointerShape(oldShape);
  }
  ReleaseSeries(state);
  EndChartGraphics();
  if (state.OutOfMemory) {
    RestoreScreen(textScreen);
    ShowMessageLines("Speicherfehler", " Bei der Kursaufbereitung hat der zur Verfügung"_cp,
                     " stehende Speicher nicht ausgereicht. Die Grafik",
                     " wird beendet. Sie brauchen mehr Hauptspeicher,", " aber wer braucht das nicht ?!?");
  }
}

}  // namespace zov
