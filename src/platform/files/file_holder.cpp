/*
 * Answers who has a file open or locked by reading /proc and wording the process as text.
 * FindHolder stops at the first process with the file open, while OpenFilesOfOthers walks all
 * processes once and fills a map; both leave out this process and identify files by device and
 * inode, not by path. DirectoryLockHolder goes by the kernel's lock table instead. Whatever cannot
 * be opened or read counts as nothing found, so an empty answer does not prove that a file is
 * free.
 */
#include "platform/files/file_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vendol {
namespace {

// Process and descriptor entries are named in digits alone, so this drops ".", ".." and names such
// as "self".
bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

bool HasOpen(const std::string& process, uint64_t device, uint64_t inode) {
  const std::string fdDirectory = process + "/fd";
  DIR* dir = ::opendir(fdDirectory.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsNumber(entry->d_name)) continue;
    // A descriptor closed since readdir listed it makes fstatat fail and is passed over.
    struct stat st {};
    // stat follows the descriptor's link to the open file itself.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && st.st_dev == device && st.st_ino == inode) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// "process 1234 (dosemu2.bin)", or without the name where it cannot be read.
std::string ProcessText(const std::string& pid) {
  // The process may have ended by now; the read then leaves the name empty and the number stands
  // alone.
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return "process " + pid + (name.empty() ? "" : " (" + name + ")");
}

// "%02x", as the lock table writes a device's numbers.
std::string HexByte(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

// The state letter of /proc/<pid>/stat, after the command name in parentheses:
// T is stopped by a signal.
bool Stopped(const std::string& process) {
  std::ifstream stat(process + "/stat");
  std::string line;
  std::getline(stat, line);
  // A command name may itself contain ")", so the last one counts: in "1234 (a) b) T 1" it is at
  // index 10 and the state letter at 12.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

}  // namespace

bool FindHolder(uint64_t device, uint64_t inode, std::string* holder) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const std::string self = std::to_string(::getpid());
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    // Without the check on our own number, a descriptor this process has on the file would be
    // reported as another's.
    if (!IsNumber(entry->d_name) || self == entry->d_name) continue;
    const std::string process = std::string("/proc/") + entry->d_name;
    if (!HasOpen(process, device, inode)) continue;
    *holder = "held open by " + ProcessText(entry->d_name);
    found = true;
    break;
  }
  ::closedir(proc);
  return found;
}

OpenFiles OpenFilesOfOthers() {
  OpenFiles open;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return open;
  const std::string self = std::to_string(::getpid());
  while (const dirent* entry = ::readdir(proc)) {
    if (!IsNumber(entry->d_name) || self == entry->d_name) continue;
    const std::string fdDirectory = std::string("/proc/") + entry->d_name + "/fd";
    DIR* fds = ::opendir(fdDirectory.c_str());
    if (fds == nullptr) continue;
    std::string holder;  // looked up once the process is found to hold a file first
    while (const dirent* fd = ::readdir(fds)) {
      struct stat st {};
      if (!IsNumber(fd->d_name) || ::fstatat(::dirfd(fds), fd->d_name, &st, 0) != 0) continue;
      const auto key = std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
      // The first holder met keeps the entry when several descriptors or processes have the same
      // file open.
      if (open.count(key) != 0) continue;
      if (holder.empty()) holder = "held open by " + ProcessText(entry->d_name);
      open.emplace(key, holder);
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return open;
}

std::string HolderText(uint64_t device, uint64_t inode) {
  std::string holder;
  return FindHolder(device, inode, &holder) ? holder : kUnseenHolder;
}

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the
// device as major:minor in hexadecimal.
std::string DirectoryLockHolder(uint64_t device, uint64_t inode) {
  std::ifstream locks("/proc/locks");
  // Device major 8, minor 3 with inode 5678 gives "08:03:5678"; the inode is decimal.
  const std::string file = HexByte(major(device)) + ":" + HexByte(minor(device)) + ":" + std::to_string(inode);
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, id;
    fields >> number >> kind >> mode >> access >> pid >> id;
    // A process still waiting for a lock is listed with "->" before the kind, which shifts the
    // fields, so it is not taken for the holder.
    if (kind != "FLOCK" || id != file || !IsNumber(pid.c_str())) continue;
    return ProcessText(pid) + (Stopped("/proc/" + pid) ? ", stopped" : "");
  }
  return "";
}

}  // namespace vendol
