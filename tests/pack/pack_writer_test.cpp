#include "pack/pack_writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture/expected_pack.h"
#include "fixture/faulty_file_system.h"
#include "fixture/pack_harness.h"
#include "fixture/scripted_keyboard.h"
#include "platform/files/io_status.h"

namespace vendol {
namespace {

using packtest::HarnessOptions;
using packtest::kWritingRow;
using packtest::PackHarness;
using fixture::Msg;
using fixture::Base;
using fixture::Message;
using fixture::Placement;

std::string PatternText(size_t length, int seed) {
  std::string text(length, '\0');
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
  return text;
}


// Deleted messages, empty texts (one of them first), a long text, references that
// survive, one that is cut and one to a message that goes.
Base MixedBase(Placement placement = Placement::Packed) {
  Base base;
  base.fileName = "GENERAL";
  base.placement = placement;
  base.messages = {
      Msg("", 0, 2, 0),
      Msg("first text", kStatusDeleted, 0),
      Msg(PatternText(3000, 1), 0, -1, 2),
      Msg("", kStatusDeleted),
      Msg("refers to the long one", 0, 2),
      Msg("refers to a deleted one", kStatusProtected, 3),
      Msg(PatternText(700, 2), 0x40),
      Msg(""),
  };
  return base;
}

// A packed base of long runs of messages across many batches, broken by deleted
// messages and by headers that disagree with the layout: a text shorter than the
// bytes before the next header, one reaching into the next message, and one that
// lies elsewhere.
Base RunsBase() {
  Base base;
  base.fileName = "RUNS";
  for (int i = 0; i < 200; ++i) {
    const auto length = static_cast<size_t>(i * 7919 % 30000);
    base.messages.push_back(Msg(PatternText(length, i), i % 7 == 3 ? kStatusDeleted : 0));
  }
  base.messages[20].textLength = 100;   // bytes of its text left over before the next header
  base.messages[41].textLength = static_cast<uint16_t>(base.messages[41].text.size() + 500);
  base.messages[62].textPos = 1000;      // the text of another message
  return base;
}

std::vector<Base> Bases() {
  std::vector<Base> bases;
  for (Placement p : {Placement::Packed, Placement::TextsFirst, Placement::Reversed, Placement::Gaps}) {
    bases.push_back(MixedBase(p));
  }
  bases.back().indexTail = "0123456789";  // a partial record after the last one: not a message
  Base large;
  large.fileName = "LARGE";
  large.placement = Placement::Reversed;
  for (int i = 0; i < 120; ++i) {
    large.messages.push_back(Msg(PatternText(static_cast<size_t>(i * 997 % 65535), i), i % 4 == 0 ? kStatusDeleted : 0,
                                 static_cast<int16_t>(i % 5 == 0 ? i / 2 : -1)));
  }
  bases.push_back(large);
  bases.push_back(RunsBase());
  return bases;
}

enum class Writer { Lean, Fast };

bool Write(PackHarness& harness, Writer writer) {
  return writer == Writer::Lean ? harness.WriteLean() : harness.WriteFast();
}

struct Packed {
  bool ok = false;
  std::string index, text;
};

Packed PackWith(const Base& base, Writer writer, size_t freeForWriter = SIZE_MAX) {
  PackHarness harness(base);
  EXPECT_TRUE(harness.Process());
  if (freeForWriter != SIZE_MAX) harness.LeaveFree(freeForWriter);
  Packed packed;
  packed.ok = Write(harness, writer);
  harness.CloseFiles();
  packed.index = harness.TempIndex();
  packed.text = harness.TempText();
  return packed;
}

// The layout rules read straight off the bytes: header after header from offset 0,
// each text right behind its header.
void ExpectPackedLayout(const std::string& index, const std::string& text) {
  ASSERT_EQ(index.size() % 25, 0u);
  int64_t offset = 0;
  for (size_t at = 0; at < index.size(); at += 25) {
    const int32_t headerPos = fixture::GetI32(index, at);
    ASSERT_EQ(headerPos, offset);
    ASSERT_EQ(fixture::GetI32(text, static_cast<size_t>(headerPos)), headerPos + 344);
    offset += 344 + fixture::GetU16(text, static_cast<size_t>(headerPos) + 4);
  }
  EXPECT_EQ(offset, static_cast<int64_t>(text.size()));
}

class WriterTest : public ::testing::TestWithParam<Writer> {};

TEST_P(WriterTest, WritesThePackedLayoutWhereverTheOldMessagesLay) {
  for (const Base& base : Bases()) {
    SCOPED_TRACE(base.fileName + " placement " + std::to_string(static_cast<int>(base.placement)));
    const fixture::PackedBytes expected = fixture::ExpectedPack(base);
    const Packed packed = PackWith(base, GetParam());
    ASSERT_TRUE(packed.ok);
    ExpectPackedLayout(packed.index, packed.text);
    EXPECT_TRUE(packed.index == expected.index);
    EXPECT_TRUE(packed.text == expected.text);
  }
}

TEST_P(WriterTest, EndsWithTheCountOnTheWritingBar) {
  PackHarness harness(MixedBase());
  ASSERT_TRUE(harness.Process());
  ASSERT_TRUE(Write(harness, GetParam()));
  EXPECT_EQ(harness.result().writtenCount, 6);
  EXPECT_EQ(harness.view().BarMessage(kWritingRow), "Wrote 6 messages.");
  EXPECT_EQ(harness.screen().writingBar.total, 6);
  EXPECT_TRUE(harness.table().Empty());
  EXPECT_TRUE(harness.files().index.IsOpen() && harness.files().text.IsOpen());
  EXPECT_EQ(harness.results().Code(), ExitCode::Ok);
  EXPECT_EQ(harness.result().firstError, BaseError::None);
}

TEST_P(WriterTest, AnEmptyTableGivesEmptyFiles) {
  Base base;
  base.fileName = "GONE";
  base.messages = {Msg("a", kStatusDeleted), Msg("b", kStatusDeleted)};
  PackHarness harness(base);
  ASSERT_TRUE(harness.Process());
  ASSERT_TRUE(Write(harness, GetParam()));
  EXPECT_EQ(harness.result().writtenCount, 0);
  EXPECT_EQ(harness.view().BarMessage(kWritingRow), "Wrote 0 messages.");
  harness.CloseFiles();
  EXPECT_EQ(harness.TempIndex(), "");
  EXPECT_EQ(harness.TempText(), "");
}

TEST_P(WriterTest, OneMessageTakesTheSingular) {
  Base base;
  base.fileName = "ONE";
  base.messages = {Msg("x", kStatusDeleted), Msg("kept")};
  PackHarness harness(base);
  ASSERT_TRUE(harness.Process());
  ASSERT_TRUE(Write(harness, GetParam()));
  EXPECT_EQ(harness.view().BarMessage(kWritingRow), "Wrote 1 message.");
}

// A base the writer gives up on stays as it was, and the temporary files are gone.
struct FailureCheck {
  explicit FailureCheck(PackHarness& h)
      : harness(h), index(fixture::ReadFile(h.IndexPath())), text(fixture::ReadFile(h.TextPath())) {}
  void ExpectBaseUntouched() {
    EXPECT_FALSE(fixture::FileExists(harness.TempIndexPath()));
    EXPECT_FALSE(fixture::FileExists(harness.TempTextPath()));
    EXPECT_TRUE(fixture::ReadFile(harness.IndexPath()) == index);
    EXPECT_TRUE(fixture::ReadFile(harness.TextPath()) == text);
    EXPECT_TRUE(harness.table().Empty());
    EXPECT_FALSE(harness.files().index.IsOpen() || harness.files().text.IsOpen());
    EXPECT_FALSE(harness.files().tempIndex.IsOpen() || harness.files().tempText.IsOpen());
    EXPECT_FALSE(harness.files().io.HasCause());
  }
  PackHarness& harness;
  std::string index, text;
};

TEST_P(WriterTest, HeaderPastTheEndOfTheMessageFileFailsTheBase) {
  Base base = MixedBase();
  base.messages[4].headerPos = 1 << 20;
  PackHarness harness(base);
  ASSERT_TRUE(harness.Process());
  FailureCheck check(harness);
  EXPECT_FALSE(Write(harness, GetParam()));
  check.ExpectBaseUntouched();
  EXPECT_EQ(harness.result().firstError, BaseError::MessageFileDamaged);
  EXPECT_EQ(harness.result().secondError, BaseError::None);
  EXPECT_EQ(harness.results().Code(), ExitCode::BaseIoError);
  EXPECT_EQ(harness.view().LastError(), "Message file is damaged.");
  EXPECT_EQ(harness.view().Activity(), "Writing new message base");
  EXPECT_EQ(harness.results().abort, AbortState::None);
}

TEST_P(WriterTest, TextPastTheEndOfTheMessageFileFailsTheBase) {
  Base base = MixedBase();
  base.messages.push_back(Msg("short"));
  base.messages.back().textLength = 400;
  PackHarness harness(base);
  ASSERT_TRUE(harness.Process());
  FailureCheck check(harness);
  EXPECT_FALSE(Write(harness, GetParam()));
  check.ExpectBaseUntouched();
  EXPECT_EQ(harness.result().firstError, BaseError::MessageFileDamaged);
}

// A surviving record whose header position happens to be -999 is a message whose
// header cannot be read, not the end of the base: the messages after it must not
// be dropped.
TEST_P(WriterTest, HeaderPositionMinus999IsAnUnreadableMessageNotTheEnd) {
  Base base;
  base.fileName = "SIGNAL";
  base.messages = {Msg("one"), Msg("two"), Msg("three"), Msg("gone", kStatusDeleted)};
  base.messages[1].headerPos = -999;
  PackHarness harness(base);
  ASSERT_TRUE(harness.Process());
  FailureCheck check(harness);
  EXPECT_FALSE(Write(harness, GetParam()));
  check.ExpectBaseUntouched();
  EXPECT_EQ(harness.result().firstError, BaseError::MessageFileDamaged);
  EXPECT_EQ(harness.results().Code(), ExitCode::BaseIoError);
}

TEST_P(WriterTest, EscDropsTheWorkAndAsksTheRunToStop) {
  for (long polls : {0L, 1L, 5L}) {
    SCOPED_TRACE(polls);
    ScriptedKeyboard keyboard(polls);
    PackHarness harness(MixedBase(), HarnessOptions{.keyboard = &keyboard});
    ASSERT_TRUE(harness.Process());
    FailureCheck check(harness);
    EXPECT_FALSE(Write(harness, GetParam()));
    check.ExpectBaseUntouched();
    EXPECT_EQ(harness.results().abort, AbortState::UserAbort);
    EXPECT_EQ(harness.results().Code(), ExitCode::Ok);
    EXPECT_EQ(harness.result().firstError, BaseError::None);
    EXPECT_EQ(harness.result().writtenCount, -1);
  }
}

class KeysThatAreNotEsc final : public Keyboard {
 public:
  bool KeyWaiting() override { return true; }
  int ReadKey() override { return ++reads, 'x'; }
  int reads = 0;
};

TEST_P(WriterTest, OtherKeysAreReadAndIgnored) {
  KeysThatAreNotEsc keyboard;
  PackHarness harness(MixedBase(), HarnessOptions{.keyboard = &keyboard});
  ASSERT_TRUE(harness.Process());
  EXPECT_TRUE(Write(harness, GetParam()));
  EXPECT_GE(keyboard.reads, 6);
  EXPECT_EQ(harness.results().abort, AbortState::None);
}

// Calls back at every Esc test, so that a test can see the screen between messages.
class PollWatcher final : public Keyboard {
 public:
  bool KeyWaiting() override {
    onPoll();
    return false;
  }
  int ReadKey() override { return -1; }
  std::function<void()> onPoll = [] {};
};

struct ProgressSeen {
  std::vector<std::string> counters;  // the writing bar's counter at each key poll
  std::string barMessage;             // the writing bar once the writer is done
};

// Five messages kept and one dropped, written while the counter is noted at every
// key poll.
ProgressSeen WriteFiveWatchingTheCounter(Writer writer) {
  PollWatcher keyboard;
  Base base;
  base.fileName = "FIVE";
  for (int i = 0; i < 5; ++i) base.messages.push_back(Msg(std::string(static_cast<size_t>(i), 'z')));
  base.messages.push_back(Msg("x", kStatusDeleted));
  PackHarness harness(base, HarnessOptions{.keyboard = &keyboard});
  ProgressSeen seen;
  keyboard.onPoll = [&] { seen.counters.push_back(harness.view().Counter(kWritingRow)); };
  EXPECT_TRUE(harness.Process());
  EXPECT_TRUE(Write(harness, writer));
  seen.barMessage = harness.view().BarMessage(kWritingRow);
  return seen;
}

TEST(WriterProgressTest, LeanShowsProgressBeforeMessagesOneThreeFive) {
  const ProgressSeen seen = WriteFiveWatchingTheCounter(Writer::Lean);
  EXPECT_EQ(seen.counters, (std::vector<std::string>{"", "0 of 5", "0 of 5", "2 of 5", "2 of 5"}));
  EXPECT_EQ(seen.barMessage, "Wrote 5 messages.");
}

TEST(WriterProgressTest, FastShowsProgressAfterEverySecondMessageWritten) {
  const ProgressSeen seen = WriteFiveWatchingTheCounter(Writer::Fast);
  // Five loads, then five writes in one batch.
  EXPECT_EQ(seen.counters, (std::vector<std::string>{"", "", "", "", "", "", "", "2 of 5", "2 of 5", "4 of 5"}));
  EXPECT_EQ(seen.barMessage, "Wrote 5 messages.");
}

std::string WriterName(const ::testing::TestParamInfo<Writer>& param) {
  return param.param == Writer::Lean ? "Lean" : "Fast";
}

INSTANTIATE_TEST_SUITE_P(BothWriters, WriterTest, ::testing::Values(Writer::Lean, Writer::Fast), WriterName);

}  // namespace
}  // namespace vendol
