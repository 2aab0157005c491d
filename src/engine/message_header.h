#pragma once
// The 344-byte header in front of every message in a base's .BRD file.
//
//   offset 0    4 bytes  textPos     signed, byte offset of the text in the .BRD file
//   offset 4    2 bytes  textLength  unsigned, length of the text in bytes
//   offset 6  338 bytes  (carried unchanged)
//
// The text is textLength bytes at textPos, with no terminator; it need not follow
// its header.
#include <array>
#include <cstdint>

#include "engine/base_files.h"

namespace vendol {

constexpr size_t kHeaderCarriedSize = kHeaderSize - 6;

struct MessageHeader {
  int32_t textPos = 0;
  uint16_t textLength = 0;
  std::array<uint8_t, kHeaderCarriedSize> carried{};

  bool operator==(const MessageHeader&) const = default;
};

using MessageHeaderBytes = std::array<uint8_t, kHeaderSize>;

MessageHeader DecodeMessageHeader(const MessageHeaderBytes& bytes);
MessageHeaderBytes EncodeMessageHeader(const MessageHeader& header);

}  // namespace vendol
