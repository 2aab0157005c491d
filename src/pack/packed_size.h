#pragma once
// What the packed message file will hold, told from the index before any message is
// read: a message of the old .BRD ends where the message whose record follows its
// record begins, as where texts lie back to back behind their headers (the way this
// writer and a BBS append them). The last record's message ends with the old file.
// Only a hint for the space set aside (new_file_space.h): a file laid out otherwise
// is written the same, only with a guess that is off.
#include <cstdint>

#include "pack/index_table.h"

namespace vendol {

struct PackedSize {
  // False where some surviving message's length cannot be told so: the next record
  // begins before it, on it, or further away than the longest message could reach.
  bool known = false;
  // The bytes of the surviving messages whose next record tells where they end.
  int64_t bytes = 0;
  // The header position of a surviving message that ends with the old file (the
  // last record survived), or -1.
  int64_t lastFrom = -1;

  // The whole, given the old file's size; -1 where not known or where the old file
  // ends before, on, or too far past lastFrom's header.
  int64_t Total(int64_t oldBytes) const;
};

// The packed size of the messages left in a table read from an index and then only
// processed (its entries' records as IndexTable::AddedAfter tells them).
PackedSize PackedSizeOf(IndexTable& table);

}  // namespace vendol
