#include "repair/message_validity.h"

#include <gtest/gtest.h>

namespace vendol {
namespace {

TEST(IndexEntryValidity, HeaderMustLieInsideTheFileAndReferenceBeNoneOrARecord) {
  struct Case {
    int32_t headerPos;
    int16_t refIndex;
    int64_t size;
    bool valid;
  };
  const Case cases[] = {
      {0, -1, 344, true},       // the only header fills the file
      {1, -1, 344, false},      // one byte past the end
      {656, 0, 1000, true},     // ends exactly at the end
      {657, 0, 1000, false},    // would end one byte past it
      {-1, -1, 1000, false},
      {INT32_MIN, -1, 1000, false},
      {0, -1, 343, false},      // a file shorter than a header holds none
      {0, -1, 0, false},
      {0, -2, 1000, false},
      {0, INT16_MIN, 1000, false},
      {0, INT16_MAX, 1000, true},
      // A file near the 32-bit limit must not wrap the bound around.
      {INT32_MAX - 343, -1, int64_t{INT32_MAX} + 1, true},
      {INT32_MAX, -1, int64_t{INT32_MAX} + 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsIndexEntryValid(c.headerPos, c.refIndex, c.size), c.valid)
        << "headerPos " << c.headerPos << " refIndex " << c.refIndex << " size " << c.size;
  }
}

TEST(MessageValidity, WholeHeaderReadAndTextInsideTheFile) {
  struct Case {
    int32_t textPos;
    uint16_t textLength;
    int64_t headerBytesRead;
    int64_t size;
    bool valid;
  };
  const Case cases[] = {
      {344, 10, 344, 354, true},     // text ends exactly at the end
      {344, 11, 344, 354, false},     // one byte past it
      {354, 0, 344, 354, true},      // empty text at the very end
      {355, 0, 344, 354, false},     // starts past the end
      {-1, 0, 344, 354, false},
      {0, 10, 343, 1000, false},     // the header was cut short
      {0, 10, 0, 1000, false},
      {0, 65535, 344, 65535, true},
      {1, 65535, 344, 65535, false},
      // textPos + textLength beyond 32 bits is a bad message, not a wrapped good one.
      {INT32_MAX, 65535, 344, int64_t{INT32_MAX} + 1, false},
      {INT32_MAX, 1, 344, int64_t{INT32_MAX} + 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMessageValid(c.textPos, c.textLength, c.headerBytesRead, c.size), c.valid)
        << "textPos " << c.textPos << " textLength " << c.textLength << " read " << c.headerBytesRead
        << " size " << c.size;
  }
}

TEST(MarkDeleted, SetsExactlyDeletedUnlessDeletedOrProtected) {
  struct Case {
    uint8_t before;
    bool changed;
    uint8_t after;
  };
  const Case cases[] = {
      {0x00, true, 0x01}, {0x02, true, 0x01}, {0x82, true, 0x01}, {0xFA, true, 0x01},
      {0x01, false, 0x01}, {0x04, false, 0x04}, {0x06, false, 0x06}, {0x05, false, 0x05}, {0xFF, false, 0xFF},
  };
  for (const Case& c : cases) {
    IndexRecord record;
    record.headerPos = 1234;
    record.refIndex = 7;
    record.refData = {1, 2, 3, 4, 5, 6};
    record.refCount = 3;
    record.carried = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    record.status = c.before;
    IndexRecord expected = record;
    expected.status = c.after;
    EXPECT_EQ(MarkDeleted(record), c.changed) << "status " << int{c.before};
    EXPECT_EQ(record, expected) << "status " << int{c.before};
  }
}

}  // namespace
}  // namespace vendol
