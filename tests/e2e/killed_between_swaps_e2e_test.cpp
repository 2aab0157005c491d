// A run killed between the two swaps of a replace (or its two renames, where the
// file system cannot swap names) leaves the packed index and the old message file
// under the base names until the next run. Nodes go on meanwhile: a message a node
// deletes then stays deleted once the next run has ended the replace, and is gone
// after its pack; a post made then is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/in_memory_run.h"
#include "e2e/program_in_child.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/memory_file_system.h"
#include "fixture/node_post.h"
#include "platform/files/forwarding_file_system.h"
#include "run/program.h"

namespace vendol {
namespace {

using fixture::ReadFile;

// Ends the process, as a kill would, at the step that would put the packed message
// file under the base's name; refuses exchanges, as FUSE file systems do, where asked.
class KilledAtTheSecondSwap final : public ForwardingFileSystem {
 public:
  explicit KilledAtTheSecondSwap(bool renames) : renames_(renames) {}
  IoResult Exchange(const std::string& a, const std::string& b) override {
    if (renames_) return IoResult::System("swap", b, EINVAL, Refusal::NotHere);
    if (b.ends_with(".BRD")) _exit(137);
    return inner().Exchange(a, b);
  }
  IoResult Rename(const std::string& from, const std::string& to) override {
    if (to.ends_with(".BRD")) _exit(137);
    return inner().Rename(from, to);
  }

 private:
  bool renames_;
};

struct KeptMessage {
  std::string text;
  bool deleted = false;
  bool operator==(const KeptMessage&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeptMessage& m) {
  return out << '"' << m.text << '"' << (m.deleted ? " (deleted)" : "");
}

// Every message the base's index reaches, in its order.
std::vector<KeptMessage> MessagesOfBase(const std::string& mix, const std::string& brd) {
  std::vector<KeptMessage> messages;
  for (size_t at = 0; at + 25 <= mix.size(); at += 25) {
    const auto header = static_cast<size_t>(fixture::GetI32(mix, at));
    if (header + 344 > brd.size()) {
      messages.push_back({"<a record past the end of the .BRD>", false});
      continue;
    }
    const auto text = static_cast<size_t>(fixture::GetI32(brd, header));
    const size_t length = fixture::GetU16(brd, header + 4);
    const bool deleted = (static_cast<uint8_t>(mix[at + 24]) & 1) != 0;
    messages.push_back({text + length <= brd.size() ? brd.substr(text, length) : "<a text past the end>", deleted});
  }
  return messages;
}

// As a node deletes a message: its record's status byte read, its Deleted bit set and
// written back in place.
void NodeDeletes(const std::string& mix, int record) {
  const int fd = ::open(mix.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << mix;
  const off_t at = static_cast<off_t>(record) * 25 + 24;
  unsigned char status = 0;
  ASSERT_EQ(::pread(fd, &status, 1, at), 1);
  status |= 1;
  ASSERT_EQ(::pwrite(fd, &status, 1, at), 1);
  ::close(fd);
}

// As a node posts: header and text after the end of the .BRD, then the record after
// the end of the .MIX.
void NodePosts(const std::string& mix, const std::string& brd, const std::string& text) {
  const fixture::NodePost post{text, static_cast<int64_t>(ReadFile(brd).size())};
  fixture::WriteFile(brd, ReadFile(brd) + post.Message());
  fixture::WriteFile(mix, ReadFile(mix) + post.Record());
}

struct WindowCase {
  const char* name;
  bool renames;  // the file system cannot swap names
  bool post;     // a node also posts in the window
};

class BetweenSwapsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::Bbs bbs;
    bbs.relativeStatusPaths = true;  // so that the BBS can be copied into memory too
    bbs.bases = {fixture::MakeBase("General", "GENERAL",
                                   {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("first"),
                                    fixture::Msg("second"), fixture::Msg("third")})};
    fixture::WriteBbs(dir.path(), bbs);
  }
  std::string Msgs(const std::string& name) const { return dir.Path("MSGS/" + name); }
  // `vendol 0` killed at the step that would put the packed .BRD in place: under the
  // base names the packed index (first, second, third) and the old .BRD.
  void KillBetweenTheSwaps(bool renames) {
    KilledAtTheSecondSwap fs(renames);
    std::string notes;
    const int killed =
        e2e::RunProgramInChild(dir.path(), fs, &notes, [](Platform& platform) { (void)RunProgram(platform, {"0"}); });
    ASSERT_EQ(killed, 137) << notes;
    ASSERT_TRUE(fixture::FileExists(Msgs("TEMP$$$$.RPL")));
    ASSERT_EQ(ReadFile(Msgs("GENERAL.MIX")).size(), 3u * 25);
  }
  void ExpectNoTempFiles() const {
    for (const char* name : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
      EXPECT_FALSE(fixture::FileExists(Msgs(name))) << name;
    }
  }

  fixture::TempDir dir;
};

class KilledBetweenSwapsE2eTest : public BetweenSwapsE2eTest, public ::testing::WithParamInterface<WindowCase> {};

constexpr char kPostText[] = "a post made between the two swaps";

TEST_P(KilledBetweenSwapsE2eTest, ADeletionMadeMeanwhileIsKeptAndPacked) {
  ASSERT_NO_FATAL_FAILURE(KillBetweenTheSwaps(GetParam().renames));
  if (GetParam().post) NodePosts(Msgs("GENERAL.MIX"), Msgs("GENERAL.BRD"), kPostText);
  NodeDeletes(Msgs("GENERAL.MIX"), 1);  // "second", as the node sees the base

  const e2e::RunOutput recovered = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(recovered.exitCode, 0) << recovered.output << recovered.errors;
  std::vector<KeptMessage> expected = {{"first"}, {"second", true}, {"third"}};
  if (GetParam().post) expected.push_back({kPostText});
  std::vector<KeptMessage> found = MessagesOfBase(ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD")));
  // Whichever way the replace was ended, the deleted message is deleted, and only it.
  std::erase(found, KeptMessage{"gone", true});
  EXPECT_EQ(found, expected) << recovered.output << recovered.errors;
  ExpectNoTempFiles();

  const e2e::RunOutput packed = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(packed.exitCode, 0) << packed.output << packed.errors;
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(MessagesOfBase(ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))), expected)
      << packed.output << packed.errors;
}

constexpr char kMemoryMsgs[] = "/bbs/MSGS/";

std::string InMemory(const std::string& name) { return kMemoryMsgs + name; }

// What a reader sees of the BBS copied into memory at the first moment `stopAt`
// holds during `vendol 0` there: the disk as a kill then leaves it.
std::optional<fixture::FsImage> StoppedInMemory(const std::string& root, bool renames,
                                                const std::function<bool(fixture::MemoryFileSystem&)>& stopAt) {
  fixture::MemoryFileSystem fs(kMemoryRoot);
  fs.CopyInFromHost(root, kMemoryRoot);
  if (renames) fs.RefuseExchanges();
  std::optional<fixture::FsImage> stopped;
  fs.SetChangeObserver([&](long) {
    if (!stopped && stopAt(fs)) stopped = fs.Visible();
  });
  const RunOutput packed = RunInMemory(fs, {"0"});
  fs.SetChangeObserver(nullptr);
  EXPECT_EQ(packed.exitCode, 0) << packed.console << packed.notes;
  return stopped;
}

// As a node deletes the message of `record`, in the image.
void NodeDeletesInImage(fixture::FsImage& image, size_t record) {
  std::string& mix = image.files[InMemory("GENERAL.MIX")];
  mix[record * 25 + 24] = static_cast<char>(mix[record * 25 + 24] | 1);
}

// The image mounted again, its files numbered afresh as FUSE file systems number
// them (and, like them, with no birth time), and `vendol 9` run on it: the base's
// messages, less the deleted one the pack had not removed yet.
std::vector<KeptMessage> RecoveredAfterARemount(fixture::FsImage image, bool renames) {
  image.inodes.clear();
  fixture::MemoryFileSystem remounted(image, kMemoryRoot);
  if (renames) remounted.RefuseExchanges();
  const RunOutput recovered = RunInMemory(remounted, {"9"});
  EXPECT_EQ(recovered.exitCode, 0) << recovered.console << recovered.notes;
  for (const char* name : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
    EXPECT_FALSE(remounted.Exists(InMemory(name))) << name;
  }
  std::vector<KeptMessage> found =
      MessagesOfBase(remounted.FileBytes(InMemory("GENERAL.MIX")), remounted.FileBytes(InMemory("GENERAL.BRD")));
  std::erase(found, KeptMessage{"gone", true});
  return found;
}

// The same after a remount that numbers the files afresh, as FUSE file systems do
// (no birth time is kept there either): the record knows the base's files by the
// digests of their bytes, and a node's mark must not make the packed index a
// stranger. The run is stopped between the swaps by taking what a reader then sees.
TEST_P(KilledBetweenSwapsE2eTest, ADeletionMadeMeanwhileIsKeptAfterARemount) {
  std::optional<fixture::FsImage> between =
      StoppedInMemory(dir.path(), GetParam().renames, [](fixture::MemoryFileSystem& fs) {
        return fs.FileBytes(InMemory("GENERAL.MIX")).size() == 3 * 25 && fs.Exists(InMemory("TEMP$$$$.MSG"));
      });
  ASSERT_TRUE(between.has_value());
  if (GetParam().post) {
    std::string& brd = between->files[InMemory("GENERAL.BRD")];
    const fixture::NodePost post{kPostText, static_cast<int64_t>(brd.size())};
    brd += post.Message();
    between->files[InMemory("GENERAL.MIX")] += post.Record();
  }
  NodeDeletesInImage(*between, 1);  // "second", as the node sees the base
  std::vector<KeptMessage> expected = {{"first"}, {"second", true}, {"third"}};
  if (GetParam().post) expected.push_back({kPostText});
  EXPECT_EQ(RecoveredAfterARemount(*between, GetParam().renames), expected);
}

struct KillMoment {
  const char* name;
  bool (*reached)(fixture::MemoryFileSystem& fs);
  size_t second;  // the record of "second" under the base name then
};

class KilledAroundTheSwapsE2eTest : public BetweenSwapsE2eTest, public ::testing::WithParamInterface<KillMoment> {};

// Killed with the record on disk before the first swap, or after both swaps before
// the record went, and a node deletes a message before the disk is mounted again:
// the next run knows the files all the same, and the message stays deleted.
TEST_P(KilledAroundTheSwapsE2eTest, ADeletionAfterAKillIsKeptAfterARemount) {
  std::optional<fixture::FsImage> stopped = StoppedInMemory(dir.path(), false, GetParam().reached);
  ASSERT_TRUE(stopped.has_value());
  NodeDeletesInImage(*stopped, GetParam().second);
  const std::vector<KeptMessage> expected = {{"first"}, {"second", true}, {"third"}};
  EXPECT_EQ(RecoveredAfterARemount(*stopped, false), expected);
}

bool BeforeTheFirstSwap(fixture::MemoryFileSystem& fs) {
  return fs.FileBytes(InMemory("TEMP$$$$.RPL")).ends_with("\nEND\n") &&
         fs.FileBytes(InMemory("GENERAL.MIX")).size() == 4 * 25;
}
bool AfterBothSwaps(fixture::MemoryFileSystem& fs) {
  return fs.Exists(InMemory("TEMP$$$$.RPL")) && fs.Exists(InMemory("TEMP$$$$.MSG")) &&
         fs.FileBytes(InMemory("GENERAL.BRD")).size() < fs.FileBytes(InMemory("TEMP$$$$.MSG")).size();
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledAroundTheSwapsE2eTest,
                         ::testing::Values(KillMoment{"BeforeTheFirstSwap", BeforeTheFirstSwap, 2},
                                           KillMoment{"AfterBothSwaps", AfterBothSwaps, 1}),
                         [](const ::testing::TestParamInfo<KillMoment>& moment) { return moment.param.name; });

INSTANTIATE_TEST_SUITE_P(Windows, KilledBetweenSwapsE2eTest,
                         ::testing::Values(WindowCase{"Exchanges", false, false},
                                           WindowCase{"ExchangesWithAPost", false, true},
                                           WindowCase{"Renames", true, false},
                                           WindowCase{"RenamesWithAPost", true, true}),
                         [](const ::testing::TestParamInfo<WindowCase>& window) { return window.param.name; });

// The recovery killed in turn, once it has carried the post's text into the packed
// .BRD and is about to rename it: the run after makes the same steps again, and
// the post and the deletion are kept.
TEST_F(BetweenSwapsE2eTest, ARecoveryKilledAfterItsCarryIsMadeAgain) {
  ASSERT_NO_FATAL_FAILURE(KillBetweenTheSwaps(false));
  NodePosts(Msgs("GENERAL.MIX"), Msgs("GENERAL.BRD"), kPostText);
  NodeDeletes(Msgs("GENERAL.MIX"), 1);
  KilledAtTheSecondSwap fs(false);
  std::string notes;
  const int killed =
      e2e::RunProgramInChild(dir.path(), fs, &notes, [](Platform& platform) { (void)RunProgram(platform, {"9"}); });
  ASSERT_EQ(killed, 137) << notes;
  // Carried: the packed .BRD now ends where the old one does, with the post.
  const std::string carried = ReadFile(Msgs("TEMP$$$$.MSG"));
  ASSERT_EQ(carried.size(), ReadFile(Msgs("GENERAL.BRD")).size());
  ASSERT_TRUE(carried.ends_with(kPostText));
  const e2e::RunOutput recovered = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(recovered.exitCode, 0) << recovered.output << recovered.errors;
  const std::vector<KeptMessage> expected = {{"first"}, {"second", true}, {"third"}, {kPostText}};
  EXPECT_EQ(MessagesOfBase(ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))), expected);
  ExpectNoTempFiles();
}

class ReplyBetweenSwapsE2eTest : public BetweenSwapsE2eTest, public ::testing::WithParamInterface<bool> {};

// A node replies to "second" between the swaps: its record refers to the packed
// record it saw, whose count of replies it raises. The next run ends the replace
// with both: the reply refers to "second", which counts it, and after the pack too.
TEST_P(ReplyBetweenSwapsE2eTest, AReplyMadeMeanwhileStillRefersToItsMessage) {
  ASSERT_NO_FATAL_FAILURE(KillBetweenTheSwaps(GetParam()));
  const std::string brd = ReadFile(Msgs("GENERAL.BRD"));
  const fixture::NodePost reply{"a reply to the second message", static_cast<int64_t>(brd.size())};
  fixture::WriteFile(Msgs("GENERAL.BRD"), brd + reply.Message());
  std::string packedMix = ReadFile(Msgs("GENERAL.MIX"));
  packedMix[1 * 25 + 12] = static_cast<char>(packedMix[1 * 25 + 12] + 1);
  fixture::WriteFile(Msgs("GENERAL.MIX"), packedMix + fixture::IndexRecordBytes(
                                                          static_cast<int32_t>(reply.position), 1, {}, 0, {}, 0));
  for (const char* run : {"9", "0"}) {
    const e2e::RunOutput ended = e2e::RunVendol(dir.path(), {run});
    EXPECT_EQ(ended.exitCode, 0) << ended.output << ended.errors;
    const std::string mix = ReadFile(Msgs("GENERAL.MIX"));
    const std::vector<KeptMessage> messages = MessagesOfBase(mix, ReadFile(Msgs("GENERAL.BRD")));
    ASSERT_FALSE(messages.empty()) << run;
    ASSERT_EQ(messages.back().text, reply.text) << run;
    const int16_t ref = fixture::GetI16(mix, mix.size() - 25 + 4);
    ASSERT_TRUE(ref >= 0 && static_cast<size_t>(ref) < messages.size()) << run << ": " << ref;
    EXPECT_EQ(messages[static_cast<size_t>(ref)].text, "second") << "after vendol " << run;
    EXPECT_EQ(fixture::GetU16(mix, static_cast<size_t>(ref) * 25 + 12), 1) << "after vendol " << run;
  }
  ExpectNoTempFiles();
}

INSTANTIATE_TEST_SUITE_P(Windows, ReplyBetweenSwapsE2eTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& renames) {
                           return renames.param ? "Renames" : "Exchanges";
                         });

// A node that held the old index open from before the swap posted there (its open
// waited on the old file's lease as the run died), and another deleted a message
// in the packed index: finishing forward would lose the post, so the old files come
// back with it, and the sysop is told which message is live again.
TEST_F(BetweenSwapsE2eTest, ADeletionThatCannotBeKeptIsNamed) {
  ASSERT_NO_FATAL_FAILURE(KillBetweenTheSwaps(false));
  NodePosts(Msgs("TEMP$$$$.IDX"), Msgs("GENERAL.BRD"), kPostText);
  NodeDeletes(Msgs("GENERAL.MIX"), 1);
  const e2e::RunOutput recovered = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(recovered.exitCode, 0) << recovered.output << recovered.errors;
  const std::vector<KeptMessage> expected = {{"gone", true}, {"first"}, {"second"}, {"third"}, {kPostText}};
  EXPECT_EQ(MessagesOfBase(ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))), expected);
  EXPECT_NE(recovered.errors.find("vendol: " + std::filesystem::weakly_canonical(Msgs("GENERAL.MIX")).string() +
                                  ": the replace went back to the old index, which has no place for what a node "
                                  "marked deleted in the packed one meanwhile: record 2 (counted from 0) is live "
                                  "again; delete it again\n"),
            std::string::npos)
      << recovered.errors;
  ExpectNoTempFiles();
}

// The same old index grown by a post, and a reply to "second" in the packed one:
// the reply goes back with the old files, and refers to "second" there.
TEST_F(BetweenSwapsE2eTest, AReplyThatGoesBackRefersToItsMessageThere) {
  ASSERT_NO_FATAL_FAILURE(KillBetweenTheSwaps(false));
  NodePosts(Msgs("TEMP$$$$.IDX"), Msgs("GENERAL.BRD"), kPostText);
  const std::string brd = ReadFile(Msgs("GENERAL.BRD"));
  const fixture::NodePost reply{"a reply to the second message", static_cast<int64_t>(brd.size())};
  fixture::WriteFile(Msgs("GENERAL.BRD"), brd + reply.Message());
  fixture::WriteFile(Msgs("GENERAL.MIX"), ReadFile(Msgs("GENERAL.MIX")) +
                                              fixture::IndexRecordBytes(static_cast<int32_t>(reply.position), 1, {},
                                                                        0, {}, 0));
  const e2e::RunOutput recovered = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(recovered.exitCode, 0) << recovered.output << recovered.errors;
  const std::string mix = ReadFile(Msgs("GENERAL.MIX"));
  const std::vector<KeptMessage> expected = {{"gone", true}, {"first"},   {"second"},
                                             {"third"},      {kPostText}, {reply.text}};
  EXPECT_EQ(MessagesOfBase(mix, ReadFile(Msgs("GENERAL.BRD"))), expected);
  EXPECT_EQ(fixture::GetI16(mix, 5 * 25 + 4), 2) << "the record of \"second\" in the old index";
  ExpectNoTempFiles();
}

}  // namespace
}  // namespace vendol
