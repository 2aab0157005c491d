// The cost of progress updates: 100,000 ShowActivity calls, each moving a bar,
// with the curses backend drawing into a pseudo-terminal and, for comparison,
// with the screen kept in memory only.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "fixture/capturing_console.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"
#include "screen/colour_table.h"
#include "screen/status_screen.h"

namespace vendol {
namespace {

constexpr int32_t kUpdates = 100000;

// A terminal whose output is read and thrown away, as a terminal emulator would.
class DrainedTerminal {
 public:
  DrainedTerminal() {
    winsize size{25, 80, 0, 0};
    ok_ = ::openpty(&controller_, &side_, nullptr, nullptr, &size) == 0;
    if (ok_) drain_ = std::thread([this] {
      char buffer[65536];
      while (::read(controller_, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedTerminal() {
    if (!ok_) return;
    ::close(side_);
    drain_.join();
    ::close(controller_);
  }
  bool ok() const { return ok_; }
  int side() const { return side_; }

 private:
  bool ok_ = false;
  int controller_ = -1;
  int side_ = -1;
  std::thread drain_;
};

void RunUpdates(benchmark::State& state, Console& console) {
  ColourTable colours;
  StatusScreen status(console, colours);
  BaseSelection selection;
  selection.set(1);
  status.DrawMainScreen(selection, false, false, false, "");
  status.ShowBase(1, "Benchmark base");
  for (auto _ : state) {
    for (int32_t current = 1; current <= kUpdates; ++current) {
      status.ShowActivity(BaseError::None, Activity::ReadingIndex, current, kUpdates);
    }
    console.Refresh(true);
  }
  state.SetItemsProcessed(state.iterations() * kUpdates);
  console.EndFullScreen();
}

void BM_UpdateBarOnTerminal(benchmark::State& state) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  DrainedTerminal terminal;
  if (!terminal.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  auto console = MakeTerminalConsole(terminal.side(), terminal.side(), "xterm-256color");
  RunUpdates(state, *console);
}
BENCHMARK(BM_UpdateBarOnTerminal)->Unit(benchmark::kMillisecond);

void BM_UpdateBarInMemory(benchmark::State& state) {
  std::string sink;
  auto console = MakeCapturingConsole(&sink);
  RunUpdates(state, *console);
}
BENCHMARK(BM_UpdateBarInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vendol

BENCHMARK_MAIN();
