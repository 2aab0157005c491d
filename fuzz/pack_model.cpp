/*
 * Computes in memory what packing a message base should give, as a plain reference to hold a real
 * pack against. PackBase reads the index into records, lets ProcessRecords remove and renumber
 * them, then copies the survivors one behind the other into a new index and text. MarkBadMessages
 * works on the input side, setting the deleted status on broken entries, and PackedLayoutFault
 * checks a finished base for gaps, overlaps and leftovers.
 */
#include "pack_model.h"

#include <cstddef>
#include <vector>

namespace vendol::fuzz {
namespace {

constexpr size_t kRecordSize = 25;
constexpr int64_t kHeaderSize = 344;
constexpr uint8_t kDeleted = 1;
constexpr uint8_t kProtected = 4;

// Builds the value from the highest byte down, without regard to the host's byte order. The bytes
// 88, 1, 0, 0 give 344. The caller must make sure that four bytes exist at `at`.
int32_t I32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(v);
}

uint16_t U16At(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

void PutI32(std::string& bytes, size_t at, int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// One index record of the model, with the fields the pack reads or rewrites.
struct Record {
  // Fields are read and changed in place, so bytes the model does not touch reach the packed index
  // unchanged.
  std::string bytes;  // the 25 bytes as read
  // Also the record's position in the vector, since removal clears `present` and erases nothing.
  int original = 0;   // record number in the index as read
  bool present = true;

  int32_t HeaderPos() const { return I32At(bytes, 0); }
  // Signed, so that a stored 65535 reads as -1, no reference.
  int16_t RefIndex() const { return static_cast<int16_t>(U16At(bytes, 4)); }
  uint8_t Status() const { return static_cast<uint8_t>(bytes[24]); }
  void SetRefIndex(int value) { PutU16(bytes, 4, static_cast<uint16_t>(value)); }
  void ClearRefData() { bytes.replace(6, 6, 6, '\0'); }
  void LowerRefCount() { PutU16(bytes, 12, static_cast<uint16_t>(U16At(bytes, 12) - 1)); }
};

// A partial record at the end is dropped: 60 bytes give two records.
std::vector<Record> ReadRecords(const std::string& index) {
  std::vector<Record> records;
  for (size_t at = 0; at + kRecordSize <= index.size(); at += kRecordSize) {
    records.push_back({index.substr(at, kRecordSize), static_cast<int>(records.size()), true});
  }
  return records;
}

// The present record that stood at `original` in the index as read.
Record* FindPresent(std::vector<Record>& records, int original) {
  for (Record& r : records) {
    if (r.present && r.original == original) return &r;
  }
  return nullptr;
}

// The index-processing passes; returns whether anything was removed or cut.
bool ProcessRecords(std::vector<Record>& records, uint16_t messageLimit) {
  bool changed = false;
  size_t count = records.size();
  // The record is marked absent before its target is looked up, so a message that refers to itself
  // does not lower its own count. A target already removed, or past the end, is not found and
  // nothing is lowered.
  const auto remove = [&](Record& r) {
    r.present = false;
    --count;
    changed = true;
    if (r.RefIndex() < 0) return;
    if (Record* target = FindPresent(records, r.RefIndex())) target->LowerRefCount();
  };
  // Deleted records go first, protected or not, so that the limit below counts survivors. With 10
  // records, 3 of them deleted, and a limit of 5, two more go, from the front of the index.
  for (Record& r : records) {
    if (r.Status() & kDeleted) remove(r);
  }
  // A limit of 0 means no limit. Protected records are passed over, so the count may stay above
  // the limit.
  if (messageLimit > 0) {
    for (Record& r : records) {
      if (count <= messageLimit) break;
      if (r.present && !(r.Status() & kProtected)) remove(r);
    }
  }
  // The table must be complete before references are rewritten, because a reference may point
  // forward. If records 1 and 3 of five are removed, it holds 0, -1, 1, -1, 2.
  std::vector<int> newNumber(records.size(), -1);
  int next = 0;
  for (Record& r : records) {
    if (r.present) newNumber[static_cast<size_t>(r.original)] = next++;
  }
  for (Record& r : records) {
    if (!r.present || r.RefIndex() < 0) continue;
    const int ref = r.RefIndex();
    // A target that was removed or lies past the end gives -1, which is then stored as the new
    // reference. Cutting such a reference counts as a change even if no record was removed.
    const int renumbered = ref < static_cast<int>(newNumber.size()) ? newNumber[static_cast<size_t>(ref)] : -1;
    if (renumbered < 0) {
      r.ClearRefData();
      changed = true;
    }
    r.SetRefIndex(renumbered);
  }
  return changed;
}

// Whether the message's text can be read: definitely, definitely not, or either.
PackOutcome TextReadable(int64_t textPos, uint16_t textLength, int64_t size) {
  // The sum is formed in 64 bits and cannot overflow. An empty text at a position outside the file
  // is left open as Either, since there are no bytes to read there.
  if (textLength > 0) {
    return textPos >= 0 && textPos + textLength <= size ? PackOutcome::Packed : PackOutcome::Unreadable;
  }
  return textPos >= 0 && textPos <= size ? PackOutcome::Packed : PackOutcome::Either;
}

}  // namespace

BaseBytes MarkBadMessages(const BaseBytes& base) {
  BaseBytes marked = base;
  const auto size = static_cast<int64_t>(base.text.size());
  for (size_t at = 0; at + kRecordSize <= base.index.size(); at += kRecordSize) {
    const int64_t headerPos = I32At(base.index, at);
    const auto refIndex = static_cast<int16_t>(U16At(base.index, at + 4));
    // In a file shorter than a header the upper bound is negative, so any position is bad. This
    // test must come before the text fields are read from the header.
    bool bad = headerPos < 0 || headerPos > size - kHeaderSize || refIndex < -1;
    if (!bad) {
      const auto h = static_cast<size_t>(headerPos);
      const int64_t textPos = I32At(base.text, h);
      const uint16_t textLength = U16At(base.text, h + 4);
      bad = textPos < 0 || textPos > size || textPos + textLength > size;
    }
    const auto status = static_cast<uint8_t>(base.index[at + 24]);
    // The whole status byte becomes 1, replacing other bits. Deleted and protected entries keep
    // theirs.
    if (bad && !(status & (kDeleted | kProtected))) marked.index[at + 24] = 1;
  }
  return marked;
}

ModelPack PackBase(const BaseBytes& base, uint16_t messageLimit) {
  ModelPack result;
  std::vector<Record> records = ReadRecords(base.index);
  // With no records or no change there is nothing to pack, and the result is returned as
  // constructed.
  if (records.empty() || !ProcessRecords(records, messageLimit)) return result;

  const auto size = static_cast<int64_t>(base.text.size());
  bool unsure = false;
  for (const Record& r : records) {
    if (!r.present) continue;
    const int64_t headerPos = r.HeaderPos();
    if (headerPos < 0 || headerPos + kHeaderSize > size) {
      // Messages copied before this point stay in `packed`, so the outcome has to be looked at
      // first.
      result.outcome = PackOutcome::Unreadable;
      return result;
    }
    std::string header = base.text.substr(static_cast<size_t>(headerPos), kHeaderSize);
    const int64_t textPos = I32At(header, 0);
    const uint16_t textLength = U16At(header, 4);
    const PackOutcome readable = TextReadable(textPos, textLength, size);
    if (readable == PackOutcome::Unreadable) {
      result.outcome = PackOutcome::Unreadable;
      return result;
    }
    unsure = unsure || readable == PackOutcome::Either;

    // The length before appending is where this header will stand. A first message with 100 text
    // bytes has its header at 0 and its text at 344; the next header goes to 444.
    const auto newHeaderPos = static_cast<int64_t>(result.packed.text.size());
    std::string record = r.bytes;
    PutI32(record, 0, newHeaderPos);
    PutI32(header, 0, newHeaderPos + kHeaderSize);
    result.packed.index += record;
    result.packed.text += header;
    if (textLength > 0) result.packed.text += base.text.substr(static_cast<size_t>(textPos), textLength);
  }
  // One doubtful message makes the whole pack doubtful.
  result.outcome = unsure ? PackOutcome::Either : PackOutcome::Packed;
  return result;
}

// Returns an empty string for a sound layout, else the first fault found. `next` is where the
// following header must start, so an empty index passes with an empty text file.
std::string PackedLayoutFault(const BaseBytes& base) {
  if (base.index.size() % kRecordSize != 0) return "the index ends in a partial record";
  const auto size = static_cast<int64_t>(base.text.size());
  int64_t next = 0;
  for (size_t at = 0; at < base.index.size(); at += kRecordSize) {
    const std::string where = "record " + std::to_string(at / kRecordSize) + ": ";
    const int64_t headerPos = I32At(base.index, at);
    if (headerPos < 0 || headerPos + kHeaderSize > size) return where + "header outside the .BRD";
    if (headerPos != next) return where + "header not right behind the previous message";
    const int64_t textPos = I32At(base.text, static_cast<size_t>(headerPos));
    const uint16_t textLength = U16At(base.text, static_cast<size_t>(headerPos) + 4);
    if (textPos < 0 || textPos + textLength > size) return where + "text outside the .BRD";
    if (textPos != headerPos + kHeaderSize) return where + "text not right behind its header";
    next = textPos + textLength;
  }
  if (next != size) return "bytes after the last message";
  return "";
}

}  // namespace vendol::fuzz
