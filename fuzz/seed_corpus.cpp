// Writes the seed corpus of every fuzz target, made with the test fixture:
//   fuzz_seed_corpus DIR   ->  DIR/number_parsers, DIR/colour_file, DIR/bbs_records,
//                              DIR/whole_pack, one file per seed.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "pack_input.h"
#include "screen/colour_table.h"

namespace vendol::fuzz {
namespace {

using fixture::Base;
using fixture::Message;
using fixture::Placement;

// Numbers the seeds of one target by the order of the Add calls, so a seed inserted in the middle
// renames every later one.
class SeedWriter {
 public:
  // Creates missing parent directories too; a directory that already exists is no error.
  SeedWriter(const std::string& root, const std::string& target) : dir_(root + "/" + target) {
    std::filesystem::create_directories(dir_);
  }
  // The count goes up before it is used, so the first file is seed-1.
  void Add(const std::string& bytes) { fixture::WriteFile(dir_ + "/seed-" + std::to_string(++count_), bytes); }

 private:
  std::string dir_;
  int count_ = 0;
};

void NumberSeeds(const std::string& root) {
  SeedWriter seeds(root, "number_parsers");
  // The colour code literal is split after \x03 because a hex escape takes every hex digit that
  // follows: "\x031General" would start with the character 0x31, a plain "1".
  for (const char* text : {"42", "  42", "42 ", "-2147483648", "2147483647", "2147483648", "$ff", "$FFFFFFFF",
                           "-$1", "$000000001", "+7", "007", "-", "$", "10-20", " 5 - 7 ", "0-255", "0-256",
                           "$10-$1F", "+3-4", "1-2-3", "^3Main ^5Board", "\x03" "1General", "Sale^", "^^A",
                           "  a b  ", "\t1"}) {
    seeds.Add(text);
  }
}

// One value line per slot, with the line end and the closing mark left to the caller so that the
// same content tests each convention.
std::string ColourFile(const char* lineEnd, bool endMark) {
  std::string file = "; colours of the status display" + std::string(lineEnd) + lineEnd;
  for (int slot = 1; slot <= ColourTable::kSlots; ++slot) {
    std::string value = std::to_string(ColourTable::Default(slot));
    // The overrides cannot collide: 5 and 7 are not multiples of 9, so slots 9, 18 and so on keep
    // 99.
    if (slot % 9 == 0) value = "99";
    if (slot == 5) value = "$1F";
    if (slot == 7) value = "+7";
    file += "  " + value + "   ; slot " + std::to_string(slot) + lineEnd;
    if (slot % 20 == 0) file += std::string(";") + lineEnd + lineEnd;
  }
  file += std::string("ignored past the last slot") + lineEnd;
  // 0x1A is the DOS end-of-file character (Ctrl-Z).
  if (endMark) file += '\x1a';
  return file;
}

void ColourSeeds(const std::string& root) {
  SeedWriter seeds(root, "colour_file");
  seeds.Add(ColourFile("\r\n", false));
  seeds.Add(ColourFile("\n", true));
  seeds.Add(ColourFile("\r", false));
  seeds.Add("1\r\n8\r\n");                     // 8 on a background slot
  seeds.Add("; only a comment");
  seeds.Add("3\r\n\t4\r\n");                   // a tab makes the value invalid
}

// Puts the size of `first` in front as two bytes, low byte first, to mark where `rest` begins: 300
// bytes give 2C 01. The size must stay below 65536, as higher bits are dropped.
std::string WithLengthPrefix(const std::string& first, const std::string& rest) {
  std::string out;
  out += static_cast<char>(first.size() & 0xFF);
  out += static_cast<char>(first.size() >> 8);
  return out + first + rest;
}

void RecordSeeds(const std::string& root) {
  SeedWriter seeds(root, "bbs_records");
  const std::string status = fixture::StatusRecordBytes("C:\\BBS\\DATA\\", "C:\\BBS\\MSGS\\");
  std::string boards = fixture::BoardRecordBytes("^1General ^3Chat", "GENERAL", 0) +
                       fixture::BoardRecordBytes("Sale^", "SALE", 200) +
                       fixture::BoardRecordBytes(std::string(40, 'N'), std::string(112, 'F'), 65535);
  // The boards end with a 40-character name and the largest 16-bit limit. The next two seeds make
  // the status part one byte short, then four bytes too long with no boards after it.
  seeds.Add(WithLengthPrefix(status, boards));
  seeds.Add(WithLengthPrefix(status.substr(0, status.size() - 1), boards + "partial"));
  seeds.Add(WithLengthPrefix(status + "more", ""));
}

// Takes `input` by value: files and limit come from the base, the switches from the caller, whose
// own copy stays unchanged for the next seed.
std::string BaseSeed(const Base& base, PackInput input) {
  const fixture::BaseBytes files = fixture::BaseFileBytes(base);
  input.index = files.index;
  input.text = files.text;
  input.messageLimit = base.messageLimit;
  return EncodePackInput(input);
}

// A negative refIndex means no reference, leaving the count at 0 and refData at its default.
Message Text(const std::string& text, uint8_t status = 0, int16_t refIndex = -1) {
  Message m;
  m.text = text;
  m.status = status;
  m.refIndex = refIndex;
  m.refCount = refIndex >= 0 ? 1 : 0;
  if (refIndex >= 0) m.refData = {1, 2, 3, 4, 5, 6};
  return m;
}

Base MakeBase(const std::string& fileName, uint16_t messageLimit, std::vector<Message> messages) {
  Base base;
  base.name = fileName;
  base.fileName = fileName;
  base.messageLimit = messageLimit;
  base.messages = std::move(messages);
  return base;
}

std::vector<Base> PackBases() {
  std::vector<Base> bases;
  const Base plain = MakeBase("GENERAL", 0,
             {Text("first"), Text("gone", fixture::kDeleted), Text("reply", 0, 0), Text(""), Text("last")});
  bases.push_back(plain);
  for (Placement placement : {Placement::TextsFirst, Placement::Reversed, Placement::Gaps}) {
    Base placed = plain;
    placed.placement = placement;
    bases.push_back(placed);
  }
  // Five messages against a limit of 3, two of them protected.
  bases.push_back(MakeBase("LIMITED", 3, {Text("a", fixture::kProtected), Text("b", fixture::kProtected),
                                          Text("c"), Text("d"), Text("e")}));
  // Counting from 0, "w" refers to deleted "y", which refers to deleted "x"; "v" points past the
  // last message, 6, and "self" at itself.
  bases.push_back(MakeBase("REFS", 0, {Text("x", fixture::kDeleted), Text("y", fixture::kDeleted, 0), Text("z"),
                                       Text("w", 0, 1), Text("v", 0, 9), Text("self", 0, 5),
                                       Text("gone", fixture::kDeleted, 2)}));
  // Both altered messages are undeleted, so a pack has to deal with them rather than drop them.
  Base bad = plain;
  bad.messages[2].headerPos = 100000;
  bad.messages[4].textLength = 60000;
  bases.push_back(bad);
  Base tail = plain;
  // Ten bytes cannot form a whole 25-byte index record.
  tail.indexTail = std::string(10, '\x7f');
  bases.push_back(tail);
  bases.push_back(MakeBase("EMPTY", 0, {}));
  return bases;
}

void PackSeeds(const std::string& root) {
  SeedWriter seeds(root, "whole_pack");
  int variant = 0;
  for (const Base& base : PackBases()) {
    PackInput input;
    // The first seed of each base keeps the default switches; the same `input` is then changed for
    // the second.
    seeds.Add(BaseSeed(base, input));
    // Each base once more with a mix of switches, budgets and an Esc.
    input.checkFirst = variant % 2 == 0;
    input.repairOnError = variant % 3 == 0;
    input.truncateOnError = variant % 4 == 0;
    input.budget = variant % static_cast<int>(kBudgets.size());
    // With nine bases this holds only for variant 4, the LIMITED base, where escAfter is 12.
    input.escape = variant % 5 == 4;
    input.escAfter = static_cast<uint8_t>(variant * 3);
    seeds.Add(BaseSeed(base, input));
    ++variant;
  }
}

}  // namespace
}  // namespace vendol::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  vendol::fuzz::NumberSeeds(root);
  vendol::fuzz::ColourSeeds(root);
  vendol::fuzz::RecordSeeds(root);
  vendol::fuzz::PackSeeds(root);
  return 0;
}
