// Writes a BBS with one large message base, streamed to disk, for benchmarks and
// kill tests: COUNT messages of about TEXT bytes each, DELETED percent of them
// deleted, some protected, with replies, self references and dangling references.
// With BASES above 1 it writes a whole BBS of that many such bases side by side in
// one message directory (files B000 .. B255), for the whole-BBS benchmark.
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

// One base's .MIX and .BRD; false when writing failed. Adds the message file's size.
bool WriteBase(const std::string& stem, int count, int textBytes, int deletedPercent, std::mt19937& random,
               int64_t* total) {
  std::ofstream index(stem + ".MIX", std::ios::binary);
  std::ofstream text(stem + ".BRD", std::ios::binary);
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
  *total += position;
  return static_cast<bool>(index) && static_cast<bool>(text);
}

std::string BaseFileName(int base, int bases) {
  if (bases == 1) return "BIG";
  char name[8];
  std::snprintf(name, sizeof name, "B%03d", base);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DIRECTORY COUNT TEXT-BYTES DELETED-PERCENT [LIMIT [BASES]]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const int count = std::atoi(argv[2]);
  const int textBytes = std::atoi(argv[3]);
  const int deletedPercent = std::atoi(argv[4]);
  const auto limit = static_cast<uint16_t>(argc > 5 ? std::atoi(argv[5]) : 0);
  const int bases = argc > 6 ? std::atoi(argv[6]) : 1;
  if (count < 0 || count > 65535 || textBytes < 0 || textBytes > 65535 || bases < 1 || bases > 256) {
    std::fprintf(stderr, "COUNT and TEXT-BYTES must lie in 0..65535, BASES in 1..256\n");
    return 2;
  }
  std::filesystem::create_directories(root + "/DATA");
  std::filesystem::create_directories(root + "/MSGS");
  // Relative directories: the BBS can be copied elsewhere and still finds its files.
  vendol::fixture::WriteFile(root + "/STATUS.DAT", StatusRecordBytes("DATA/", "MSGS/"));
  std::string boards;
  std::mt19937 random(12345);
  int64_t total = 0;
  for (int base = 0; base < bases; ++base) {
    const std::string file = BaseFileName(base, bases);
    boards += BoardRecordBytes(bases == 1 ? "Big Base" : "Base " + file, file, limit);
    if (!WriteBase(root + "/MSGS/" + file, count, textBytes, deletedPercent, random, &total)) {
      std::fprintf(stderr, "writing the base failed\n");
      return 1;
    }
  }
  vendol::fixture::WriteFile(root + "/DATA/BOARDS.DAT", boards);
  std::printf("%d messages in %d base(s), %lld bytes of message file\n", count * bases, bases,
              static_cast<long long>(total));
  return 0;
}
