#pragma once
// A BBS in a temporary directory for the tests of a live system: bases of plain
// text, their two files read back as one form, what a pack makes of them, and
// whether a node's post came through a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/node_post.h"

namespace vendol::e2e {

// COUNT messages of TEXT-SIZE letters each, every third one deleted.
fixture::Base TextBase(const std::string& fileName, int count, size_t textSize);

// A base's .MIX and .BRD.
struct Form {
  std::string mix, brd;
  bool operator==(const Form&) const = default;
};

Form PackedForm(const fixture::Base& base);

// Whether a post made during a run that ended with `exitCode` is kept with every
// old message: exit code 0, the packed form with the post after it; exit code 11
// (the base was in use), the old form with the post after it. A post that came
// before the pack read the base is packed with it, and so lies after the packed
// messages just like one that came after the pack.
::testing::AssertionResult PostKept(const Form& after, const Form& old, const Form& packed, int exitCode,
                                    const fixture::NodePost& post);

class LiveBbsTest : public ::testing::Test {
 protected:
  std::string Msgs(const std::string& name) const { return dir->Path("MSGS/" + name); }
  Form FormOf(const std::string& file) const;
  void MakeBbs(const std::vector<fixture::Base>& bases);
  // Writes a BBS to copy from, and makes a fresh copy of it (quicker than writing
  // a large base anew).
  static void WritePristine(const fixture::TempDir& pristine, const std::vector<fixture::Base>& bases);
  void CopyBbs(const fixture::TempDir& pristine);
  // Names of the pack's temporary files left in the message directory.
  std::vector<std::string> TempFilesLeft() const;

  std::unique_ptr<fixture::TempDir> dir;
};

}  // namespace vendol::e2e
