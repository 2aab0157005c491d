// STATUS.DAT and BOARDS.DAT from arbitrary bytes. The first two input bytes give the
// length of the STATUS.DAT part (u16, cut to what the input holds); the rest is
// BOARDS.DAT. Both parts are decoded as records and also written as the files and
// read through ReadStatusFile and BoardsFile, which must agree with the decoding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/run_results.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"
#include "platform/terminal/console.h"
#include "run/bbs_config.h"
#include "scratch_dir.h"
#include "support/little_endian.h"

namespace vendol::fuzz {
namespace {

// An input is split once, and each part is read two ways that must agree: decoded straight from
// memory, and written to a file that the program's own reader opens. The two checks run one after
// the other and share only the current directory, where each writes its file before reading it
// back. A disagreement ends in Fail, whose abort is what makes the fuzzer keep the input.
constexpr size_t kPrefixSize = 2;
constexpr size_t kMaxPathLength = 255;

// The decoders get a bare pointer and no length, so a short part is filled up with zeros to a
// whole record; a longer one is cut to its first `size` bytes.
std::vector<unsigned char> Padded(const std::string& bytes, size_t size) {
  std::vector<unsigned char> record(size, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), size), record.begin());
  return record;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "BBS records: %s\n", what);
  std::abort();
}

// A name keeps a code character only as its last character.
bool HoldsColourCode(const std::string& name) {
  // Writing the bound as i + 1 keeps an empty name out of the loop, where size() - 1 would wrap.
  // "AB^" passes, "A^B" does not.
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == 3 || name[i] == '^') return true;
  }
  return false;
}

void CheckStatus(const std::string& bytes) {
  const std::vector<unsigned char> record = Padded(bytes, kStatusRecordSize);
  const StatusRecord decoded = DecodeStatusRecord(record.data());
  if (decoded.dataPath.size() > kMaxPathLength || decoded.messagePath.size() > kMaxPathLength) {
    Fail("a STATUS.DAT path is longer than its field");
  }
  fixture::WriteFile("STATUS.DAT", bytes);
  std::string sink;
  std::unique_ptr<Console> console = MakeCapturingConsole(&sink);
  StatusRecord read;
  const std::optional<ExitCode> result = ReadStatusFile(DefaultFileSystem(), *console, read);
  // No exit code stands for success. Bytes past the first record do no harm, while a file one byte
  // short must be refused, even though its padded copy was decoded above.
  const std::optional<ExitCode> expected =
      bytes.size() >= kStatusRecordSize ? std::nullopt : std::optional<ExitCode>(ExitCode::StatusUnreadable);
  if (result != expected) Fail("ReadStatusFile result does not fit the file's size");
  if (!result && (read.dataPath != decoded.dataPath || read.messagePath != decoded.messagePath)) {
    Fail("ReadStatusFile differs from DecodeStatusRecord");
  }
}

BoardRecord CheckedBoard(const std::string& bytes) {
  const std::vector<unsigned char> record = Padded(bytes, kBoardRecordSize);
  const BoardRecord board = DecodeBoardRecord(record.data());
  if (board.name.size() > kBoardNameCapacity) Fail("a base name is longer than 40 characters");
  if (board.fileName.size() > kBoardFileNameCapacity) Fail("a file name runs into the message limit");
  if (HoldsColourCode(board.name)) Fail("a colour code is left in a base name");
  if (board.messageLimit != LoadU16(record.data() + kBoardMessageLimitOffset)) Fail("wrong message limit");
  return board;
}

void CheckBoards(const std::string& bytes) {
  fixture::WriteFile("BOARDS.DAT", bytes);
  std::string sink;
  std::unique_ptr<Console> console = MakeCapturingConsole(&sink);
  BoardsFile boards(DefaultFileSystem());
  if (!boards.Open("", *console)) Fail("BOARDS.DAT does not open");
  const auto count = static_cast<int32_t>(bytes.size() / kBoardRecordSize);
  // Starting from -1 catches a BaseCount that returns true without storing a number, which 0 would
  // hide for an empty file.
  int32_t counted = -1;
  if (!boards.BaseCount(&counted) || counted != count) Fail("BaseCount is not the number of whole records");
  for (int32_t base = 0; base < count; ++base) {
    const BoardRecord expected = CheckedBoard(bytes.substr(static_cast<size_t>(base) * kBoardRecordSize));
    BoardRecord board;
    if (!boards.ReadBoardRecord(base, board)) Fail("a whole record does not read");
    if (board.name != expected.name || board.fileName != expected.fileName ||
        board.messageLimit != expected.messageLimit) {
      Fail("ReadBoardRecord differs from DecodeBoardRecord");
    }
  }
  // A partial record at the end is no base.
  BoardRecord beyond;
  // This read comes after the loop because it is expected to fail and to close the file, so no
  // whole record could be read after it.
  if (boards.ReadBoardRecord(count, beyond)) Fail("a record past the last whole one reads");
  if (boards.IsOpen()) Fail("BOARDS.DAT stays open after a failed read");
  if (bytes.size() % kBoardRecordSize != 0) CheckedBoard(bytes.substr(static_cast<size_t>(count) * kBoardRecordSize));
}

}  // namespace
}  // namespace vendol::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vendol::fuzz;
  if (size < kPrefixSize) return 0;
  const InScratchDir scratch;
  // With 10 input bytes and a prefix of 500, the status part gets the 8 bytes left and the boards
  // part is empty. The size check above keeps the subtraction from wrapping.
  const size_t statusLength = std::min<size_t>(vendol::LoadU16(data), size - kPrefixSize);
  const char* body = reinterpret_cast<const char*>(data + kPrefixSize);
  CheckStatus(std::string(body, statusLength));
  CheckBoards(std::string(body + statusLength, size - kPrefixSize - statusLength));
  return 0;
}
