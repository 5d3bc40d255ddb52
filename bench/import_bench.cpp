// The many-titles import of a large listing against a plain read of the
// same file: the import should cost a small multiple of the read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <time.h>
#include <vector>

#include "maintenance/price_import.h"
#include "maintenance/text_lines.h"
#include "platform/machine/backend.h"
#include "platform/machine/console.h"
#include "platform/backends/scripted/headless.h"
#include "platform/machine/mouse_driver.h"
#ifdef ZOV_HAVE_SDL2
#include "platform/backends/window/window_backend.h"
#endif
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/title_file.h"

namespace zov {
namespace {

// 100 titles times 2000 days gives 200 000 listing lines.
constexpr int kTitles = 100;
constexpr int kDays = 2000;  // 200 000 lines

// A data directory with kTitles titles and a listing of kDays days, one
// line per title and day (date, WPK, price), as a daily BTX page gives it.
struct ImportData {
  std::string dir;
  std::filesystem::path oldCwd;
  // Sum of the lengths of all listing lines, counting their "\r\n"; every benchmark reports
  // throughput against this figure.
  std::size_t listingBytes = 0;

  ImportData() {
    char tmpl[] = "/tmp/zov_import_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(dir + "/");
    Data().Config.PricePath.Set(dir + "/");
    // The title file stays open and the title list stays loaded until the destructor, so every
    // benchmark sees the same titles.
    if (OpenTitleFile() != 0) std::abort();
    for (int t = 0; t < kTitles; ++t) {
      char name[32], dos[16], wpk[8];
      std::snprintf(name, sizeof name, "Aktie %03d", t);
      std::snprintf(dos, sizeof dos, "AKT%03d", t);
      std::snprintf(wpk, sizeof wpk, "%06d", 500000 + t);
      TitleRecord r = MakeNewTitleRecord(name, dos);
      r.WPK.Set(wpk);
      if (AppendTitle(r) != 0) std::abort();
    }
    if (LoadTitleList() != 0) std::abort();
    std::ofstream out(dir + "/kurse.txt", std::ios::binary);
    std::string key = "19900102";
    for (int d = 0; d < kDays; ++d) {
      std::string date = KeyToScreenDate(key);
      for (int t = 0; t < kTitles; ++t) {
        char line[64];
        // The same layout as a fixed-column listing: with a 10-character date, the WPK sits at
        // column 12 and the price at columns 19 to 27.
        std::snprintf(line, sizeof line, "%s %06d %9.2f\r\n", date.c_str(), 500000 + t,
                      100.0 + t + (d % 37) * 0.25);
        out << line;
        listingBytes += std::char_traits<char>::length(line);
      }
      key = NextBusinessDay(key);
    }
  }
  ~ImportData() {
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(dir);
  }
  // Truncates each AKT price file to zero length, so every import iteration starts from empty
  // price files.
  void EmptyPriceFiles() {
    for (int t = 0; t < kTitles; ++t) {
      char dos[32];
      std::snprintf(dos, sizeof dos, "/AKT%03d.KRS", t);
      std::ofstream(dir + dos, std::ios::binary | std::ios::trunc);
    }
  }
};

ImportData& Bench() {
  static ImportData data;
  return data;
}

// Baseline read: raw read() calls into a 64 KiB buffer until read returns 0 or less, with no
// parsing.
void BM_PlainRead(benchmark::State& state) {
  ImportData& data = Bench();
  std::string path = data.dir + "/kurse.txt";
  static char buf[64 * 1024];
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
    close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.listingBytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The relative name works because the constructor made the data folder the working directory.
void BM_ReadLines(benchmark::State& state) {
  ImportData& data = Bench();
  for (auto _ : state) {
    TextLineReader reader;
    OpenTextLines("kurse.txt", reader);
    std::string line;
    std::size_t lines = 0;
    while (!TextLinesAtEnd(reader) && ReadTextLine(reader, line) == 0) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.listingBytes));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

// The host of a run that neither shows nor asks anything.
class QuietHost final : public ImportHost {
 public:
  // Each question gets an empty answer, lines and messages are ignored, and AbortWanted always
  // returns 0, so the parser runs through every line without stopping.
  std::string AskDate(ImportRun&, bool) override { return {}; }
  std::string AskPrice(ImportRun&) override { return {}; }
  void LineDone(ImportRun&, LineFate) override {}
  void Message(std::string_view, std::string_view, std::string_view, std::string_view, std::string_view) override {}
  int AbortWanted(ImportRun&) override { return 0; }
};

// The line parser on the listing in memory: each line cut by the profile's
// columns, its title found, its date and price converted (ParseImportLine
// as the import calls it, without files and screen).
void BM_ParseListingLines(benchmark::State& state) {
  ImportData& data = Bench();
  std::string listing;
  {
    std::ifstream in(data.dir + "/kurse.txt", std::ios::binary);
    listing.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  QuietHost host;
  auto run = std::make_unique<ImportRun>();
  BeginImportRun(*run);
  run->Input.Host = &host;
  run->Input.Profile = MakeNewProfile();
  // These are the same columns as the listing lines: date at 1 in TT/MM/JJJJ, WPK at 12, price
  // from 19 to 27.
  run->Input.Profile.DateColumn = 1;
  run->Input.Profile.DateFormat.Set("TT/MM/JJJJ");
  run->Input.Profile.WpkColumn = 12;
  run->Input.Profile.PriceFromColumn = 19;
  run->Input.Profile.PriceToColumn = 27;
  std::size_t taken = 0;
  for (auto _ : state) {
    taken = 0;
    // Splits at '\n' and drops a '\r' just before it. A last line without '\n' runs to the end of
    // the string, and at = end + 1 then passes the size and ends the loop.
    for (std::size_t at = 0; at < listing.size();) {
      std::size_t end = listing.find('\n', at);
      if (end == std::string::npos) end = listing.size();
      std::size_t stop = end > at && listing[end - 1] == '\r' ? end - 1 : end;
      run->Current.Line.assign(listing, at, stop - at);
      ParseImportLine(*run, false);
      if (run->Current.Result == kLineTaken) ++taken;
      at = end + 1;
    }
    benchmark::DoNotOptimize(taken);
  }
  // Checks the last iteration only: all 100 × 2000 lines must be taken, or the result is reported
  // as an error.
  if (taken != static_cast<std::size_t>(kTitles) * kDays) state.SkipWithError("lines not taken");
  state.counters["lines"] = static_cast<double>(taken);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size()));
}
BENCHMARK(BM_ParseListingLines)->Unit(benchmark::kMillisecond);

// A screen as a person sees it: real time, and every presentation turns
// the text screen into the window's picture.
class PictureBackend final : public Backend {
 public:
  void PollInput(int) override {}
  // Each presentation is counted; with SDL2, the screen is also composed into pixels_, which is
  // the real cost this back end adds.
  void Present() override {
    ++presents;
#ifdef ZOV_HAVE_SDL2
    int w = 0, h = 0;
    ComposeScreen(pixels_, w, h, true, true);
    benchmark::DoNotOptimize(pixels_.data());
#endif
  }
  void Tone(int) override {}
  void Bell() override {}
  std::uint64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic time in whole milliseconds; for example, 2 s plus 345 678 901 ns gives 2345.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
  }
  // Input, sleep and sound do nothing, so the import never waits; only presentations and real time
  // are left to cost anything.
  void Sleep(int) override {}
  bool HasMouse() const override { return false; }
  bool HasColour() const override { return true; }
  void Shutdown() override {}
  int presents = 0;

 private:
  std::vector<std::uint32_t> pixels_;
};

// Arg 0: the headless back end (no screen); 1: a screen drawn in real time.
void BM_ImportManyTitles(benchmark::State& state) {
  ImportData& data = Bench();
  ImportProfile profile = MakeNewProfile();
  profile.DateColumn = 1;
  profile.DateFormat.Set("TT/MM/JJJJ");
  profile.WpkColumn = 12;
  profile.PriceFromColumn = 19;
  profile.PriceToColumn = 27;
  int lines = 0, presents = 0;
  // Arg 1 installs the picture back end after headless::Start, so presentations go to it rather
  // than to the headless one.
  const bool screen = state.range(0) == 1;
  PictureBackend picture;
  for (auto _ : state) {
    state.PauseTiming();
    data.EmptyPriceFiles();
    headless::Start({.mouse = false});
    if (screen) {
      picture.presents = 0;
      SetBackend(&picture);
    }
    auto run = std::make_unique<ImportRun>();
    BeginImportRun(*run);
    run->Input.Profile = profile;
    run->Input.FileName = "kurse.txt";
    // Opening the listing happens while timing is paused, so the measured time covers
    // ImportManyTitles alone.
    if (OpenTextLines(run->Input.FileName, run->Text) != 0) std::abort();
    state.ResumeTiming();
    ImportManyTitles(*run);
    // Both counters report only the last of the three iterations.
    lines = run->Counts.LineNumber;
    presents = screen ? picture.presents : 0;
    state.PauseTiming();
    headless::Stop();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
  state.counters["presents"] = presents;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.listingBytes));
}
BENCHMARK(BM_ImportManyTitles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zov
