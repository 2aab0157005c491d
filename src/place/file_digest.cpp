#include "place/file_digest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pack/base_files.h"

namespace vendol {
namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr size_t kBlockBytes = 256 * 1024;

uint64_t Mix(uint64_t digest, uint64_t word) {
  digest = (digest ^ word) * kMultiplier;
  return digest ^ (digest >> 29);
}

// Adds whole 8-byte words, and what is left of a last one, of bytes[0, n).
uint64_t AddBytes(uint64_t digest, const char* bytes, size_t n) {
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + at, 8);
    digest = Mix(digest, word);
  }
  if (at < n) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + at, n - at);
    digest = Mix(digest, word ^ (uint64_t{n - at} << 56));
  }
  return digest;
}

// The fields a node changes in place, by their offsets in a record.
constexpr int64_t kRecordBytes = static_cast<int64_t>(kIndexRecordSize);
constexpr int64_t kRefCountAt = 12, kStatusAt = 24;

// Clears those fields in the block of the file read at `offset`.
void LeaveOutNodeFields(std::vector<char>& block, size_t n, int64_t offset) {
  for (size_t at = 0; at < n; ++at) {
    const int64_t field = (offset + static_cast<int64_t>(at)) % kRecordBytes;
    if (field == kRefCountAt || field == kRefCountAt + 1 || field == kStatusAt) block[at] = 0;
  }
}

}  // namespace

IoResult DigestOpenFile(FileSystem& fs, int fd, int64_t size, DigestOf what, uint64_t* digest) {
  // Blocks are whole words, so that only the file's last word is a short one.
  std::vector<char> block(kBlockBytes);
  uint64_t sum = Mix(kMultiplier, static_cast<uint64_t>(size));
  for (int64_t offset = 0; offset < size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(size - offset, static_cast<int64_t>(block.size())));
    int64_t got = 0;
    if (IoResult read = fs.ReadAt(fd, block.data(), want, offset, &got); !read) return read;
    if (got != static_cast<int64_t>(want)) return IoResult::Failure("read", "", "unexpected end of file");
    if (what == DigestOf::IndexRecords) LeaveOutNodeFields(block, want, offset);
    sum = AddBytes(sum, block.data(), want);
    offset += got;
  }
  *digest = sum;
  return {};
}

IoResult DigestFile(FileSystem& fs, const std::string& path, int64_t size, DigestOf what, uint64_t* digest,
                    bool* found) {
  *found = false;
  int fd = -1;
  if (IoResult opened = fs.Open(path, OpenKind::ReadOnly, &fd); !opened) return opened;
  int64_t length = 0;
  IoResult result = fs.Size(fd, &length);
  if (result && length >= size) {
    result = DigestOpenFile(fs, fd, size, what, digest);
    *found = result.ok();
  }
  (void)fs.Close(fd);  // only read
  return result.As("read", path);
}

}  // namespace vendol
