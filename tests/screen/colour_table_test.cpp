/*
 * Pins down the built-in colours of ColourTable and the effect of Set. The parameterised cases
 * compare single slots with fixed numbers, the next two tests check rules that hold across groups
 * of slots, and the last one changes a slot and looks at its neighbours.
 */
#include "screen/colour_table.h"

#include <gtest/gtest.h>

namespace vendol {
namespace {

struct SlotDefault {
  int slot;
  int colour;
};

class ColourTableDefaultTest : public testing::TestWithParam<SlotDefault> {};

// A constructed table and the static Default must agree, or a fresh table would differ from what
// counts as the default.
TEST_P(ColourTableDefaultTest, HoldsTheBuiltInDefault) {
  const ColourTable colours;
  EXPECT_EQ(colours[GetParam().slot], GetParam().colour);
  EXPECT_EQ(ColourTable::Default(GetParam().slot), GetParam().colour);
}

// The first and last slots of every group, so that a slot left out anywhere
// shifts one of them.
INSTANTIATE_TEST_SUITE_P(Slots, ColourTableDefaultTest,
                         testing::Values(SlotDefault{1, 9}, SlotDefault{2, 7}, SlotDefault{5, 4},
                                         SlotDefault{7, 15}, SlotDefault{9, 8},
                                         SlotDefault{14, 12}, SlotDefault{22, 12},
                                         SlotDefault{24, 15}, SlotDefault{26, 8},
                                         SlotDefault{29, 3}, SlotDefault{31, 12},
                                         SlotDefault{32, 10}, SlotDefault{33, 10},
                                         SlotDefault{37, 12}, SlotDefault{39, 3},
                                         SlotDefault{45, 12}, SlotDefault{47, 3},
                                         SlotDefault{49, 8}, SlotDefault{59, 3},
                                         SlotDefault{72, 10}, SlotDefault{87, 12},
                                         SlotDefault{89, 3}, SlotDefault{91, 12},
                                         SlotDefault{92, 0}));

TEST(ColourTableTest, EveryBackgroundSlotHoldsARealBackground) {
  const ColourTable colours;
  // A PC text attribute has three bits for the background colour, so 7 is the highest; 8 would
  // spill into the blink bit.
  for (int slot : {2, 4, 6, 8, 10, 11, 13, 15, 17, 19, 21, 23, 25, 27, 28, 40, 42, 44, 46, 48, 90, 92}) {
    EXPECT_LE(colours[slot], 7) << slot;
  }
  // Offsets count from the first slot of a block: block 29 gives slots 30, 34, 36 and 38, which
  // must be black.
  for (int block : {29, 49, 59, 69, 79}) {
    for (int offset : {1, 5, 7, 9}) EXPECT_EQ(colours[block + offset], 0) << block + offset;
  }
}

TEST(ColourTableTest, TheFiveBarBlocksDifferOnlyInTheFixingLabel) {
  const ColourTable colours;
  for (int offset = 0; offset < 10; ++offset) {
    for (int block : {59, 69, 79}) {
      EXPECT_EQ(colours[block + offset], colours[29 + offset]);
    }
    // Offset 0 is left out for block 49 because slot 49 holds 8 where slot 29 holds 3.
    if (offset != 0) {
      EXPECT_EQ(colours[49 + offset], colours[29 + offset]);
    }
  }
  EXPECT_EQ(colours[49], 8);  // dark grey while no repair mode is on
}

TEST(ColourTableTest, SetOverridesOneSlot) {
  ColourTable colours;
  // 31 differs from the slot's default of 12, and the neighbours show that the write did not land
  // one slot off.
  colours.Set(45, 31);
  EXPECT_EQ(colours[45], 31);
  EXPECT_EQ(colours[44], 0);
  EXPECT_EQ(colours[46], 0);
}

}  // namespace
}  // namespace vendol
