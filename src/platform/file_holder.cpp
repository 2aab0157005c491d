/*
 * Scans the numeric entries of /proc, compares the files behind each process's descriptors with
 * the wanted device and inode, and words the first match with its process number and command name.
 * A process whose descriptors cannot be listed is passed over like one without the file, so the
 * search goes on to the next.
 */
#include "platform/file_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace vendol {
namespace {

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

std::string CommandName(const std::string& process) {
  std::ifstream comm(process + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::string HolderText(uint64_t device, uint64_t inode) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return kUnseenHolder;
  const std::string self = std::to_string(::getpid());
  std::string text;
  while (const dirent* entry = ::readdir(proc)) {
    // Our own process is left out because it may have the file open itself; both numbers are plain
    // decimal, so comparing text is enough.
    if (!IsNumber(entry->d_name) || self == entry->d_name) continue;
    const std::string process = std::string("/proc/") + entry->d_name;
    if (!HasOpen(process, device, inode)) continue;
    text = "held open by process " + std::string(entry->d_name);
    const std::string name = CommandName(process);
    // The name is empty when comm cannot be read, for instance because the process has just ended;
    // the number then stands alone.
    if (!name.empty()) text += " (" + name + ")";
    break;
  }
  ::closedir(proc);
  return text.empty() ? kUnseenHolder : text;
}

}  // namespace vendol
