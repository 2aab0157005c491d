// The real binary on a real terminal: tmux gives it an 80x25 screen, and the
// tests read what the operator would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/captured_screen.h"
#include "e2e/tmux_session.h"
#include "e2e/tool_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/main_screen_layout.h"

namespace vendol {
namespace {

using e2e::CapturedScreen;
using e2e::CellColour;
using e2e::RunTool;
using e2e::ShellQuote;
using namespace std::chrono_literals;
namespace layout = fixture::main_screen;

constexpr size_t kBoardRecordSize = 223;
const std::string kMarker = "shell-screen-before-vendol";
const std::string kAbortHint = "Press ESC to abort program. . .";
// Large enough that packing it keeps the full screen up for a moment.
const std::string kBigBaseArgs = " 30000 3000 30";
// About 500 MB: writing it takes a few tenths of a second even on a terminal,
// time enough for a key sent once the writing shows to arrive while it lasts.
const std::string kEscBaseArgs = " 65535 7600 30";

std::string Repeat(const std::string& character, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += character;
  return text;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::file_size(a, ec) != std::filesystem::file_size(b, ec) || ec) return false;
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::vector<char> bufferA(1 << 20);
  std::vector<char> bufferB(1 << 20);
  while (first && second) {
    first.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
    second.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
    if (first.gcount() != second.gcount()) return false;
    if (!std::equal(bufferA.begin(), bufferA.begin() + first.gcount(), bufferB.begin())) return false;
  }
  return !first.bad() && !second.bad();
}

// The activity text shows one of the phases during which Esc is looked at.
bool ReadingOrWriting(const CapturedScreen& screen) {
  return screen.Text(14, 17, 13) == "Reading index" || screen.Text(14, 17, 24) == "Writing new message base";
}

class TerminalE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh installs it)";
  }

  std::string MessageFile(const std::string& name) const { return dir_.Path("MSGS/" + name); }
  std::string ExitCodeFile() const { return dir_.Path("exit-code"); }

  // A BBS with the one large base "BIG", by default big enough to keep the full
  // screen up for a moment.
  bool WriteBigBbs(const std::string& size = kBigBaseArgs) {
    return RunTool("vendol_bigbase", ShellQuote(dir_.path()) + size);
  }

  // The demo BBS with the large base added after its own; returns the number of bases.
  size_t WriteDemoBbsWithBigBase() {
    const std::string big = dir_.Path("big");
    if (!RunTool("vendol_demo", ShellQuote(dir_.path())) || !RunTool("vendol_bigbase", ShellQuote(big) + kBigBaseArgs)) {
      return 0;
    }
    std::filesystem::rename(big + "/MSGS/BIG.MIX", MessageFile("BIG.MIX"));
    std::filesystem::rename(big + "/MSGS/BIG.BRD", MessageFile("BIG.BRD"));
    const std::string boards = dir_.Path("DATA/BOARDS.DAT");
    const std::string records = fixture::ReadFile(boards) + fixture::BoardRecordBytes("Big Base", "BIG", 0);
    fixture::WriteFile(boards, records);
    return records.size() / kBoardRecordSize;
  }

  // The shell prints a marker line, runs vendol in the BBS directory and, once it
  // has ended, writes its exit code to a file; then it waits to be killed, so that
  // the screen it leaves stays to be read.
  // `environment` goes before the program's name ("NO_COLOR=1 ").
  bool StartVendol(const std::vector<std::string>& args, int terminalRows = 25, const std::string& environment = "") {
    std::string command =
        "cd " + ShellQuote(dir_.path()) + " && echo " + kMarker + " && " + environment + ShellQuote(VENDOL_BINARY);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    const std::string codeFile = ShellQuote(ExitCodeFile());
    command += "; echo $? > " + codeFile + ".part && mv " + codeFile + ".part " + codeFile + "; exec sleep 600";
    session_ = std::make_unique<e2e::TmuxSession>(command, terminalRows);
    return session_->started();
  }

  // The exit code the shell saw, or "" when vendol has not ended in time.
  std::string WaitForExitCode(std::chrono::seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fixture::FileExists(ExitCodeFile())) {
      if (std::chrono::steady_clock::now() >= deadline) return "";
      std::this_thread::sleep_for(50ms);
    }
    std::string code = fixture::ReadFile(ExitCodeFile());
    while (!code.empty() && code.back() == '\n') code.pop_back();
    return code;
  }

  // Starts a pack of the largest base and waits until it reads or writes it, the
  // phases in which the run looks at the keyboard and at requests to stop.
  void StartPackOfTheEscBase(CapturedScreen* screen) {
    ASSERT_TRUE(WriteBigBbs(kEscBaseArgs)) << "vendol_bigbase must be built next to vendol";
    std::filesystem::copy_file(MessageFile("BIG.MIX"), dir_.Path("BIG.MIX.before"));
    std::filesystem::copy_file(MessageFile("BIG.BRD"), dir_.Path("BIG.BRD.before"));
    ASSERT_TRUE(StartVendol({"="})) << session_->error();
    ASSERT_TRUE(session_->WaitUntil(ReadingOrWriting, 60s, screen)) << screen->Dump();
  }

  void ExpectAbortedWithTheBigBaseAsItWas() const {
    EXPECT_EQ(WaitForExitCode(60s), "6") << session_->Capture().Dump();
    EXPECT_TRUE(SameBytes(MessageFile("BIG.MIX"), dir_.Path("BIG.MIX.before"))) << "BIG.MIX changed";
    EXPECT_TRUE(SameBytes(MessageFile("BIG.BRD"), dir_.Path("BIG.BRD.before"))) << "BIG.BRD changed";
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
  }

  std::vector<std::string> TempFilesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("MSGS"))) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("TEMP$$$$")) names.push_back(name);
    }
    return names;
  }

  fixture::TempDir dir_;
  // Declared after the directory: the session, and with it the run, ends first.
  std::unique_ptr<e2e::TmuxSession> session_;
};

struct PlacedText {
  int column;
  int row;
  std::string text;
};

// A PC colour number as a terminal colour number: the PC numbers blue and red (and
// cyan and brown) the other way round, and its light colours are 8 higher.
int TerminalColour(int pc) { return (pc & 0x0A) | ((pc & 0x01) << 2) | ((pc & 0x04) >> 2); }

TEST_F(TerminalE2eTest, DrawsTheStatusDisplayWhereTheScreenMapPutsIt) {
  const size_t baseCount = WriteDemoBbsWithBigBase();
  ASSERT_GE(baseCount, 2u) << "vendol_demo and vendol_bigbase must be built next to vendol";
  const std::filesystem::path logPath = dir_.Path("logs/kept/for/the/sysop/of/the/board/every/night/PACK.LOG");
  std::filesystem::create_directories(logPath.parent_path());
  const std::string shownPath = std::filesystem::absolute(logPath).lexically_normal().string();
  ASSERT_GT(shownPath.size(), 64u);
  ASSERT_TRUE(StartVendol({"=", "/A", "/T", "/L:" + logPath.string()})) << session_->error();

  // The fixed parts are drawn once, before the first base; by the time the large
  // base is shown, with the abort hint up, they are all on the terminal.
  CapturedScreen screen;
  const bool shown = session_->WaitUntil(
      [](const CapturedScreen& s) { return s.Text(23, 16, 8) == "Big Base" && s.Row(25) == kAbortHint; }, 60s,
      &screen);
  ASSERT_TRUE(shown) << screen.Dump();

  // Each box with its frame and, right of it and under it, its shadow of light shade.
  const std::string shadow = Repeat("░", layout::kShadowWidth);
  const int inner = layout::kBoxRight - layout::kBoxLeft - 1;
  for (const layout::Box& box : layout::Boxes()) {
    const std::string title = "[ " + box.title + " ]";
    EXPECT_EQ(screen.Text(box.titleColumn, box.top, static_cast<int>(title.size())), title) << screen.Dump();
    const int before = box.titleColumn - layout::kBoxLeft - 1;
    const std::string top = "╔" + Repeat("═", before) + title +
                            Repeat("═", inner - before - static_cast<int>(title.size())) + "╗" + shadow;
    EXPECT_EQ(screen.Text(1, box.top, layout::kColumns), top) << "row " << box.top;
    EXPECT_EQ(screen.Text(1, box.bottom, layout::kColumns), "╚" + Repeat("═", inner) + "╝" + shadow)
        << "row " << box.bottom;
    for (int row = box.top + 1; row < box.bottom; ++row) {
      EXPECT_EQ(screen.Text(layout::kBoxLeft, row, 1), "║") << "row " << row;
      EXPECT_EQ(screen.Text(layout::kBoxRight, row, 3), "║" + shadow) << "row " << row;
    }
  }
  // The shadow under a box, and the rows no box covers, are light shade from edge to edge.
  for (int row = layout::kShadeTop; row <= layout::kShadeBottom; ++row) {
    const bool framed = std::any_of(layout::Boxes().begin(), layout::Boxes().end(),
                                    [row](const layout::Box& box) { return row >= box.top && row <= box.bottom; });
    if (!framed) {
      EXPECT_EQ(screen.Text(1, row, layout::kColumns), Repeat("░", layout::kColumns)) << "row " << row;
    }
  }

  for (const layout::PlacedText& placed : layout::Texts()) {
    EXPECT_EQ(screen.Text(placed.column, placed.row, static_cast<int>(placed.text.size())), placed.text)
        << "at column " << placed.column << ", row " << placed.row;
  }
  EXPECT_EQ(screen.Row(25), kAbortHint);
  const std::string baseList = "0 - " + std::to_string(baseCount - 1);
  const size_t listWidth = static_cast<size_t>(layout::kBaseList.Width());
  const std::vector<PlacedText> values = {
      {layout::kBaseList.column, layout::kBaseList.row, baseList + std::string(listWidth - baseList.size(), ' ')},
      {layout::kBaseList.column, layout::kBaseList.row + 1, std::string(listWidth, ' ')},
      {layout::kCheckingMode.column, layout::kCheckingMode.row, "Automatic, truncate unreadable bases"},
      {layout::kLogPath.column, layout::kLogPath.row, shownPath.substr(0, 61) + "..."},
  };
  for (const PlacedText& placed : values) {
    EXPECT_EQ(screen.Text(placed.column, placed.row, static_cast<int>(placed.text.size())), placed.text)
        << "at column " << placed.column << ", row " << placed.row;
  }

  // The default colours as terminal colour numbers.
  for (const layout::DefaultColour& placed : layout::DefaultColours()) {
    const CellColour colour = screen.ColourAt(placed.column, placed.row);
    EXPECT_EQ(colour.foreground, TerminalColour(placed.attribute & 0x0F)) << placed.what;
    EXPECT_EQ(colour.background, TerminalColour((placed.attribute >> 4) & 0x07)) << placed.what;
  }

  // The directory goes when the test ends; the run must be over by then.
  EXPECT_NE(WaitForExitCode(60s), "") << session_->Capture().Dump();
}

// NO_COLOR set and not empty: the same screen in the terminal's own colours, the
// colour file notwithstanding, its distinctions kept by attributes alone.
TEST_F(TerminalE2eTest, NoColourDrawsTheScreenWithoutColours) {
  ASSERT_TRUE(WriteBigBbs()) << "vendol_bigbase must be built next to vendol";
  fixture::WriteFile(dir_.Path("VENDOL.CLR"), "4\n2\n");  // red on green shade
  ASSERT_TRUE(StartVendol({"0"}, 25, "NO_COLOR=1 ")) << session_->error();
  CapturedScreen screen;
  const bool shown = session_->WaitUntil(
      [](const CapturedScreen& s) { return s.Text(23, 16, 8) == "Big Base" && s.Row(25) == kAbortHint; }, 60s,
      &screen);
  ASSERT_TRUE(shown) << screen.Dump();
  for (const layout::PlacedText& placed : layout::Texts()) {
    EXPECT_EQ(screen.Text(placed.column, placed.row, static_cast<int>(placed.text.size())), placed.text)
        << "at column " << placed.column << ", row " << placed.row;
  }
  int coloured = 0;  // cells in any colour but the terminal's own
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= layout::kColumns; ++column) coloured += screen.ColourAt(column, row) != CellColour{};
  }
  EXPECT_EQ(coloured, 0) << screen.Dump();
  EXPECT_NE(WaitForExitCode(60s), "") << session_->Capture().Dump();
}

struct LowTerminalCase {
  int rows;
  // Where the status box's title row (screen row 14) and the base's name (row 16) are.
  int statusTitleRow;
  int baseNameRow;
};

class LowTerminalE2eTest : public TerminalE2eTest, public testing::WithParamInterface<LowTerminalCase> {};

// On 24 rows the background row between the boxes gives way, so every text is
// shown; on fewer the top part is, and the bottom row always keeps the last row.
TEST_P(LowTerminalE2eTest, ShowsTheBottomRowOnTheLastTerminalRow) {
  const LowTerminalCase& height = GetParam();
  ASSERT_TRUE(WriteBigBbs()) << "vendol_bigbase must be built next to vendol";
  ASSERT_TRUE(StartVendol({"="}, height.rows)) << session_->error();

  CapturedScreen screen;
  const int last = height.rows;
  const int nameRow = height.baseNameRow;
  const bool packing = session_->WaitUntil(
      [last, nameRow](const CapturedScreen& s) {
        return s.Row(last) == kAbortHint && s.Text(23, nameRow, 8) == "Big Base";
      },
      60s, &screen);
  ASSERT_TRUE(packing) << screen.Dump();
  EXPECT_EQ(screen.rows(), height.rows) << screen.Dump();
  EXPECT_EQ(screen.Text(1, 1, 11), "Vendol v1.1") << screen.Dump();
  EXPECT_EQ(screen.Text(1, height.statusTitleRow, 48), "╔" + Repeat("═", 29) + "[ Program Status ]")
      << screen.Dump();
  EXPECT_EQ(screen.Text(3, height.baseNameRow, 28), "Message Base Name:  Big Base") << screen.Dump();

  const bool done = session_->WaitUntil(
      [last](const CapturedScreen& s) { return s.Row(last) == "All done. . ."; }, 60s, &screen);
  EXPECT_TRUE(done) << screen.Dump();
  EXPECT_EQ(WaitForExitCode(60s), "0") << session_->Capture().Dump();
}

INSTANTIATE_TEST_SUITE_P(Heights, LowTerminalE2eTest,
                         testing::Values(LowTerminalCase{24, 13, 15}, LowTerminalCase{20, 14, 16}),
                         [](const testing::TestParamInfo<LowTerminalCase>& height) {
                           return std::to_string(height.param.rows) + "Rows";
                         });

TEST_F(TerminalE2eTest, EscAbortsThePackAndGivesTheTerminalBack) {
  CapturedScreen screen;
  StartPackOfTheEscBase(&screen);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session_->SendKeys({"Escape"}));
  const bool aborted = session_->WaitUntil(
      [](const CapturedScreen& s) { return s.Text(1, 25, 16) == "User abort!. . ."; }, 30s, &screen);
  EXPECT_TRUE(aborted) << screen.Dump();
  // The final message covers the whole abort hint.
  EXPECT_EQ(screen.Text(1, 25, 31), "User abort!. . ." + std::string(15, ' '));

  ExpectAbortedWithTheBigBaseAsItWas();

  // The shell's screen is back, the status display gone, and under it the title
  // row, the line that tells which base Esc left as it was (two rows of standard
  // error), an empty row and the exit line.
  const bool back = session_->WaitUntil(
      [](const CapturedScreen& s) { return s.FindRow("Exiting with errorlevel") > 0; }, 10s, &screen);
  ASSERT_TRUE(back) << screen.Dump();
  const int exitRow = screen.FindRow("Exiting with errorlevel");
  EXPECT_EQ(screen.Row(exitRow), "Exiting with errorlevel 6.") << screen.Dump();
  ASSERT_GE(exitRow, 5) << screen.Dump();
  EXPECT_EQ(screen.Row(exitRow - 1), "") << screen.Dump();
  EXPECT_EQ(screen.Row(exitRow - 3) + screen.Row(exitRow - 2),
            "vendol: Esc stopped the run while it packed base #0 \"Big Base\": that pack was dropped and the base "
            "is left as it was; no further base was started")
      << screen.Dump();
  EXPECT_EQ(screen.Row(exitRow - 4), "Vendol v1.1") << screen.Dump();
  const int markerRow = screen.FindRow(kMarker);
  EXPECT_GT(markerRow, 0) << screen.Dump();
  EXPECT_LT(markerRow, exitRow - 4) << screen.Dump();
  EXPECT_EQ(screen.FindRow("Program Status"), 0) << screen.Dump();
  EXPECT_EQ(screen.FindRow("User abort"), 0) << screen.Dump();
}

// The vendol process working in a directory, found by its program and its current
// directory; -1 when there is none.
pid_t VendolWorkingIn(const std::string& directory) {
  const std::filesystem::path program = std::filesystem::canonical(VENDOL_BINARY);
  const std::filesystem::path where = std::filesystem::canonical(directory);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
    if (ec || exe != program) continue;
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", ec);
    if (!ec && cwd == where) return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

// A signal that asks a run to stop, sent in the middle of a pack on a terminal: the
// run ends as after Esc, and the terminal is given back whole.
class SignalOnTerminalE2eTest : public TerminalE2eTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalOnTerminalE2eTest, StopsLikeEscAndGivesTheTerminalBack) {
  CapturedScreen screen;
  StartPackOfTheEscBase(&screen);
  if (HasFatalFailure()) return;
  const pid_t pid = VendolWorkingIn(dir_.path());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, GetParam()), 0);

  ExpectAbortedWithTheBigBaseAsItWas();
  EXPECT_EQ(session_->PaneValue("#{alternate_on}"), "0") << "still in the full screen";
  EXPECT_EQ(session_->PaneValue("#{cursor_flag}"), "1") << "the cursor is hidden";
  EXPECT_GT(session_->Capture().FindRow("Exiting with errorlevel 6."), 0) << session_->Capture().Dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnTerminalE2eTest, ::testing::Values(SIGQUIT, SIGUSR1),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

}  // namespace
}  // namespace vendol
