#include "support/operator_notes.h"

#include "platform/files/dos_path.h"
#include "platform/process/owner_identity.h"

namespace vendol {

std::string CauseText(FileSystem& fs, IoCause cause) {
  if (!cause.path.empty()) cause.path = FullPath(fs, cause.path);
  return cause.Text();
}

void NoteCause(FileSystem& fs, Console& console, const IoCause& cause, const std::string& fallback) {
  console.Note(cause.empty() ? fallback : CauseText(fs, cause));
}

namespace {

bool Opens(FileSystem& fs, const std::string& hostPath, OpenKind kind) {
  int fd = -1;
  if (!fs.Open(hostPath, kind, &fd)) return false;
  (void)fs.Close(fd);  // opened only to see whether it can be
  return true;
}

}  // namespace

void NoteWriteAccessHint(FileSystem& fs, Console& console, const std::string& dosPath) {
  const std::string host = HostPath(fs, dosPath);
  if (!Opens(fs, host, OpenKind::ReadOnly) || Opens(fs, host, OpenKind::ReadWrite)) return;
  console.Note("hint: " + FullPath(fs, dosPath) +
               " can be read but not written by this user; Vendol opens STATUS.DAT and BOARDS.DAT for reading "
               "and writing, as the BBS does (it never writes them): run it as the BBS's user, or let that user "
               "write the file");
}

namespace {

std::string UserText(uint32_t uid) {
  const UserAccount user = AccountOf(uid);
  return (user.known ? user.name + " " : std::string()) + "(uid " + std::to_string(uid) + ")";
}

// "BBS" of "C:\BBS\DATA\": what the drive's directory must hold.
std::string FirstDirectory(const std::string& dosPath) {
  const size_t from = dosPath.find_first_not_of("\\/", 2);
  if (from == std::string::npos) return "";
  return dosPath.substr(from, dosPath.find_first_of("\\/", from) - from);
}

}  // namespace

void NoteOwnerHint(FileSystem& fs, Console& console, const IoCause& cause, const std::string& dosPath) {
  FileInfo info;
  if (!cause.AccessRefused() || !fs.Stat(HostPath(fs, dosPath), &info) || !info.exists) return;
  const UserAccount owner = AccountOf(info.uid);
  console.Note("hint: " + FullPath(fs, dosPath) + " belongs to user " + UserText(info.uid) +
               ", and this run acts as user " + UserText(EffectiveUser()) + "; run Vendol as the user that owns " +
               "the BBS's files" + (owner.known && info.uid != 0 ? " (started as root: --user=" + owner.name + ")" : std::string()));
}

void NoteDriveHint(FileSystem& fs, Console& console, const std::string& what, const std::string& dosPath) {
  const DriveMapping drive = DriveMappingOf(fs, dosPath);
  if (drive.variable.empty()) return;
  const std::string letter = dosPath.substr(0, 2);
  if (drive.directory.empty()) {
    console.Note("hint: " + what + " \"" + dosPath + "\" names drive " + letter + ", but " + drive.variable +
                 " is not set, so it was taken from the root; set " + drive.variable +
                 " to the directory that stands for " + letter);
    return;
  }
  // A variable that is set is worth a word only where the path leads nowhere.
  if (KindOf(fs, dosPath) != FileKind::Missing) return;
  const std::string holds = FirstDirectory(dosPath);
  console.Note("hint: " + what + " \"" + dosPath + "\" names drive " + letter + ", which " + drive.variable +
               " maps to " + drive.directory + ", so it was looked for at " + FullPath(fs, dosPath) +
               ", which does not exist; set " + drive.variable + " to the directory that stands for " + letter + "\\" +
               (holds.empty() ? "" : " (the one that holds " + holds + ")"));
}

}  // namespace vendol
