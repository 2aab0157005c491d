#pragma once
// The full-screen status display: configuration panel, status panel, progress bars.
// The base loop names each base with ShowBase; the pack and the check report through
// the Progress interface it implements.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/progress.h"
#include "core/run_options.h"
#include "core/run_results.h"
#include "platform/terminal/console.h"
#include "platform/terminal/screen_buffer.h"
#include "screen/colour_table.h"
#include "screen/progress_bar.h"

namespace vendol {

class StatusScreen final : public Progress {
 public:
  // Draws into console.Screen() and asks the console to show it.
  StatusScreen(Console& console, const ColourTable& colours);

  void DrawMainScreen(const BaseSelection& selection, bool truncateOnError, bool repairOnError,
                      bool checkFirst, const std::string& logPath);
  void ShowBase(uint16_t ordinal, std::string_view name);
  void ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total) override;
  void ShowBarMessage(Bar bar, std::string_view text) override;
  void ShowAbortHint(bool abortPossible) override;

  ProgressBar workingBar, readingBar, packingBar, writingBar, fixingBar;

  Console& console() { return console_; }
  ScreenBuffer& screen() { return console_.Screen(); }
  const ColourTable& colours() const { return colours_; }

 private:
  Console& console_;
  const ColourTable& colours_;
  // The activity whose text the "Currently:" field holds; none: another text.
  std::optional<Activity> shownActivity_;
};

}  // namespace vendol
