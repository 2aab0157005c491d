// Generates a small demo BBS: STATUS.DAT (with paths relative to the BBS's own
// directory), BOARDS.DAT and a handful of message bases with deleted, protected and
// cross-referencing messages, one base that is already packed and one with a bad
// message. With --dos, DIRECTORY stands for a DOS emulator's drive C:, the BBS lies
// in its BBS directory, and STATUS.DAT names C:\BBS\DATA\ and C:\BBS\MSGS\, as a
// BBS that runs under the emulator has it.
#include <cstdio>
#include <string>

#include "fixture/bbs_fixture.h"

namespace {

using vendol::fixture::Base;
using vendol::fixture::Bbs;
using vendol::fixture::kDeleted;
using vendol::fixture::kProtected;
using vendol::fixture::Message;
using vendol::fixture::Placement;

std::string Text(int base, int n) {
  static const char* const kWords[] = {"the", "modem", "sysop", "echo", "caller", "upload", "door",
                                       "game", "night", "board", "message", "reply", "baud", "file"};
  std::string text = "Message " + std::to_string(n) + " of base " + std::to_string(base) + ":\r";
  const int words = 20 + (n * 37 + base * 11) % 200;
  for (int w = 0; w < words; ++w) {
    text += kWords[(n * 7 + w * 3 + base) % 14];
    text += (w % 12 == 11) ? "\r" : " ";
  }
  return text;
}

Base MakeBase(int number, const std::string& name, const std::string& file, int count) {
  Base base;
  base.name = name;
  base.fileName = file;
  for (int n = 0; n < count; ++n) {
    Message m;
    m.text = Text(number, n);
    if (n > 2 && n % 4 == 0) m.refIndex = static_cast<int16_t>(n - 3);  // replies to earlier messages
    base.messages.push_back(m);
  }
  for (const Message& m : base.messages) {
    if (m.refIndex >= 0) ++base.messages[static_cast<size_t>(m.refIndex)].refCount;
  }
  return base;
}

}  // namespace

int main(int argc, char** argv) {
  const bool dos = argc == 3 && std::string(argv[1]) == "--dos";
  if (argc != 2 && !dos) {
    std::fprintf(stderr, "usage: %s [--dos] DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[argc - 1];
  const std::string root = dos ? directory + "/BBS" : directory;
  Bbs bbs;
  // A copy of the demo, wherever it goes, packs its own bases.
  bbs.relativeStatusPaths = true;
  Base general = MakeBase(0, "^1General ^3Chat", "GENERAL", 120);
  for (size_t n = 0; n < general.messages.size(); n += 3) general.messages[n].status = kDeleted;
  general.messages[5].status = kProtected;
  bbs.bases.push_back(general);

  bbs.bases.push_back(MakeBase(1, "Sysop Corner", "SYSOP", 25));  // already packed

  Base trading = MakeBase(2, "^5Trading ^2Post", "TRADE", 60);
  trading.messageLimit = 30;
  for (size_t n = 0; n < 8; ++n) trading.messages[n].status = kProtected;
  trading.placement = Placement::Gaps;
  bbs.bases.push_back(trading);

  Base files = MakeBase(3, "Files & Uploads", "FILES", 40);
  files.messages[17].headerPos = 50000000;  // points far past the end of the file
  files.messages[30].status = kDeleted;
  bbs.bases.push_back(files);

  Base mail = MakeBase(4, "Net Mail", "NETMAIL", 80);
  mail.placement = Placement::TextsFirst;
  for (size_t n = 1; n < mail.messages.size(); n += 2) mail.messages[n].status = kDeleted;
  bbs.bases.push_back(mail);

  vendol::fixture::WriteBbs(root, bbs);
  if (dos) {
    vendol::fixture::WriteFile(root + "/STATUS.DAT",
                               vendol::fixture::StatusRecordBytes("C:\\BBS\\DATA\\", "C:\\BBS\\MSGS\\"));
  }
  std::printf("Demo BBS with %zu message bases written to %s%s\n", bbs.bases.size(), root.c_str(),
              dos ? " (STATUS.DAT names drive C:)" : "");
  return 0;
}
