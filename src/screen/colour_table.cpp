#include "screen/colour_table.h"

namespace vendol {
namespace {

// Slot n holds kDefaults[n - 1]. The bar blocks (29-38, 49-58, 59-68, 69-78,
// 79-88) run: label fg/bg, empty cells, filled cells, percentage fg/bg, "Base" or
// "Message" fg/bg, counter fg/bg.
constexpr std::array<uint8_t, ColourTable::kSlots> kDefaults = {
    9,  7,  0,  7,  4,  7,                      // 1-6: background shade, title row, "ESC"
    15, 0,  8,  0,  0,                          // 7-11: configuration box
    3,  0,  12, 0,  3,  0,  12, 0,  3,  0, 12, 0,  // 12-23: configuration fields
    15, 0,  8,  0,  0,                          // 24-28: status box
    3,  0,  12, 10, 10, 0,  3,  0,  12, 0,      // 29-38: Working bar
    3,  0,  12, 0,  3,  0,  12, 0,  3,  0,      // 39-48: name, activity, "Fixing:"
    8,  0,  12, 10, 10, 0,  3,  0,  12, 0,      // 49-58: Fixing bar
    3,  0,  12, 10, 10, 0,  3,  0,  12, 0,      // 59-68: Reading bar
    3,  0,  12, 10, 10, 0,  3,  0,  12, 0,      // 69-78: Packing bar
    3,  0,  12, 10, 10, 0,  3,  0,  12, 0,      // 79-88: Writing bar
    3,  0,  12, 0,                              // 89-92: last error
};

}  // namespace

ColourTable::ColourTable() {
  for (int slot = 1; slot <= kSlots; ++slot) slots_[static_cast<size_t>(slot)] = Default(slot);
}

uint8_t ColourTable::Default(int slot) {
  if (slot < 1 || slot > kSlots) return 0;
  return kDefaults[static_cast<size_t>(slot - 1)];
}

}  // namespace vendol
