#pragma once
// Whole runs of the program in this process on a MemoryFileSystem, and the BBS
// they pack: its bases as they start and as a pack leaves them.
#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/memory_file_system.h"

namespace vendol {

constexpr char kMemoryRoot[] = "/bbs";

struct RunOutput {
  int exitCode = 0;
  std::string console;
  std::string notes;  // what the run wrote for the operator
};

RunOutput RunInMemory(fixture::MemoryFileSystem& fs, const std::vector<std::string>& args);

// A base's two files as bytes, read from the memory file system.
fixture::BaseBytes BaseIn(const fixture::MemoryFileSystem& fs, const fixture::Base& base);
fixture::BaseBytes BaseIn(const fixture::FsImage& image, const fixture::Base& base);

// The BBS, its old log and what every base looks like before and after a pack.
struct CrashBbs {
  fixture::Bbs bbs;
  std::string oldLog;
  std::vector<fixture::BaseBytes> before, packed;
};

// Several bases: one with deletions in reverse order, one large enough to span
// several disk blocks, one over its message limit, one already packed.
CrashBbs MakeCrashBbs(bool large);
// The BBS and its old log (run.log in the root), everything durable.
void LoadInto(const CrashBbs& bbs, fixture::MemoryFileSystem& fs);

}  // namespace vendol
