// Index processing of the largest base an index can hold: 65,535 records, 30 % of
// them deleted, a message limit that removes more, and references of every kind
// (none, to survivors, to removed messages, to themselves, past the end).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/run_results.h"
#include "fixture/capturing_console.h"
#include "pack/index_table.h"
#include "pack/process_index.h"
#include "platform/terminal/console.h"
#include "screen/colour_table.h"
#include "screen/status_screen.h"

namespace vendol {
namespace {

constexpr int kRecords = 65535;
constexpr uint16_t kLimit = 40000;

std::vector<IndexRecord> MakeIndex() {
  std::mt19937 engine(65535);
  auto random = [&engine](uint32_t below) { return static_cast<uint32_t>(engine() % below); };
  std::vector<IndexRecord> records(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    IndexRecord& r = records[static_cast<size_t>(i)];
    r.headerPos = i * 400;
    r.status = static_cast<uint8_t>((random(10) < 3 ? kStatusDeleted : 0) | (random(20) == 0 ? kStatusProtected : 0));
    r.refCount = static_cast<uint16_t>(random(3));
    switch (random(6)) {
      case 0:
      case 1: r.refIndex = -1; break;
      case 2: r.refIndex = static_cast<int16_t>(random(static_cast<uint32_t>(i) + 1) % 32768); break;  // earlier
      case 3: r.refIndex = static_cast<int16_t>(i % 32768); break;                                       // itself
      case 4: r.refIndex = static_cast<int16_t>(random(32768)); break;                                   // anywhere
      default: r.refIndex = 32767; break;  // past the end for most of the index
    }
  }
  return records;
}

void BM_ProcessIndex(benchmark::State& state) {
  const std::vector<IndexRecord> records = MakeIndex();
  std::string sink;
  std::unique_ptr<Console> console = MakeCapturingConsole(&sink);
  ColourTable colours;
  StatusScreen screen(*console, colours);
  screen.DrawMainScreen(BaseSelection{}.set(1), false, false, false, "");
  MemoryBudget memory;
  RunResults results;
  int32_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<IndexTable> table;
    table.emplace(memory, kRecords, kLimit);
    for (int i = 0; i < kRecords; ++i) {
      table->Add(records[static_cast<size_t>(i)], static_cast<uint16_t>(i + 1));
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(ProcessIndex(*table, results.Current().removedCount, screen));
    kept = table->messageCount;
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.counters["kept"] = kept;
  state.counters["removed"] = results.Current().removedCount;
}

BENCHMARK(BM_ProcessIndex)->Unit(benchmark::kMillisecond);

// The progress that processing such a base shows (every second record of pass 1),
// alone: the share of the figure above that belongs to the display.
void BM_ProcessingProgressAlone(benchmark::State& state) {
  std::string sink;
  std::unique_ptr<Console> console = MakeCapturingConsole(&sink);
  ColourTable colours;
  StatusScreen screen(*console, colours);
  screen.DrawMainScreen(BaseSelection{}.set(1), false, false, false, "");
  for (auto _ : state) {
    for (int32_t visited = 2; visited <= kRecords; visited += 2) {
      screen.ShowActivity(BaseError::None, Activity::ProcessingIndex, visited - visited * 3 / 10, kRecords - visited * 3 / 10);
    }
  }
}

BENCHMARK(BM_ProcessingProgressAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vendol

BENCHMARK_MAIN();
