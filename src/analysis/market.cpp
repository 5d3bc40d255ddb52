/*
 * Builds the advance/decline line of one exchange and compares its trend with that of an index
 * title for the report. MarketStatistics merges each title's daily changes into up to 30 date
 * slots sorted newest first, counting rising and falling titles per date, and turns each slot into
 * the percentage of moving titles that rose. MarketAnalysis loads the index series, derives both
 * trend words and appends a verdict. With enough index prices it also adds a momentum
 * confirmation.
 */
#include "analysis/market.h"

#include <algorithm>
#include <array>
#include <string>

#include "analysis/indicators.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "store/float48.h"
#include "ui/boxes.h"

namespace zov {

namespace {

constexpr std::string_view kEmptySlot = "0000000000";

struct DateSlot {
  std::string Date{kEmptySlot};
  int Advances = 0;
  int Declines = 0;
  bool Occupied() const { return Date != kEmptySlot; }
};

// Esc pressed since the last look; other keys are read and dropped.
bool EscPressed() {
  // When a key is waiting it is read, so any key other than Esc is consumed and lost.
  return KeyPressed() && ReadKeyCode() == key::kEsc;
}

}  // namespace

int MarketStatistics(std::string_view exchange, PriceSeries& ad, int& adDays,
                     const TitleList& titles) {
  FreePriceList(ad);
  adDays = 0;
  std::string wanted = UpCaseStr(Trim(exchange));
  if (wanted.empty()) return -1;
  // Index 0 is unused, so slot numbers run from 1 to kMarketSlots.
  std::array<DateSlot, kMarketSlots + 1> slots;  // 1 to 30
  int taken = 0;
  for (const TitleNode* t = titles.Head; t; t = t->Next) {
    if (EscPressed()) return kMarketCancelled;
    if (UpCaseStr(Trim(t->Boersenplatz.View())) != wanted || t->IndexKz.View() == "J") continue;
    PriceSeries prices;
    std::string from, to;
    Float48 low, high;
    int n = LoadPriceSeries(t->DosName.View(), 31, 'T', from, to, prices, low, high);
    if (n == kOutOfMemory) return kOutOfMemory;
    // A title counts even when no prices could be loaded for it; only running out of memory stops
    // the loop.
    ++taken;
    // Each title's dates come newest first, so the slot search only moves forward and starts again
    // at 1 for each title.
    int slot = 1;
    // p->Next is required because a change compares a price with the one before it, so 31 prices
    // give 30 changes.
    for (const PriceNode* p = prices.Head; p && p->Next; p = p->Next) {
      std::string date(p->Datum.View());
      while (slot <= kMarketSlots && slots[slot].Occupied() && slots[slot].Date > date) ++slot;
      if (slot > kMarketSlots) continue;
      // The date is not yet in the table and is newer than this slot's. The slots from here shift
      // down by one, dropping the oldest, and this slot is emptied for the new date.
      if (slots[slot].Occupied() && slots[slot].Date < date) {
        for (int i = kMarketSlots; i > slot; --i) slots[i] = slots[i - 1];
        slots[slot] = DateSlot{};
      }
      slots[slot].Date = date;
      double now = p->Kurs.ToDouble(), before = p->Next->Kurs.ToDouble();
      if (now > before) ++slots[slot].Advances;
      if (now < before) ++slots[slot].Declines;
    }
  }
  for (int i = 1; i <= kMarketSlots && slots[i].Occupied(); ++i) {
    int moved = slots[i].Advances + slots[i].Declines;
    double value =
        moved == 0 ? kAdValueNoMove : Float48Mul(Float48Div(slots[i].Advances, moved), 100.0);
    Float48 f;
    (void)EncodeFloat48(value, f);  // a percentage (or the no-move value) fits
    if (AddPriceNode(std::string_view(slots[i].Date).substr(0, 8), f, ad) != 0) {
      FreePriceList(ad);
      return kOutOfMemory;
    }
    ++adDays;
  }
  return taken;
}

int MarketAnalysis(const TitleNode* indexTitle, std::string_view exchange,
                   const AnalysisSettings& s, TextList& report, const TitleList& titles) {
  int r = 0;
  for (std::string_view line : {"", "", "Gesamtmarktanalyse:", "-------------------", ""})
    if ((r = AddReportLine(line, report)) != 0) return r;
  if (!indexTitle)
    return AddReportLine("Ohne Aktienindex ist eine Gesamtmarkt-Auswertung nicht möglich."_cp,
                         report);
  StatusLine("Die                    läuft.            Abbruch"_cp,
             "    Gesamtmarktanalyse           <ESC>:");
  PriceSeries index;
  std::string from, to;
  Float48 low, high;
  int count = LoadPriceSeries(indexTitle->DosName.View(), s.AnalysisDays + s.MomentumDays, 'T',
                              from, to, index, low, high);
  if (count < 0) count = 0;  // no index prices: no trend
  // Only AnalysisDays prices take part here. The extra MomentumDays were loaded for the momentum
  // check below.
  std::string w1 = Trim(Trend(std::min(count, s.AnalysisDays), index.Head).Word);
  r = AddReportLine(Cat("Trend des ", Trim(indexTitle->Aktienname.View()), " Indexes über "_cp,
                        Trim(FormatReal(s.AnalysisDays, 3, 0)), " Tage: ", w1),
                    report);
  if (r != 0) return r;

  PriceSeries ad;
  int adDays = 0;
  int taken = MarketStatistics(exchange, ad, adDays, titles);
  // An empty exchange, Esc or a lack of memory leaves out the AD line and its verdict.
  if (taken != -1 && taken != kMarketCancelled && taken != kOutOfMemory) {
    std::string w2 = Trim(Trend(count, ad.Head).Word);
    r = AddReportLine(Cat("Trend der AD-Linie aus ", Trim(FormatReal(taken, 5, 0)), " Aktien ",
                          "des Börsenplatzes "_cp, Trim(exchange), ": ", w2),
                      report);
    if (r != 0) return r;
    std::string_view verdict;
    // The words are compared after trimming, so the padded " steigend " from Trend matches
    // "steigend".
    if (w1 == w2)
      verdict = "         ==> Trendbestädigung"_cp;
    else if ((w1 == "steigend" || w1 == "waagerecht") && w2 == "fallend")
      verdict = "         ==> Trendwechsel nach UNTEN ist möglich"_cp;
    else if ((w1 == "fallend" || w1 == "waagerecht") && w2 == "steigend")
      verdict = "         ==> Trendwechsel nach OBEN ist möglich"_cp;
    else
      verdict = "         ==> keine Trendaussage möglich"_cp;
    if ((r = AddReportLine(verdict, report)) != 0) return r;
    FreePriceList(ad);
  }
  // The momentum check needs a full analysis span of index prices.
  if (count >= s.AnalysisDays) {
    PriceSeries momentum;
    int m = RelativeSeries(s.MomentumDays, index, momentum);
    if (m == kOutOfMemory) return m;
    r = AddMomentumConfirmation(index, momentum, FormatInt(s.MomentumDays, 3) + "-Tage-Momentum", s,
                                report);
  }
  return r;
}

}  // namespace zov
