/*
 * Lists the regular files of one directory whose names match a wildcard pattern. SearchFiles
 * splits the pattern after its last separator, turns the directory part into a host path, and
 * tests each sorted entry with WildcardMatch. The dot is an ordinary character there, so "*.*"
 * does not match a name without one.
 */
#include "platform/files/file_search.h"

#include <algorithm>

#include "platform/files/case_blind.h"
#include "platform/files/dos_path.h"

namespace vendol {

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // Iterative glob with one backtrack point for the last "*".
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || SameCharIgnoringCase(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      // Lets the last "*" take one more character and retries: "*.MIX" on "a.b.mix" fails at "b"
      // after the first dot, then matches from the second.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool SearchFiles(FileSystem& fs, const std::string& pattern, std::vector<FoundEntry>* found) {
  found->clear();
  std::string unified = pattern;
  std::replace(unified.begin(), unified.end(), '\\', '/');
  const bool hasDrive = unified.size() >= 2 && unified[1] == ':';
  const size_t slash = unified.rfind('/');
  // Without a slash the drive prefix is still cut off: "C:*.DAT" gives directory "C:" and name
  // pattern "*.DAT".
  const size_t nameStart = slash != std::string::npos ? slash + 1 : (hasDrive ? 2 : 0);
  const std::string namePattern = unified.substr(nameStart);
  const std::string dirPart = unified.substr(0, nameStart);
  std::string dir = dirPart.empty() ? "." : HostPath(fs, dirPart);
  if (dir.empty()) dir = ".";
  std::vector<DirEntry> entries;
  if (!fs.ListDirectory(dir, &entries)) return false;
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  // Only the matches are asked for their size (and, gone since the listing, left out).
  for (const DirEntry& entry : entries) {
    if (!entry.isRegular || !WildcardMatch(namePattern, entry.name)) continue;
    FileInfo info;
    if (fs.Stat(PathIn(dir, entry.name), &info) && info.exists && info.isRegular) {
      found->push_back({entry.name, info.size});
    }
  }
  return true;
}

}  // namespace vendol
