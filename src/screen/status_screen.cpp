/*
 * Passes the run's progress reports on to the panel's drawing functions and to the bars it owns,
 * then refreshes the console. DrawMainScreen must come first: it gives the bars their rows and
 * columns, which are 0 until then. ShowBase then clears the four bars that belong to a single
 * base, before ShowActivity and ShowBarMessage fill them again.
 */
#include "screen/status_screen.h"

#include "screen/drawing.h"
#include "screen/main_screen.h"
#include "screen/progress_bar.h"
#include "screen/status_panel.h"

namespace vendol {
namespace {

bool IsErrorCode(BaseError error) { return !BaseErrorText(error).empty(); }

}  // namespace

// Both references are kept, so the console and the colour table must outlive this object.
StatusScreen::StatusScreen(Console& console, const ColourTable& colours)
    : console_(console), colours_(colours) {}

void StatusScreen::DrawMainScreen(const BaseSelection& selection, bool truncateOnError,
                                  bool repairOnError, bool checkFirst, const std::string& logPath) {
  console_.BeginFullScreen();
  // The redraw wipes the field, so a remembered activity would make ShowActivity skip a text that
  // is no longer there.
  shownActivity_.reset();
  ScreenBuffer& s = screen();
  DrawMainScreenFrame(s, colours_, selection, truncateOnError, repairOnError, checkFirst, logPath);
  DrawStatusPanel(s, colours_, checkFirst || repairOnError);
  workingBar = PanelBar(15, 29, static_cast<int32_t>(selection.count()));
  fixingBar = PanelBar(18, 49, 0);
  readingBar = PanelBar(19, 59, 0);
  packingBar = PanelBar(20, 69, 0);
  writingBar = PanelBar(21, 79, 0);
  console_.Refresh(true);
}

void StatusScreen::ShowBase(uint16_t ordinal, std::string_view name) {
  ScreenBuffer& s = screen();
  DrawBaseName(s, colours_, name);
  ResetBar(s, colours_, fixingBar);
  ResetBar(s, colours_, readingBar);
  ResetBar(s, colours_, packingBar);
  ResetBar(s, colours_, writingBar);
  // -1 keeps the total set in DrawMainScreen; base 3 of 12 gives 25 percent and five cells.
  UpdateBar(s, colours_, workingBar, ordinal, -1);
  DrawLastError(s, colours_, "None");
  console_.Refresh(true);
}

void StatusScreen::ShowActivity(BaseError error, Activity activity, int32_t current, int32_t total) {
  ScreenBuffer& s = screen();
  // A report without an error leaves the last one standing until ShowBase writes "None".
  if (IsErrorCode(error)) DrawLastError(s, colours_, BaseErrorText(error));
  // The order must match the values of Activity up to FixingBase, which serve as the index.
  ProgressBar* bars[] = {&readingBar, &packingBar, &writingBar, &fixingBar};
  if (activity <= Activity::FixingBase) UpdateBar(s, colours_, *bars[static_cast<size_t>(activity)], current, total);
  if (activity <= Activity::Preparing) {
    if (activity != shownActivity_) {  // the field holds that very text already
      DrawActivityText(s, colours_, activity);
      shownActivity_ = activity;
    }
  } else if (activity == Activity::CloseFailed) {
    // The next activity must be written even if it is the one shown before.
    shownActivity_.reset();
    // This activity has no text of its own: the failure is the news.
    DrawCurrentlyText(s, colours_, IsErrorCode(error) ? BaseErrorText(error) : "");
  }
  console_.Refresh(false);
}

void StatusScreen::ShowBarMessage(Bar bar, std::string_view text) {
  ProgressBar* bars[] = {&readingBar, &packingBar, &writingBar, &fixingBar};
  if (bar > Bar::Fixing) return;
  WriteBarMessage(screen(), colours_, *bars[static_cast<size_t>(bar)], text);
  console_.Refresh(true);
}

void StatusScreen::ShowAbortHint(bool abortPossible) {
  ScreenBuffer& s = screen();
  if (abortPossible) {
    DrawAbortHint(s, colours_);
  } else {
    DrawWaitHint(s, colours_);
  }
  // A phase begins or ends here: the picture must be current before the pause in
  // reading keys, however little time has passed.
  console_.Refresh(true);
}

}  // namespace vendol
