/*
 * Technical indicators over linked price lists ordered newest first, where Next leads to older
 * nodes and Prev to newer ones. Every arithmetic step goes through the Float48 helpers. Trend fits
 * a least-squares line, Rsi averages rises and falls, OverboughtIndex places the newest price
 * within its range, and FindCrossing finds where two lines meet so that Breakthrough can walk from
 * there towards newer dates.
 */
#include "analysis/indicators.h"

#include <cmath>

#include "store/float48.h"

namespace zov {

namespace {

double Price(const PriceNode* p) { return p->Kurs.ToDouble(); }

const double kTrendLimit = RoundToFloat48(0.16);
// Serves as the loss when nothing fell, so RSI approaches 100 instead of dividing by zero. With no
// rises either, the result is 0.
const double kNoLoss = RoundToFloat48(1e-20);

}  // namespace

TrendResult Trend(int n, const PriceNode* p) {
  TrendResult r;
  if (!p) return r;
  int k = 0;
  const PriceNode* oldest = p;
  // The newest price p may be negative; only negative older prices stop the trend.
  for (const PriceNode* q = p; q && k < n; q = q->Next) {
    if (q != p && Price(q) < 0) {
      r.Slope = kTrendNegativePrice;
      return r;
    }
    ++k;
    oldest = q;
  }
  if (k <= 2) return r;
  double base = Price(oldest);
  if (base == 0.0) return r;
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  int x = k;
  // x runs from k for the newest price down to 1 for the oldest, so rising prices give a positive
  // slope. For example, 110, 105, 100 (newest first, base 100) give a slope of (40 - 30) / (14 -
  // 12) = 5.
  for (const PriceNode* q = p; x >= 1; q = q->Next, --x) {
    double y = Float48Mul(Float48Div(Float48Sub(Price(q), base), base), 100.0);
    sx = Float48Add(sx, x);
    sy = Float48Add(sy, y);
    sxy = Float48Add(sxy, Float48Mul(x, y));
    sxx = Float48Add(sxx, Float48Mul(x, x));
  }
  double num = Float48Sub(sxy, Float48Div(Float48Mul(sx, sy), k));
  double den = Float48Sub(sxx, Float48Div(Float48Mul(sx, sx), k));
  r.Slope = Float48Div(num, den);
  if (r.Slope < -kTrendLimit)
    r.Word = " fallend  ";
  else if (r.Slope > kTrendLimit)
    r.Word = " steigend ";
  else
    r.Word = "waagerecht";
  return r;
}

double Rsi(int n, const PriceNode* p) {
  if (!p) return -1;
  double up = 0, down = 0;
  int u = 0, v = 0;
  const PriceNode* q = p;
  for (int i = 0; i < n; ++i) {
    if (!q->Next) return -1;
    double d = Float48Sub(Price(q), Price(q->Next));
    if (d > 0) {
      up = Float48Add(up, d);
      ++u;
    } else if (d < 0) {
      down = Float48Add(down, d);
      ++v;
    }
    q = q->Next;
  }
  double gain = u > 0 ? Float48Div(up, u) : 0.0;
  double loss = v > 0 ? Float48Div(std::fabs(down), v) : kNoLoss;
  return Float48Sub(100.0, Float48Div(100.0, Float48Add(1.0, Float48Div(gain, loss))));
}

double OverboughtIndex(int n, const PriceNode* p) {
  if (n < 1) return -1;
  double high = 0, low = 0;
  const PriceNode* q = p;
  for (int i = 0; i < n; ++i, q = q->Next) {
    if (!q) return -1;
    double v = Price(q);
    if (i == 0 || v > high) high = v;
    if (i == 0 || v < low) low = v;
  }
  if (high == low) return -2;
  // For example, a high of 120, a low of 100 and a price of 105 give (120 - 105) / 20 * 100 = 75.
  return Float48Mul(Float48Div(Float48Sub(high, Price(p)), Float48Sub(high, low)), 100.0);
}

Crossing FindCrossing(const PriceNode* a, const PriceNode* b) {
  for (; a && b && a->Next && b->Next; a = a->Next, b = b->Next) {
    double d1 = Float48Sub(Price(a), Price(b));
    double d2 = Float48Sub(Price(a->Next), Price(b->Next));
    // A product of zero or less means the lines touch or change sides between this date and the
    // next older one; the newer pair is returned.
    if (Float48Mul(d1, d2) <= 0) return {a, b};
  }
  return {};
}

BreakthroughResult Breakthrough(const PriceNode* b, const PriceNode* a, double threshold) {
  BreakthroughResult r;
  while (a && b) {
    double base = Price(a);
    if (base != 0.0) {
      r.Percent = Float48Mul(Float48Div(Float48Sub(Price(b), base), base), 100.0);
      if (std::fabs(r.Percent) >= threshold) {
        r.Direction = r.Percent > 0 ? 2 : 1;
        return r;
      }
    } else {
      r.Percent = 0.0;
    }
    a = a->Prev;
    b = b->Prev;
  }
  return r;
}

}  // namespace zov
