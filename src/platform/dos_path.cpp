/*
 * Turns DOS-style paths into paths of the host, whose file names are case-sensitive. A path first
 * has its separators and drive prefix rewritten, then is rebuilt from the left, each component
 * taking the spelling found on disk. FullPath builds on that result to give an absolute path
 * without dot components. The last two functions only cut strings and expect host separators.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/case_blind.h"

namespace vendol {
namespace {

// lstat looks at the link itself, so a symbolic link whose target is gone still counts as
// existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The on-disk spelling of `name` inside `dir`: the exact name when it exists,
// else the first case-blind match in byte order, else the name as given.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  if (name == "." || name == ".." || Exists(PathIn(dir, name))) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return name;
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return name;
  // readdir promises no order, so taking the smallest match resolves a path alike on each run over
  // the same names.
  return *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::string DriveVariable(const std::string& path) {
  return std::string("VENDOL_DRIVE_") + static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}

// The host directory of the path's drive; empty when the variable is not set.
std::string DriveRoot(const std::string& path) {
  const char* root = std::getenv(DriveVariable(path).c_str());
  return root != nullptr ? root : "";
}

// Replaces a drive prefix by its host directory and unifies the separators.
std::string UnixSpelling(const std::string& dosPath) {
  std::string path = dosPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (HasDrive(path)) {
    const std::string root = DriveRoot(path);
    // With the variable of C set to /srv/c, C:\BBS\MSG becomes /srv/c//BBS/MSG; the doubled slash
    // goes when the path is split. C:MSG becomes /srv/c/MSG, and an unset variable puts the drive
    // at the root.
    path = (root.empty() ? std::string("/") : root) + "/" + path.substr(2);
  }
  return path;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  // Any failure doubles the buffer, not just one that is too small; after a last try with 2 MiB
  // the root stands in.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

std::string PathIn(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string HostPath(const std::string& dosPath) {
  const std::string path = UnixSpelling(dosPath);
  if (path.empty()) return path;
  const bool absolute = path.front() == '/';
  const bool trailingSlash = path.back() == '/';
  std::string result = absolute ? "/" : "";
  for (const std::string& part : SplitComponents(path)) {
    // The parent must already have its on-disk spelling here, as it is the directory searched for
    // the next component.
    result = PathIn(result, MatchComponent(result, part));
  }
  if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string FullPath(const std::string& dosPath) {
  std::string host = HostPath(dosPath);
  // An empty path gives the current directory.
  if (host.empty() || host.front() != '/') host = PathIn(CurrentDirectory(), host);
  std::vector<std::string> kept;
  for (const std::string& part : SplitComponents(host)) {
    if (part == ".") continue;
    if (part == "..") {
      // The parent is dropped by text alone, without following links; at the root there is nothing
      // to drop.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string result;
  for (const std::string& part : kept) result += "/" + part;
  return result.empty() ? "/" : result;
}

// Gives the variable's name if the path has a drive and the variable is unset or empty, else an
// empty string.
std::string UnsetDriveVariable(const std::string& dosPath) {
  return HasDrive(dosPath) && DriveRoot(dosPath).empty() ? DriveVariable(dosPath) : "";
}

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

std::string NameOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  // A path that ends in a slash gives an empty name.
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

}  // namespace vendol
