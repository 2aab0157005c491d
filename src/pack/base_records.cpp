/*
 * Converts index records and message headers between their little-endian byte images and structs,
 * field by field at fixed offsets. Together the fields cover each image completely, so decoding
 * and then encoding gives the same bytes back, including those the pack only carries along.
 */
#include "pack/base_records.h"

#include <algorithm>

#include "support/little_endian.h"

namespace vendol {
namespace {
constexpr size_t kHeaderPosAt = 0;
constexpr size_t kRefIndexAt = 4;
constexpr size_t kRefDataAt = 6;
constexpr size_t kRefCountAt = 12;
constexpr size_t kRecordCarriedAt = 14;
constexpr size_t kStatusAt = 24;
// The last field is one byte at 24, so the record ends at 25; a moved offset or changed record
// size stops the build here.
static_assert(kStatusAt + 1 == kIndexRecordSize);
}  // namespace

IndexRecord DecodeIndexRecord(const IndexRecordBytes& bytes) {
  IndexRecord record;
  record.headerPos = static_cast<int32_t>(LoadU32(&bytes[kHeaderPosAt]));
  // The bytes FF FF load as 65535 and become -1, which means no reference.
  record.refIndex = static_cast<int16_t>(LoadU16(&bytes[kRefIndexAt]));
  std::copy_n(&bytes[kRefDataAt], record.refData.size(), record.refData.begin());
  record.refCount = LoadU16(&bytes[kRefCountAt]);
  std::copy_n(&bytes[kRecordCarriedAt], record.carried.size(), record.carried.begin());
  record.status = bytes[kStatusAt];
  return record;
}

IndexRecordBytes EncodeIndexRecord(const IndexRecord& record) {
  IndexRecordBytes bytes{};
  // The cast keeps the bit pattern, so a negative position is written back exactly as it was read.
  StoreU32(&bytes[kHeaderPosAt], static_cast<uint32_t>(record.headerPos));
  StoreU16(&bytes[kRefIndexAt], static_cast<uint16_t>(record.refIndex));
  std::copy(record.refData.begin(), record.refData.end(), &bytes[kRefDataAt]);
  StoreU16(&bytes[kRefCountAt], record.refCount);
  std::copy(record.carried.begin(), record.carried.end(), &bytes[kRecordCarriedAt]);
  bytes[kStatusAt] = record.status;
  return bytes;
}

namespace {
constexpr size_t kTextPosAt = 0;
constexpr size_t kTextLengthAt = 4;
constexpr size_t kHeaderCarriedAt = 6;
// 6 + 338 = 344: the carried part must reach exactly to the header's end.
static_assert(kHeaderCarriedAt + kHeaderCarriedSize == kHeaderSize);
}  // namespace

MessageHeader DecodeMessageHeader(const MessageHeaderBytes& bytes) {
  MessageHeader header;
  header.textPos = static_cast<int32_t>(LoadU32(&bytes[kTextPosAt]));
  header.textLength = LoadU16(&bytes[kTextLengthAt]);
  std::copy_n(&bytes[kHeaderCarriedAt], header.carried.size(), header.carried.begin());
  return header;
}

MessageHeaderBytes EncodeMessageHeader(const MessageHeader& header) {
  MessageHeaderBytes bytes{};
  StoreU32(&bytes[kTextPosAt], static_cast<uint32_t>(header.textPos));
  StoreU16(&bytes[kTextLengthAt], header.textLength);
  std::copy(header.carried.begin(), header.carried.end(), &bytes[kHeaderCarriedAt]);
  return bytes;
}

}  // namespace vendol
