/*
 * Builds BBSes in temporary directories and judges what a run left of their bases. A test sets up
 * dir with MakeBbs or CopyBbs, takes a Form of the base, runs the program, and compares a new Form
 * with the old one, with PackedForm, or through PostKept when a node posted meanwhile. FormOf and
 * TempFilesLeft read through dir, so one of the two set-up calls must come first.
 */
#include "e2e/live_bbs.h"

#include <filesystem>

#include "fixture/expected_pack.h"

namespace vendol::e2e {

fixture::Base TextBase(const std::string& fileName, int count, size_t textSize) {
  fixture::Base base;
  base.name = fileName;
  base.fileName = fileName;
  for (int i = 0; i < count; ++i) {
    fixture::Message m;
    m.text = std::string(textSize, static_cast<char>('a' + i % 26));
    // Messages 1, 4, 7 and so on are deleted, so a base needs at least two messages to have a
    // deletion.
    if (i % 3 == 1) m.status = fixture::kDeleted;
    base.messages.push_back(m);
  }
  return base;
}

Form PackedForm(const fixture::Base& base) {
  const fixture::PackedBytes packed = fixture::ExpectedPack(base);
  return {packed.index, packed.text};
}

::testing::AssertionResult PostKept(const Form& after, const Form& old, const Form& packed, int exitCode,
                                    const fixture::NodePost& post) {
  if (exitCode != 0 && exitCode != 11) return ::testing::AssertionFailure() << "exit code " << exitCode;
  const Form& before = exitCode == 0 ? packed : old;
  const auto posted = static_cast<size_t>(post.position);
  // After exit code 0 the post may have gone to the old end or the packed end; after 11 only the
  // old end will do. A position of -1 becomes a huge size_t and matches neither.
  if (posted != before.brd.size() && !(exitCode == 0 && posted == old.brd.size())) {
    return ::testing::AssertionFailure() << "exit code " << exitCode << ": the post went to " << posted << " (old end "
                                         << old.brd.size() << ", packed end " << packed.brd.size() << ")";
  }
  // The expected bytes are built for where the post must end up, not where it was written. With an
  // old .BRD of 3000 bytes and a packed one of 2000, a post made at 3000 is expected at 2000.
  fixture::NodePost placed = post;
  placed.position = static_cast<int64_t>(before.brd.size());
  const Form expected{before.mix + placed.Record(), before.brd + placed.Message()};
  if (after == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "exit code " << exitCode << ": the base is not the "
                                       << (exitCode == 0 ? "packed" : "old") << " one with the post after it (.MIX "
                                       << after.mix.size() << " bytes, expected " << expected.mix.size() << "; .BRD "
                                       << after.brd.size() << " bytes, expected " << expected.brd.size() << ")";
}

Form LiveBbsTest::FormOf(const std::string& file) const {
  return {fixture::ReadFile(Msgs(file + ".MIX")), fixture::ReadFile(Msgs(file + ".BRD"))};
}

void LiveBbsTest::MakeBbs(const std::vector<fixture::Base>& bases) {
  dir = std::make_unique<fixture::TempDir>();
  fixture::Bbs bbs;
  bbs.bases = bases;
  fixture::WriteBbs(dir->path(), bbs);
}

void LiveBbsTest::WritePristine(const fixture::TempDir& pristine, const std::vector<fixture::Base>& bases) {
  fixture::Bbs bbs;
  bbs.bases = bases;
  bbs.relativeStatusPaths = true;  // so that every copy is a BBS of its own
  fixture::WriteBbs(pristine.path(), bbs);
}

void LiveBbsTest::CopyBbs(const fixture::TempDir& pristine) {
  dir = std::make_unique<fixture::TempDir>();
  // The target must be fresh, as this copy throws on a file that already exists.
  std::filesystem::copy(pristine.path(), dir->path(), std::filesystem::copy_options::recursive);
}

std::vector<std::string> LiveBbsTest::TempFilesLeft() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir->Path("MSGS"))) {
    // Matching the prefix alone finds the temporary index, text and replace record alike.
    const std::string name = entry.path().filename().string();
    if (name.starts_with("TEMP$$$$")) names.push_back(name);
  }
  return names;
}

}  // namespace vendol::e2e
