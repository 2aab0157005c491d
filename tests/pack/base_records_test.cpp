/*
 * Checks that the 25-byte index record and the 344-byte message header pass between bytes and
 * structs without loss. Decoding is compared field by field with bytes the fixture builds. Then
 * patterned bytes go through decoding and encoding and must come back identical, which also covers
 * the carried bytes.
 */
#include "pack/base_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

template <size_t N>
std::array<uint8_t, N> BytesOf(const std::string& text) {
  std::array<uint8_t, N> bytes{};
  EXPECT_EQ(text.size(), N);
  std::memcpy(bytes.data(), text.data(), N);
  return bytes;
}

// Every byte position distinct, so a field read from the wrong offset shows.
template <size_t N>
std::array<uint8_t, N> Pattern(uint8_t seed) {
  std::array<uint8_t, N> bytes{};
  // As 37 is odd, values repeat only after 256 steps. Seed 0 gives 0, 37, 74 and so on, and the
  // cast wraps the eighth value, 259, to 3.
  for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<uint8_t>(seed + 37 * i);
  return bytes;
}

TEST(IndexRecordTest, DecodesEachFieldFromItsOffset) {
  const std::array<uint8_t, 6> refData{1, 2, 3, 4, 5, 6};
  const std::array<uint8_t, 10> extra{10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // Negative positions and a count above 32767 (0xFEDC is 65244) make a field read with the wrong
  // sign show.
  const auto bytes = BytesOf<25>(fixture::IndexRecordBytes(-123456789, -2, refData, 0xFEDC, extra, 0x85));
  const IndexRecord record = DecodeIndexRecord(bytes);
  EXPECT_EQ(record.headerPos, -123456789);
  EXPECT_EQ(record.refIndex, -2);
  EXPECT_EQ(record.refData, refData);
  EXPECT_EQ(record.refCount, 0xFEDC);
  EXPECT_EQ(record.carried, extra);
  EXPECT_EQ(record.status, 0x85);
}

TEST(IndexRecordTest, RoundTripKeepsEveryByte) {
  for (int seed : {0, 1, 0x7F, 0x80, 0xFF}) {
    const IndexRecordBytes bytes = Pattern<25>(static_cast<uint8_t>(seed));
    EXPECT_EQ(EncodeIndexRecord(DecodeIndexRecord(bytes)), bytes) << seed;
  }
}

TEST(MessageHeaderTest, DecodesPositionAndLength) {
  // The largest 16-bit length would come out as -1 if it were read as signed.
  const auto bytes = BytesOf<344>(fixture::HeaderBytes(0x12345678, 65535, 'q'));
  const MessageHeader header = DecodeMessageHeader(bytes);
  EXPECT_EQ(header.textPos, 0x12345678);
  EXPECT_EQ(header.textLength, 65535);
  EXPECT_EQ(header.carried.front(), 'q');
  EXPECT_EQ(header.carried.back(), 'q');
}

TEST(MessageHeaderTest, RoundTripKeepsEveryByte) {
  for (int seed : {0, 3, 0x80, 0xFF}) {
    const MessageHeaderBytes bytes = Pattern<344>(static_cast<uint8_t>(seed));
    EXPECT_EQ(EncodeMessageHeader(DecodeMessageHeader(bytes)), bytes) << seed;
  }
}

TEST(MessageHeaderTest, NegativeTextPositionSurvivesTheRoundTrip) {
  MessageHeader header;
  header.textPos = -1;
  header.textLength = 7;
  const MessageHeaderBytes bytes = EncodeMessageHeader(header);
  // Bytes 0 and 3 are the two ends of the 32-bit position, which opens the header.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(DecodeMessageHeader(bytes), header);
}

}  // namespace
}  // namespace vendol
