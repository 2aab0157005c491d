/*
 * Draws the status panel at fixed positions and rewrites its changing fields in place.
 * DrawStatusPanel comes first, since its box clears the interior; the field functions then
 * overwrite their own columns, padded so that a shorter text leaves nothing of a longer one.
 * Everything goes into the buffer, and nothing here refreshes the console.
 */
#include "screen/status_panel.h"

#include <array>
#include <string>

#include "screen/drawing.h"

namespace vendol {
namespace {

constexpr int kNameWidth = 40;
constexpr int kActivityWidth = 33;
constexpr int kErrorWidth = 37;

// Indexed by the value of Activity, so the order must match that enum. Each text fills the 33
// columns of kActivityWidth and thereby erases the one before.
constexpr std::array<std::string_view, 6> kActivityTexts = {
    "Reading index                    ",
    "Processing index                 ",
    "Writing new message base         ",
    "Fixing message base              ",
    "Writing log file                 ",
    "Preparing to process message base",
};

void DrawStatusLabels(ScreenBuffer& screen, const ColourTable& colours, bool repairing) {
  DrawText(screen, colours, 3, 15, 29, 30, "Working:");
  DrawText(screen, colours, 45, 15, 35, 36, "Base");
  DrawText(screen, colours, 3, 16, 39, 40, "Message Base Name:");
  DrawText(screen, colours, 3, 17, 43, 44, "Currently:");
  // Without a repair mode the "Fixing:" row is greyed out.
  if (repairing) {
    DrawText(screen, colours, 3, 18, 47, 48, "Fixing:");
  } else {
    DrawText(screen, colours, 3, 18, 49, 50, "Fixing:");
  }
  DrawText(screen, colours, 45, 18, 55, 56, "Message");
  DrawText(screen, colours, 3, 19, 59, 60, "Reading:");
  DrawText(screen, colours, 45, 19, 65, 66, "Message");
  DrawText(screen, colours, 3, 20, 69, 70, "Packing:");
  DrawText(screen, colours, 45, 20, 75, 76, "Message");
  DrawText(screen, colours, 3, 21, 79, 80, "Writing:");
  DrawText(screen, colours, 45, 21, 85, 86, "Message");
  DrawText(screen, colours, 3, 22, 89, 90, "Last Error:");
}

}  // namespace

void DrawStatusPanel(ScreenBuffer& screen, const ColourTable& colours, bool repairing) {
  DrawBox(screen, colours, 1, 14, 78, 23, "Program Status");
  DrawStatusLabels(screen, colours, repairing);
}

// In the "Reading:" row labels and bar share a block of ten slots: with colourBase 59 the labels
// use 59, 60, 65 and 66, the bar the others. Cells and percentage fill columns 13 to 42, and the
// 25 counter columns from 53 end at 77, inside the box.
ProgressBar PanelBar(uint8_t row, uint8_t colourBase, int32_t total) {
  ProgressBar bar;
  bar.filledCells = 0;
  bar.column = 13;
  bar.row = row;
  bar.counterColumn = 53;
  bar.colourBase = colourBase;
  bar.total = total;
  return bar;
}

void DrawBaseName(ScreenBuffer& screen, const ColourTable& colours, std::string_view name) {
  DrawText(screen, colours, 23, 16, 41, 42, FitField(name, kNameWidth));
}

// The array access is unchecked, so activity must not lie beyond Activity::Preparing; ShowActivity
// tests this before calling.
void DrawActivityText(ScreenBuffer& screen, const ColourTable& colours, Activity activity) {
  DrawText(screen, colours, 14, 17, 45, 46, kActivityTexts[static_cast<size_t>(activity)]);
}

void DrawCurrentlyText(ScreenBuffer& screen, const ColourTable& colours, std::string_view text) {
  DrawText(screen, colours, 14, 17, 45, 46, FitField(text, kActivityWidth));
}

void DrawLastError(ScreenBuffer& screen, const ColourTable& colours, std::string_view text) {
  DrawText(screen, colours, 16, 22, 91, 92, FitField(text, kErrorWidth));
}

void DrawWaitHint(ScreenBuffer& screen, const ColourTable& colours) {
  DrawText(screen, colours, 1, 25, 3, 4, "Wait. . ." + Replicate(32, ' '));
}

}  // namespace vendol
