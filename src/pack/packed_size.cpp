#include "pack/packed_size.h"

#include "pack/base_records.h"
#include "pack/pack_session.h"

namespace vendol {
namespace {

// The length a message at from has when the next begins at to; -1 for none a
// header's 16-bit text length can give.
int64_t LengthBetween(int64_t from, int64_t to) {
  const int64_t length = to - from;
  const auto shortest = static_cast<int64_t>(kHeaderSize);
  return length >= shortest && length <= shortest + static_cast<int64_t>(kWriterBlockBytes) ? length : -1;
}

}  // namespace

int64_t PackedSize::Total(int64_t oldBytes) const {
  if (!known) return -1;
  if (lastFrom < 0) return bytes;
  const int64_t last = LengthBetween(lastFrom, oldBytes);
  return last < 0 ? -1 : bytes + last;
}

PackedSize PackedSizeOf(IndexTable& table) {
  PackedSize size{true, 0, -1};
  for (const IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry)) {
    const int64_t from = entry->record.headerPos;
    const IndexRecord* next = table.AddedAfter(*entry);
    if (next == nullptr && size.lastFrom < 0 && from >= 0) {
      size.lastFrom = from;
      continue;
    }
    const int64_t length = next == nullptr ? -1 : LengthBetween(from, next->headerPos);
    if (from < 0 || length < 0) return PackedSize{};
    size.bytes += length;
  }
  return size;
}

}  // namespace vendol
