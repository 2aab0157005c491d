// The sync floor of a whole BBS, without the pack: for 256 bases, the files one
// replace writes (a new index and message file of a whole-BBS benchmark base, and
// a small record) are written, made durable, put in place and the directory synced,
// for groups of 1, 4, 16 and 64 bases synced together, each way of syncing: a sync
// per file, or one request for the whole file system. A group of 1 with a sync per
// file is what a run does today; larger groups would need a pair of temporary names
// per base of the group. The figures are seconds for all 256 bases.
//
// usage: sync_batch_bench [DIRECTORY]   (default: a new directory under $TMPDIR or /tmp)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kBases = 256;
constexpr size_t kTextBytes = 530'000;
constexpr size_t kIndexBytes = 7'500;
constexpr size_t kRecordBytes = 200;

int WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return fd;
}

// Seconds for every base, `group` bases synced together.
double Run(const std::string& dir, int group, bool wholeFileSystem) {
  const std::string text(kTextBytes, 't'), index(kIndexBytes, 'i'), record(kRecordBytes, 'r');
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const auto start = std::chrono::steady_clock::now();
  for (int first = 0; first < kBases; first += group) {
    std::vector<int> fds;
    for (int base = first; base < first + group; ++base) {
      const std::string name = dir + "/N" + std::to_string(base);
      fds.push_back(WriteFile(name + ".IDX", index));
      fds.push_back(WriteFile(name + ".MSG", text));
    }
    fds.push_back(WriteFile(dir + "/RECORD", record));
    if (wholeFileSystem) {
      ::syncfs(dirFd);
    } else {
      for (int fd : fds) ::fsync(fd);
    }
    ::fsync(dirFd);  // the record and the new names, before anything is put in place
    for (int base = first; base < first + group; ++base) {
      const std::string name = dir + "/N" + std::to_string(base);
      std::rename((name + ".IDX").c_str(), (dir + "/B" + std::to_string(base) + ".MIX").c_str());
      std::rename((name + ".MSG").c_str(), (dir + "/B" + std::to_string(base) + ".BRD").c_str());
    }
    ::fsync(dirFd);  // the renames, before the record may go
    std::remove((dir + "/RECORD").c_str());
    for (int fd : fds) ::close(fd);
  }
  ::fsync(dirFd);
  ::close(dirFd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = argc > 1 ? argv[1] : std::string(tmp != nullptr ? tmp : "/tmp") + "/vendol-sync-bench";
  std::filesystem::create_directories(dir);
  std::printf("%6s | %14s | %14s\n", "group", "fsync per file", "syncfs");
  for (int group : {1, 4, 16, 64}) {
    double seconds[2];
    for (int whole = 0; whole < 2; ++whole) {
      ::sync();  // nothing left over from before is paid for
      ::sleep(2);
      seconds[whole] = Run(dir, group, whole == 1);
    }
    std::printf("%6d | %14.3f | %14.3f\n", group, seconds[0], seconds[1]);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
