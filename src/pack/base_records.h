#pragma once
// The two fixed records of a base's files, and their byte images.
//
// One message's entry in a base's index (.MIX) file: a fixed 25-byte record.
//
//   offset 0   4 bytes  headerPos  signed, byte offset of the header in the .BRD file
//   offset 4   2 bytes  refIndex   signed, record number (from 0) referred to; -1 none
//   offset 6   6 bytes  refData    belongs with the reference
//   offset 12  2 bytes  refCount   unsigned, how many records refer to this one
//   offset 14 10 bytes  (carried unchanged)
//   offset 24  1 byte   status     bit 0 Deleted, bit 2 Protected, others carried
//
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

#include "pack/base_files.h"

namespace vendol {

constexpr uint8_t kStatusDeleted = 1;
constexpr uint8_t kStatusProtected = 4;

struct IndexRecord {
  int32_t headerPos = 0;
  int16_t refIndex = -1;
  std::array<uint8_t, 6> refData{};
  uint16_t refCount = 0;
  std::array<uint8_t, 10> carried{};
  uint8_t status = 0;

  bool operator==(const IndexRecord&) const = default;
};

using IndexRecordBytes = std::array<uint8_t, kIndexRecordSize>;

IndexRecord DecodeIndexRecord(const IndexRecordBytes& bytes);
IndexRecordBytes EncodeIndexRecord(const IndexRecord& record);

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
