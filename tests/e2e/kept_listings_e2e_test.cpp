// A whole BBS in one message directory reads that directory once per run, whether
// its files are spelled as BOARDS.DAT names them or must be matched case-blind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_in_child.h"
#include "fixture/bbs_fixture.h"
#include "platform/files/forwarding_file_system.h"
#include "platform/files/kept_listings.h"
#include "run/program.h"

namespace vendol::e2e {
namespace {

// Counts the listings of the message directory that reach the file system.
class MessageDirectoryListings final : public ForwardingFileSystem {
 public:
  // Counts before forwarding, so a listing that fails counts too.
  IoResult ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    if (dir.find("MSGS") != std::string::npos) ++count;
    return inner().ListDirectory(dir, entries);
  }
  int count = 0;
};

void LowerCaseNames(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Should the iterator meet an entry again under its new name, that name is already lower case
    // and the rename onto itself does nothing.
    std::filesystem::rename(entry.path(), entry.path().parent_path() / name);
  }
}

TEST(KeptListingsE2eTest, AWholeBbsReadsItsMessageDirectoryOnce) {
  for (const bool lowerCase : {false, true}) {
    SCOPED_TRACE(lowerCase ? "lower-case file names" : "names as BOARDS.DAT spells them");
    fixture::TempDir dir;
    fixture::Bbs bbs;
    for (const char* name : {"ALPHA", "BETA", "GAMMA", "DELTA"}) {
      // One deleted message in each base gives every pack something to remove, so no base is
      // skipped as already packed.
      bbs.bases.push_back(fixture::MakeBase(name, name, {fixture::Msg("x", fixture::kDeleted), fixture::Msg("y")}));
    }
    fixture::WriteBbs(dir.path(), bbs);
    if (lowerCase) LowerCaseNames(dir.Path("MSGS"));
    MessageDirectoryListings counted;
    // The counter sits beneath KeptListings, so a listing answered from what was kept never
    // reaches it.
    KeptListings kept(counted);
    std::string notes;
    const int code = RunProgramInChild(dir.path(), kept, &notes, [&](Platform& platform) {
      const ExitCode result = RunProgram(platform, {"="});
      // The callback ends its own process with _exit, so the count it raised is lost to the
      // parent's copy of the object; a file in the BBS root carries it across.
      fixture::WriteFile(dir.Path("listings.txt"), std::to_string(counted.count));
      _exit(ExitStatus(result));
    });
    EXPECT_EQ(code, 0) << notes;
    EXPECT_EQ(fixture::ReadFile(dir.Path("listings.txt")), "1");
    // An index record takes 25 bytes: two messages make 50, and 25 are left once the deleted one
    // is gone. DELTA is the last base added, and its index must still be found under the spelling
    // it had before the run.
    EXPECT_EQ(fixture::ReadFile(dir.Path(lowerCase ? "MSGS/delta.mix" : "MSGS/DELTA.MIX")).size(), 25u);
  }
}

}  // namespace
}  // namespace vendol::e2e
