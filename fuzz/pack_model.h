#pragma once
// A message base packed the plain way, straight from its bytes: arrays and linear
// searches instead of the program's chained table, so the whole-pack target can
// compare the program's files with an independent result.
#include <cstdint>
#include <string>

namespace vendol::fuzz {

struct BaseBytes {
  std::string index;  // .MIX
  std::string text;   // .BRD
  bool operator==(const BaseBytes&) const = default;
};

enum class PackOutcome {
  AlreadyPacked,  // nothing removed, no reference cut: the files stay as they are
  Packed,         // `packed` holds the new files
  Unreadable,     // a surviving message cannot be read: the writer fails the base
  Either,         // Packed or Unreadable: a surviving empty text lies outside the
                  // file, and whether positioning there fails is the host's affair
};

struct ModelPack {
  PackOutcome outcome = PackOutcome::AlreadyPacked;
  BaseBytes packed;
};

// The base after the bad-message check: every bad record that is neither deleted
// nor protected gets the status byte 1. The .BRD bytes are unchanged.
BaseBytes MarkBadMessages(const BaseBytes& base);

// What a pack of the base with this message limit leaves.
ModelPack PackBase(const BaseBytes& base, uint16_t messageLimit);

// Re-reads a base that a pack wrote: whole index records, every header and text
// inside the .BRD, laid back to back from offset 0 with no gap. Returns what is
// wrong, or the empty text.
std::string PackedLayoutFault(const BaseBytes& base);

}  // namespace vendol::fuzz
