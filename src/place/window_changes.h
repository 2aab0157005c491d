#pragma once
// What nodes did to a base while its replace stood between the two steps, with
// the packed index and the old message file under the base names (a run killed
// there, or one undoing its swap), as the recovery that ends such a replace needs
// to know it (replace_recovery.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

// The records among the first `packed` of the index at `path` (counted from 0)
// that are marked deleted. A pack writes none so (it removes every message that
// is), so a mark in a packed index is a node's, made since the index took the
// base's name.
bool MarkedRecords(FileSystem& fs, IoStatus& io, const std::string& path, int64_t packed,
                   std::vector<int64_t>* marked);

// What the sysop is told of the base when a replace goes back over `marked` packed records:
// the old records they were, worked out from the old index at `oldIndex` (its
// `oldSize` first bytes as the pack read them) as the pack chose what to keep,
// or, where that choice cannot be found again, their numbers in the packed index.
bool LostMarksNote(FileSystem& fs, IoStatus& io, const std::string& oldIndex, int64_t oldSize, int64_t packed,
                   const std::vector<int64_t>& marked, std::string* note);

// Whether any of `records`, which nodes added to a packed index, is a reply (refers
// to another message): the node then also counted it in the record it replies to.
bool HoldsReply(const std::string& records);

// Gives the references of `records`, which nodes added to the packed index and
// which go back with the old one, the old index's numbering: a reply to a packed
// record refers to the old record it was (worked out as for LostMarksNote, and left
// as it is where that cannot be), one to another added record to where that goes,
// after the `oldNow` bytes the old index holds now.
bool RenumberCarriedReferences(FileSystem& fs, IoStatus& io, const std::string& oldIndex, int64_t oldSize,
                               int64_t oldNow, int64_t packed, std::string* records);

// Copies the bytes that nodes added to the old message file at `oldText` (those
// from `from`, its size as the pack read it, to its end) into the packed message
// file at `newText`, at the same offsets, and syncs it: a post made meanwhile went
// there, its record into the packed index, pointing at those offsets. Where the
// packed file ends before `from`, the span between stays zeros that no record
// reaches, and the next pack drops it. Made again after a crash, it writes the same
// bytes to the same places.
bool CarryTextTail(FileSystem& fs, IoStatus& io, const std::string& oldText, int64_t from,
                   const std::string& newText);

}  // namespace vendol
