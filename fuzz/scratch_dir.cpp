/*
 * The constructor saves the current directory before entering one that all instances share; the
 * destructor goes back.
 */
#include "scratch_dir.h"

#include "fixture/bbs_fixture.h"

namespace vendol::fuzz {

InScratchDir::InScratchDir() : previous_(std::filesystem::current_path()) {
  static const fixture::TempDir dir;
  std::filesystem::current_path(dir.path());
}

InScratchDir::~InScratchDir() { std::filesystem::current_path(previous_); }

}  // namespace vendol::fuzz
