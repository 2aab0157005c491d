/*
 * Converts a message header between its stored bytes and a struct, using one set of offsets both
 * ways, so decoding and re-encoding gives back identical bytes.
 */
#include "engine/message_header.h"

#include <algorithm>

#include "support/little_endian.h"

namespace vendol {
namespace {
constexpr size_t kTextPosAt = 0;
constexpr size_t kTextLengthAt = 4;
constexpr size_t kCarriedAt = 6;
// Stops the build unless the three fields fill the header exactly: 6 + 338 = 344.
static_assert(kCarriedAt + kHeaderCarriedSize == kHeaderSize);
}  // namespace

MessageHeader DecodeMessageHeader(const MessageHeaderBytes& bytes) {
  MessageHeader header;
  // No range check: stored bytes FF FF FF FF come out as -1.
  header.textPos = static_cast<int32_t>(LoadU32(&bytes[kTextPosAt]));
  header.textLength = LoadU16(&bytes[kTextLengthAt]);
  std::copy_n(&bytes[kCarriedAt], header.carried.size(), header.carried.begin());
  return header;
}

MessageHeaderBytes EncodeMessageHeader(const MessageHeader& header) {
  MessageHeaderBytes bytes{};
  StoreU32(&bytes[kTextPosAt], static_cast<uint32_t>(header.textPos));
  StoreU16(&bytes[kTextLengthAt], header.textLength);
  std::copy(header.carried.begin(), header.carried.end(), &bytes[kCarriedAt]);
  return bytes;
}

}  // namespace vendol
