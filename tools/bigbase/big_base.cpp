// Writes a BBS with one large message base, streamed to disk, for benchmarks and
// kill tests: COUNT messages of about TEXT bytes each, DELETED percent of them
// deleted, some protected, with replies, self references and dangling references.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fixture/bbs_fixture.h"

namespace {

using vendol::fixture::BoardRecordBytes;
using vendol::fixture::HeaderBytes;
using vendol::fixture::IndexRecordBytes;
using vendol::fixture::StatusRecordBytes;

int16_t PickReference(std::mt19937& random, int n, int count) {
  switch (random() % 8) {
    case 0: return static_cast<int16_t>(n > 0 ? random() % static_cast<unsigned>(n) : -1);  // a reply
    case 1: return static_cast<int16_t>(n);                                                   // itself
    case 2: return static_cast<int16_t>(count + static_cast<int>(random() % 50));              // past the end
    default: return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DIRECTORY COUNT TEXT-BYTES DELETED-PERCENT [LIMIT]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const int count = std::atoi(argv[2]);
  const int textBytes = std::atoi(argv[3]);
  const int deletedPercent = std::atoi(argv[4]);
  const auto limit = static_cast<uint16_t>(argc > 5 ? std::atoi(argv[5]) : 0);
  if (count < 0 || count > 65535 || textBytes < 0 || textBytes > 65535) {
    std::fprintf(stderr, "COUNT and TEXT-BYTES must lie in 0..65535\n");
    return 2;
  }
  std::filesystem::create_directories(root + "/DATA");
  std::filesystem::create_directories(root + "/MSGS");
  // Relative directories: the BBS can be copied elsewhere and still finds its files.
  vendol::fixture::WriteFile(root + "/STATUS.DAT", StatusRecordBytes("DATA/", "MSGS/"));
  vendol::fixture::WriteFile(root + "/DATA/BOARDS.DAT", BoardRecordBytes("Big Base", "BIG", limit));

  std::mt19937 random(12345);
  std::ofstream index(root + "/MSGS/BIG.MIX", std::ios::binary);
  std::ofstream text(root + "/MSGS/BIG.BRD", std::ios::binary);
  std::string body(65536 + 1000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7) % 26);
  int64_t position = 0;
  for (int n = 0; n < count; ++n) {
    const int spread = textBytes / 2;
    const int length = textBytes == 0 ? 0 : textBytes - spread + static_cast<int>(random() % (2u * spread + 1));
    const auto textLength = static_cast<uint16_t>(length > 65535 ? 65535 : length);
    uint8_t status = static_cast<int>(random() % 100) < deletedPercent ? 1 : 0;
    if (status == 0 && random() % 20 == 0) status = 4;
    const std::array<uint8_t, 6> refData{1, 2, 3, 4, 5, 6};
    const std::array<uint8_t, 10> extra{};
    const auto headerPos = static_cast<int32_t>(position);
    index << IndexRecordBytes(headerPos, PickReference(random, n, count), refData, static_cast<uint16_t>(random() % 3),
                              extra, status);
    text << HeaderBytes(headerPos + 344, textLength, static_cast<uint8_t>('A' + n % 26));
    text.write(body.data() + n % 1000, textLength);
    position += 344 + textLength;
  }
  if (!index || !text) {
    std::fprintf(stderr, "writing the base failed\n");
    return 1;
  }
  std::printf("%d messages, %lld bytes of message file\n", count, static_cast<long long>(position));
  return 0;
}
