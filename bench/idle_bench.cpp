// What a program waiting for input costs, counted rather than timed: an
// input field waits for a key through a minute of virtual time in the
// headless back end; the figures are input polls and screen presentations
// per virtual second (the same on any machine).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/machine/console.h"
#include "platform/backends/scripted/headless.h"
#include "ui/edit_field.h"
#include "ui/screen.h"

namespace {

using namespace zov;

constexpr std::uint64_t kWaitMs = 60000;

void BM_WaitingFieldIdle(benchmark::State& state) {
  double polls = 0, presents = 0, seconds = 0;
  for (auto _ : state) {
    headless::Start({.mouse = true});
    StartToolkit();
    headless::Pause(kWaitMs);
    headless::Enter();
    std::uint64_t p0 = headless::PollCount(), s0 = headless::PresentCount(), t0 = headless::Now();
    std::string value = "123.45";
    int key = 0;
    EditField(10, 5, value, "9999.99", key);
    seconds = static_cast<double>(headless::Now() - t0) / 1000.0;
    polls = static_cast<double>(headless::PollCount() - p0);
    presents = static_cast<double>(headless::PresentCount() - s0);
    headless::Stop();
  }
  state.counters["virtual_s"] = seconds;
  state.counters["polls_per_s"] = polls / seconds;
  state.counters["presents_per_s"] = presents / seconds;
}
BENCHMARK(BM_WaitingFieldIdle)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
