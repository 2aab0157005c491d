#include <array>
#include <string>
#include <string_view>

#include "core/run_results.h"
#include "screen/draw_text.h"
#include "screen/progress_bar.h"
#include "screen/status_screen.h"
#include "screen/text_fill.h"

namespace vendol {
namespace {

constexpr int kNameWidth = 40;
constexpr int kActivityWidth = 33;
constexpr int kErrorWidth = 37;

constexpr std::array<std::string_view, 6> kActivityTexts = {
    "Reading index                    ",
    "Processing index                 ",
    "Writing new message base         ",
    "Fixing message base              ",
    "Writing log file                 ",
    "Preparing to process message base",
};

bool IsErrorCode(BaseError error) { return !BaseErrorText(error).empty(); }

}  // namespace

StatusScreen::StatusScreen(Console& console, const ColourTable& colours)
    : console_(console), colours_(colours) {}

void StatusScreen::ShowBase(uint16_t ordinal, std::string_view name) {
  ScreenBuffer& s = screen();
  DrawText(s, colours_, 23, 16, 41, 42, FitField(name, kNameWidth));
  ResetBar(s, colours_, fixingBar);
  ResetBar(s, colours_, readingBar);
  ResetBar(s, colours_, packingBar);
  ResetBar(s, colours_, writingBar);
  UpdateBar(s, colours_, workingBar, ordinal, -1);
  DrawText(s, colours_, 16, 22, 91, 92, FitField("None", kErrorWidth));
  console_.Refresh(true);
}

void StatusScreen::ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total) {
  ScreenBuffer& s = screen();
  if (IsErrorCode(error)) {
    DrawText(s, colours_, 16, 22, 91, 92, FitField(BaseErrorText(error), kErrorWidth));
  }
  ProgressBar* bars[] = {&readingBar, &packingBar, &writingBar, &fixingBar};
  const auto index = static_cast<size_t>(activity);
  if (activity <= Activity::FixingBase) UpdateBar(s, colours_, *bars[index], current, total);
  if (activity <= Activity::Preparing) {
    if (activity != shownActivity_) {  // the field holds that very text already
      DrawText(s, colours_, 14, 17, 45, 46, kActivityTexts[index]);
      shownActivity_ = activity;
    }
  } else if (activity == Activity::CloseFailed) {
    shownActivity_.reset();
    // This activity has no text of its own: the failure is the news.
    const std::string_view text = IsErrorCode(error) ? BaseErrorText(error) : "";
    DrawText(s, colours_, 14, 17, 45, 46, FitField(text, kActivityWidth));
  }
  console_.Refresh(false);
}

void StatusScreen::ShowBarMessage(int bar, std::string_view text) {
  ProgressBar* bars[] = {&readingBar, &packingBar, &writingBar, &fixingBar};
  if (bar < kReadingBar || bar > kFixingBar) return;
  WriteBarMessage(screen(), colours_, *bars[bar], text);
  console_.Refresh(true);
}

void StatusScreen::ShowAbortHint(bool abortPossible) {
  ScreenBuffer& s = screen();
  if (abortPossible) {
    DrawAbortHint(s, colours_);
  } else {
    DrawText(s, colours_, 1, 25, 3, 4, "Wait. . ." + Replicate(32, ' '));
  }
  // A phase begins or ends here: the picture must be current before the pause in
  // reading keys, however little time has passed.
  console_.Refresh(true);
}

}  // namespace vendol
