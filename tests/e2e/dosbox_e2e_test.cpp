// A real DOS emulator as a node: dosbox, headless, runs a DOS program (dos/post.asm,
// assembled at build time) that opens a base's .BRD and .MIX, waits two seconds,
// appends a post to both and closes them, while Vendol packs that base. The post
// survives: the base is packed with it, or left as it was (in use) with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/live_bbs.h"
#include "e2e/run_binary.h"

namespace vendol::e2e {
namespace {

constexpr char kDosText[] = "posted from DOS while the base was packed";  // as in dos/post.asm

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t from = 0; from <= dirs.size();) {
    const size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::string candidate = dirs.substr(from, to - from) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return "";
}

// True once process `pid` has a descriptor of `file` open.
bool HasOpen(pid_t pid, const std::string& file) {
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return false;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    struct stat held {};
    if (::stat(entry.path().c_str(), &held) == 0 && held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino) {
      return true;
    }
  }
  return false;
}

class DosboxE2eTest : public LiveBbsTest {
 protected:
  // Starts dosbox on the BBS's message directory (drive C:) running POST.COM from
  // a scratch drive D:, its output to D:\RESULT.TXT; -1 when it could not start.
  pid_t StartDosbox(const std::string& dosbox, const std::string& scratch) {
    fixture::WriteFile(scratch + "/dosbox.conf",
                       "[sdl]\noutput=surface\n[render]\nframeskip=10\n[cpu]\ncycles=max\n"
                       "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n");
    std::filesystem::copy_file(VENDOL_POST_COM, scratch + "/POST.COM");
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("HOME", scratch.c_str(), 1);  // its own settings directory, not the user's
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    const std::string mountC = "mount c " + dir->Path("MSGS"), mountD = "mount d " + scratch;
    ::execl(dosbox.c_str(), dosbox.c_str(), "-conf", (scratch + "/dosbox.conf").c_str(), "-noconsole", "-c",
            mountC.c_str(), "-c", mountD.c_str(), "-c", "c:", "-c", "d:\\post.com > d:\\result.txt", "-c", "exit",
            static_cast<char*>(nullptr));
    _exit(127);
  }

  // Waits up to 20 seconds for dosbox to end; false when it had to be killed.
  static bool WaitForDosbox(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    KillAndReap(pid);
    return false;
  }
};

// Two tries: Vendol run once dosbox holds the files open, and Vendol started
// with dosbox, so that the DOS program opens the base at whatever point of the
// run it reaches.
TEST_F(DosboxE2eTest, APostFromDosSurvivesThePack) {
#ifndef VENDOL_POST_COM
  GTEST_SKIP() << "nasm was not found when the build was configured, so there is no DOS program";
#else
  const std::string dosbox = FindProgram("dosbox");
  if (dosbox.empty()) GTEST_SKIP() << "dosbox is not installed";
  const fixture::Base base = TextBase("BIG", 20000, 1024);
  const Form packed = PackedForm(base);
  for (const bool held : {true, false}) {
    MakeBbs({base});
    const Form old = FormOf("BIG");
    fixture::TempDir scratch;
    const pid_t pid = StartDosbox(dosbox, scratch.path());
    ASSERT_GT(pid, 0);
    StartedRun run;
    if (held) {
      for (int i = 0; i < 1500 && !HasOpen(pid, Msgs("BIG.BRD")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(HasOpen(pid, Msgs("BIG.BRD"))) << "the DOS program never opened the base";
    }
    run = StartVendol(dir->path(), {"0"});
    const RunOutput output = FinishVendol(run);
    ASSERT_TRUE(WaitForDosbox(pid)) << "dosbox did not end by itself";
    ASSERT_EQ(fixture::ReadFile(scratch.Path("RESULT.TXT")), "posted\r\n");
    const Form after = FormOf("BIG");
    // The DOS program wrote at the end of the file it had: the old base's, or the
    // packed one's when the pack came first.
    const bool kept =
        PostKept(after, old, packed, output.exitCode, {kDosText, static_cast<int64_t>(old.brd.size())}) ||
        PostKept(after, old, packed, output.exitCode, {kDosText, static_cast<int64_t>(packed.brd.size())});
    EXPECT_TRUE(kept) << (held ? "held" : "started together") << ": exit code " << output.exitCode << "\n"
                      << output.output << output.errors;
    if (held && output.exitCode == 11) {
      EXPECT_NE(output.errors.find("(dosbox)"), std::string::npos) << output.errors;
    }
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{});
    std::printf("dosbox %s: exit code %d\n", held ? "holding the base" : "started with the run", output.exitCode);
  }
#endif
}

}  // namespace
}  // namespace vendol::e2e
