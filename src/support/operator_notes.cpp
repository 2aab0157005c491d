/*
 * Builds the sentences that explain a failed step to the operator, and either returns them or
 * hands them to the console as notes. Causes pass through CauseText, which makes their path
 * absolute; a trouble of the host adds what is wrong and what to do, taken from two switches over
 * the same enum. Each hint function tests its own condition and returns without a note where it
 * does not hold, so a caller need not test it first.
 */
#include "support/operator_notes.h"

#include "platform/files/dos_path.h"
#include "platform/process/owner_identity.h"

namespace vendol {

// The cause is taken by value, so rewriting its path leaves the caller's cause as it was. An empty
// path is left alone, since a cause may hold only a text.
std::string CauseText(FileSystem& fs, IoCause cause) {
  if (!cause.path.empty()) cause.path = FullPath(fs, cause.path);
  return cause.Text();
}

void NoteCause(FileSystem& fs, Console& console, const IoCause& cause, const std::string& fallback) {
  console.Note(cause.empty() ? fallback : CauseText(fs, cause));
}

void NoteCauseAndTrouble(FileSystem& fs, Console& console, const IoCause& cause, const std::string& fallback) {
  const char* trouble = TroubleText(cause.Trouble());
  // Without a cause or a trouble there is no advice to join on, so the plain note, or the
  // fallback, is shown instead.
  if (cause.empty() || *trouble == '\0') {
    NoteCause(fs, console, cause, fallback);
    return;
  }
  console.Note(CauseText(fs, cause) + " (" + trouble + "); " + TroubleAction(cause.Trouble()) +
               "; then the next run tries again");
}

const char* TroubleText(HostTrouble trouble) {
  // None leaves the switch for the empty string, which callers test to decide whether there is a
  // trouble to tell.
  switch (trouble) {
    case HostTrouble::DiskFull: return "the disk is full";
    case HostTrouble::ReadOnly: return "the file system became read-only: check `dmesg`";
    case HostTrouble::FileSizeLimit: return "a file-size limit (ulimit -f) is below the packed base's size";
    case HostTrouble::TooManyOpenFiles: return "too many open files";
    case HostTrouble::DiskError: return "an I/O error from the disk";
    case HostTrouble::NoMemory: return "the system is out of memory";
    case HostTrouble::Busy: return "the name cannot be replaced here (a mount point)";
    case HostTrouble::None: break;
  }
  return "";
}

// What the sysop does about the host's trouble before the next run; "" when there
// is nothing to do but let it run.
std::string TroubleAction(HostTrouble trouble) {
  // Each trouble with a text in TroubleText needs an action here too: NoteCauseAndTrouble tests
  // only the text, and an empty action would make it print "); ; then the next run tries again".
  switch (trouble) {
    case HostTrouble::DiskFull: return "make room on that file system";
    case HostTrouble::ReadOnly:
      return std::string(kWillNotMendPrefix) + "mend the file system and mount it read-write again";
    case HostTrouble::FileSizeLimit: return std::string(kWillNotMendPrefix) + "raise the run's file-size limit (ulimit -f)";
    case HostTrouble::TooManyOpenFiles: return "raise the run's open-file limit (ulimit -n), or close files elsewhere";
    case HostTrouble::DiskError: return "check the disk (`dmesg`)";
    case HostTrouble::NoMemory: return "free memory, or raise the run's memory limit (ulimit -v)";
    case HostTrouble::Busy:
      return std::string(kWillNotMendPrefix) + "keep the base's files on the message directory's own file system, "
                                         "not mounted over (a bind mount) or on another";
    case HostTrouble::None: break;
  }
  return "";
}

std::string LogNotReducedLine(FileSystem& fs, const IoCause& cause, const std::string& logPath) {
  std::string line = logPath + ": cannot be reduced to its size limit";
  // Trouble and cause are added separately, so a cause without a known trouble still shows its
  // path and text, and an empty cause adds nothing.
  if (const char* trouble = TroubleText(cause.Trouble()); *trouble != '\0') line += std::string(": ") + trouble;
  if (!cause.empty()) line += " (" + CauseText(fs, cause) + ")";
  line += "; the log is whole, and no base was packed";
  const std::string action = TroubleAction(cause.Trouble());
  if (action.empty()) return line + "; the next run tries again: should it fail the same way, see Troubleshooting "
                                    "in the README (man vendol)";
  return line + "; " + action + "; then the next run reduces it";
}

namespace {

// Makes a real attempt to open the file, so the answer is the system's own for this user and not
// worked out from permission bits.
bool Opens(FileSystem& fs, const std::string& hostPath, OpenKind kind) {
  int fd = -1;
  if (!fs.Open(hostPath, kind, &fd)) return false;
  (void)fs.Close(fd);  // opened only to see whether it can be
  return true;
}

}  // namespace

void NoteWriteAccessHint(FileSystem& fs, Console& console, const std::string& dosPath) {
  const std::string host = HostPath(fs, dosPath);
  // The order matters: a file that cannot even be read, a missing one included, ends here at the
  // first test, and so does one that opens both ways.
  if (!Opens(fs, host, OpenKind::ReadOnly) || Opens(fs, host, OpenKind::ReadWrite)) return;
  console.Note("hint: " + FullPath(fs, dosPath) +
               " can be read but not written by this user; Vendol opens STATUS.DAT and BOARDS.DAT for reading "
               "and writing, as the BBS does (it never writes them): run it as the BBS's user, or let that user "
               "write the file");
}

namespace {

// Gives "bbs (uid 1000)" for a known account and "(uid 1000)" for a uid without one.
std::string UserText(uint32_t uid) {
  const UserAccount user = AccountOf(uid);
  return (user.known ? user.name + " " : std::string()) + "(uid " + std::to_string(uid) + ")";
}

// "BBS" of "C:\BBS\DATA\": what the drive's directory must hold.
std::string FirstDirectory(const std::string& dosPath) {
  // Starts at index 2, past the letter and colon. In "C:\BBS\DATA\" the name begins at 3 and the
  // next separator is at 6, so three characters are taken. With no later separator the length is
  // huge, and substr stops at the end of the text.
  const size_t from = dosPath.find_first_not_of("\\/", 2);
  if (from == std::string::npos) return "";
  return dosPath.substr(from, dosPath.find_first_of("\\/", from) - from);
}

}  // namespace

void NoteOwnerHint(FileSystem& fs, Console& console, const IoCause& cause, const std::string& dosPath) {
  FileInfo info;
  // Evaluated left to right, so the file is looked up only after a refusal, and info.exists is
  // read only once Stat has succeeded.
  if (!cause.AccessRefused() || !fs.Stat(HostPath(fs, dosPath), &info) || !info.exists) return;
  const UserAccount owner = AccountOf(info.uid);
  // The --user advice needs an account name to print, and it is left out when root owns the file.
  console.Note("hint: " + FullPath(fs, dosPath) + " belongs to user " + UserText(info.uid) +
               ", and this run acts as user " + UserText(EffectiveUser()) + "; run Vendol as the user that owns " +
               "the BBS's files" + (owner.known && info.uid != 0 ? " (started as root: --user=" + owner.name + ")" : std::string()));
}

void NoteDriveHint(FileSystem& fs, Console& console, const std::string& what, const std::string& dosPath) {
  const DriveMapping drive = DriveMappingOf(fs, dosPath);
  // With no variable to name there is nothing to advise, so the path gets no hint.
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
  // Empty for a path with nothing below the drive's root, such as "C:\"; the closing words in
  // parentheses are then dropped.
  const std::string holds = FirstDirectory(dosPath);
  console.Note("hint: " + what + " \"" + dosPath + "\" names drive " + letter + ", which " + drive.variable +
               " maps to " + drive.directory + ", so it was looked for at " + FullPath(fs, dosPath) +
               ", which does not exist; set " + drive.variable + " to the directory that stands for " + letter + "\\" +
               (holds.empty() ? "" : " (the one that holds " + holds + ")"));
}

}  // namespace vendol
