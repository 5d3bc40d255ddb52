// Data store timings: loading the newest prices of a long price file and
// loading a large title file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"

namespace {

using namespace zov;

// One data folder for all store benchmarks, removed at exit.
const std::string& BenchFolder() {
  static std::string folder = [] {
    char tmpl[] = "/tmp/zov_store_bench_XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    std::atexit([] { std::filesystem::remove_all(BenchFolder()); });
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(dir + "/");
    Data().Config.PricePath.Set(dir + "/");
    return dir;
  }();
  return folder;
}

// A price file of exactly `records` records built by the daily rule.
void MakePriceFile(std::string_view dosName, std::int32_t records) {
  PriceFile f;
  (void)OpenPriceFile(dosName, f, FileOpenMode::CreateEmpty);
  TitleNode node;
  (void)EncodeFloat48(0.0, node.KursMin);
  (void)EncodeFloat48(1e30, node.KursMax);
  std::string day = "19900102";
  std::int32_t n = 0;
  for (int i = 0; n < records; ++i, day = NextBusinessDay(day)) {
    Float48 kurs;
    (void)EncodeFloat48(100.0 + (i % 97), kurs);
    (void)AppendDailyPrice(f, node, MakePriceRecord(day, kurs, 'T'), AppendVariant::Import);
    (void)PriceRecordCount(f, n);
  }
  (void)TruncatePriceFile(f, records);
}

void BM_LoadPriceSeries300Of10000(benchmark::State& state) {
  BenchFolder();
  static bool made = (MakePriceFile("BENCH0", 10000), true);
  (void)made;
  for (auto _ : state) {
    PriceSeries s;
    Float48 lo, hi;
    std::string from, to;
    int count = LoadPriceSeries("BENCH0", 300, 'T', from, to, s, lo, hi);
    if (count != 300) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(s.Head);
  }
}
BENCHMARK(BM_LoadPriceSeries300Of10000);

void BM_LoadTitleList5000(benchmark::State& state) {
  BenchFolder();
  static bool made = [] {
    (void)OpenTitleFile();
    // Names in scrambled order, so the list really has to be sorted.
    for (int i = 0; i < 5000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Titel %05d", (i * 7919) % 5000);
      (void)AppendTitle(MakeNewTitleRecord(name, "T0"));
    }
    CloseTitleFile();
    return true;
  }();
  (void)made;
  for (auto _ : state) {
    int rc = LoadTitleList(Data().Titles).code();
    if (rc != 0 || !Data().Titles.Head) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(Data().Titles.Head);
  }
  FreeTitleList(Data().Titles);
  CloseTitleFile();
}
BENCHMARK(BM_LoadTitleList5000);

}  // namespace
