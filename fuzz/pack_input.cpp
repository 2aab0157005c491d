/*
 * Turns fuzzer bytes into the switches and file contents of one pack run, and such a run back into
 * bytes. Both directions share the flag constants, but a change to the order of the fields has to
 * be made in both functions. Decoding what was encoded gives the same run while the index length
 * fits in 16 bits and the budget is 0 to 3.
 */
#include "pack_input.h"

#include <algorithm>

#include "support/little_endian.h"

namespace vendol::fuzz {
namespace {

constexpr uint8_t kCheckFirstBit = 1;
constexpr uint8_t kTruncateBit = 2;
constexpr uint8_t kRepairBit = 4;
constexpr int kBudgetShift = 3;
constexpr uint8_t kBudgetMask = 3;
constexpr uint8_t kEscapeBit = 32;

void PutU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace

bool DecodePackInput(const uint8_t* data, size_t size, PackInput& input) {
  if (size < kPackHeaderSize) return false;
  // A stated length beyond the input takes the whole body, and the text is then empty.
  const size_t indexLength = std::min<size_t>(LoadU16(data), size - kPackHeaderSize);
  const uint8_t flags = data[2];
  input.checkFirst = (flags & kCheckFirstBit) != 0;
  input.truncateOnError = (flags & kTruncateBit) != 0;
  input.repairOnError = (flags & kRepairBit) != 0;
  // Two bits give 0 to 3, so the value is a valid index into kBudgets: flags of 24 select entry 3.
  input.budget = (flags >> kBudgetShift) & kBudgetMask;
  input.escape = (flags & kEscapeBit) != 0;
  input.messageLimit = LoadU16(data + 3);
  input.escAfter = data[5];
  const char* body = reinterpret_cast<const char*>(data + kPackHeaderSize);
  input.index.assign(body, indexLength);
  input.text.assign(body + indexLength, size - kPackHeaderSize - indexLength);
  return true;
}

std::string EncodePackInput(const PackInput& input) {
  std::string out;
  PutU16(out, static_cast<uint16_t>(input.index.size()));
  uint8_t flags = static_cast<uint8_t>((input.budget & kBudgetMask) << kBudgetShift);
  if (input.checkFirst) flags |= kCheckFirstBit;
  if (input.truncateOnError) flags |= kTruncateBit;
  if (input.repairOnError) flags |= kRepairBit;
  if (input.escape) flags |= kEscapeBit;
  out += static_cast<char>(flags);
  PutU16(out, input.messageLimit);
  out += static_cast<char>(input.escAfter);
  return out + input.index + input.text;
}

}  // namespace vendol::fuzz
