#pragma once
// The whole-pack target's input: a small header with the run's switches, then the
// base's .MIX bytes and its .BRD bytes. The seed generator writes the same layout.
//
//   byte 0..1  u16  length of the .MIX part (cut to what the input holds)
//   byte 2     bit 0 /F, bit 1 /T, bit 2 /A, bits 3..4 memory budget (kBudgets),
//              bit 5 Esc is pressed after `escAfter` key polls
//   byte 3..4  u16  the base's messageLimit in BOARDS.DAT
//   byte 5          escAfter
//   then the .MIX part, then the .BRD part (the rest)
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vendol::fuzz {

constexpr size_t kPackHeaderSize = 6;

// The memory budgets a run may get: the default (fast writer), one that makes the
// fast writer close batches early, one that leaves only the lean writer, and one so
// small that the index or the copy buffer may not fit.
constexpr std::array<size_t, 4> kBudgets = {size_t{64} << 20, 170000, 100000, 12000};
constexpr int kTightBudget = 3;

struct PackInput {
  bool checkFirst = false;       // /F
  bool truncateOnError = false;  // /T
  bool repairOnError = false;    // /A
  int budget = 0;                // index into kBudgets
  bool escape = false;
  uint8_t escAfter = 0;
  uint16_t messageLimit = 0;
  std::string index;  // .MIX bytes
  std::string text;   // .BRD bytes
};

// False when the input is shorter than the header.
bool DecodePackInput(const uint8_t* data, size_t size, PackInput& input);
std::string EncodePackInput(const PackInput& input);

}  // namespace vendol::fuzz
