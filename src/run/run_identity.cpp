#include "run/run_identity.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/dos_path.h"
#include "platform/files/write_access.h"
#include "platform/process/owner_identity.h"
#include "run/bbs_config.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

constexpr char kHowToRun[] =
    "; nothing was opened. Run Vendol as the BBS's user, or name the user to act as with --user=NAME";

IdentityChange Refused(const std::string& why) { return {true, why}; }

std::string Here(FileSystem& fs) {
  std::string path;
  return fs.CurrentDirectory(&path) ? path : std::string(".");
}

// The user to become and why that one.
struct Choice {
  UserAccount account;
  uint32_t directoryGid = 0;  // the group to take for an owner the user database does not know
  std::string why;            // "the owner of /srv/bbs"
};

// The owner of a directory, known to the user database or not.
Choice OwnerChoice(const Ownership& owner, std::string why) {
  UserAccount account = AccountOf(owner.uid);
  account.uid = owner.uid;
  return Choice{account, owner.gid, std::move(why)};
}

// "/srv/bbs/MSGS (uid 0, mode 0775)"
std::string Described(const Ownership& owner, const std::string& name) {
  return name + " (uid " + std::to_string(owner.uid) + ", mode " + OctalMode(owner.mode) + ")";
}

// What root learns before it knows whom to act as: STATUS.DAT, read only as a
// regular file of the BBS directory reached without a link, the two directories it
// names and the /L: log's, each reached by the walk that follows no link the owner
// rule refuses. What is not there cannot be acted on.
struct RootBbs {
  Ownership bbs;
  std::optional<Ownership> status, data, messages, log;
  std::string here, dataDirectory, messageDirectory, logDirectory;  // absolute
  std::string unexamined;  // why a directory that is there could not be examined
  // What others than root may change, as "/srv/bbs/MSGS (uid 0, mode 0775)";
  // empty when nobody but root can change what the run would act on.
  std::string ChangeableByOthers() const {
    std::string found;
    std::vector<std::string> seen;
    const auto look = [&found, &seen](const std::optional<Ownership>& owner, const std::string& name) {
      if (!owner || owner->RootsAlone() || std::find(seen.begin(), seen.end(), name) != seen.end()) return;
      seen.push_back(name);
      found += (found.empty() ? "" : ", ") + Described(*owner, name);
    };
    look(bbs, here);
    look(status, "STATUS.DAT");
    look(data, dataDirectory);
    look(messages, messageDirectory);
    look(log, logDirectory);
    return found;
  }
  // What others than root and `user` may change of what names the message
  // directory: STATUS.DAT and the BBS directory that holds it. Empty when nobody
  // else can have chosen that directory, and so the user to become.
  std::string StatusChangeableByOthers(uint32_t user) const {
    const auto steady = [user](const Ownership& owner) {
      return (owner.uid == 0 || owner.uid == user) && (owner.mode & 022) == 0;
    };
    std::string found;
    if (!steady(bbs)) found = Described(bbs, here);
    if (status && !steady(*status)) found += (found.empty() ? "" : ", ") + Described(*status, "STATUS.DAT");
    return found;
  }
};

// The directory's own owner and mode, reached as every directory of the run is:
// "dir/." walks to the directory itself, through no link the owner rule refuses.
std::optional<Ownership> DirectoryOwnership(FileSystem& fs, const char* what, const std::string& directory,
                                            std::string* unexamined) {
  FileInfo info;
  if (const IoResult looked = fs.Stat(PathIn(directory, "."), &info); !looked) {
    // A path that leads nowhere is no failure (exists is false); this is one.
    if (unexamined->empty()) {
      *unexamined = what + directory + " cannot be examined safely (" + looked.cause().Text() + ")";
    }
    return std::nullopt;
  }
  if (!info.exists) return std::nullopt;
  return Ownership{info.uid, info.gid, info.mode};
}

// False, with why, when STATUS.DAT is there but cannot be read safely.
bool ExamineRootBbs(FileSystem& fs, const std::string& logPath, RootBbs* bbs, std::string* why) {
  if (!logPath.empty()) {
    bbs->logDirectory = DirectoryOf(FullPath(fs, logPath));
    bbs->log = DirectoryOwnership(fs, "the log's directory ", bbs->logDirectory, &bbs->unexamined);
  }
  const std::string name = HostPath(fs, "STATUS.DAT");
  const FileStart status = ReadOwnFileStart(name.c_str(), kStatusRecordSize);
  if (status.missing) return true;  // the run ends at once: "Can't find STATUS.DAT"
  if (!status.read) {
    *why = "STATUS.DAT cannot tell whose its message directory is (" + status.failure + ")";
    return false;
  }
  bbs->status = status.owner;
  if (status.bytes.size() < kStatusRecordSize) return true;  // the run ends at once: it cannot be read
  const StatusRecord record = DecodeStatusRecord(reinterpret_cast<const unsigned char*>(status.bytes.data()));
  bbs->messageDirectory = FullPath(fs, record.messagePath.empty() ? "." : record.messagePath);
  bbs->dataDirectory = FullPath(fs, record.dataPath.empty() ? "." : record.dataPath);
  bbs->messages = DirectoryOwnership(fs, "its message directory ", bbs->messageDirectory, &bbs->unexamined);
  bbs->data = DirectoryOwnership(fs, "its data directory ", bbs->dataDirectory, &bbs->unexamined);
  return true;
}

// A BBS directory of root's: the owner of the message directory where that is a
// user and nobody else may have named that directory in STATUS.DAT; root itself
// where nobody else may change what the run acts on, as for an administrator's
// private BBS; else no one.
enum class RootBbsChoice { User, Root, Refused };

// Why the owner of the message directory is not the user to become; empty when it is.
std::string MessageOwnerDistrusted(const RootBbs& bbs) {
  const std::string changeable = bbs.StatusChangeableByOthers(bbs.messages->uid);
  if (changeable.empty()) return "";
  const UserAccount owner = AccountOf(bbs.messages->uid);
  const std::string whose =
      owner.known ? "user " + owner.name + "'s" : "uid " + std::to_string(bbs.messages->uid) + "'s";
  return "its message directory " + bbs.messageDirectory + " is " + whose + ", but others than root and that user "
         "may change " + changeable + ", which names it";
}

RootBbsChoice ChooseForRootBbs(FileSystem& fs, const Ownership& here, const std::string& logPath, Choice* choice,
                               std::string* refusal) {
  RootBbs bbs;
  bbs.bbs = here;
  bbs.here = Here(fs);
  std::string why;
  const bool examined = ExamineRootBbs(fs, logPath, &bbs, &why);
  if (examined && !bbs.unexamined.empty()) {
    why = bbs.unexamined;
  } else if (examined && bbs.messages && bbs.messages->uid != 0) {
    why = MessageOwnerDistrusted(bbs);
    if (why.empty()) {
      *choice = OwnerChoice(*bbs.messages, "the owner of the message directory " + bbs.messageDirectory +
                                               " (root owns " + bbs.here + ")");
      return RootBbsChoice::User;
    }
  } else if (examined) {
    const std::string changeable = bbs.ChangeableByOthers();
    if (changeable.empty()) return RootBbsChoice::Root;
    why = "no user owns its message directory, but others than root may write " + changeable;
  }
  *refusal = "started as root in " + bbs.here + ", which root owns, and " + why +
             ", so there is no user of the BBS to act as" + kHowToRun;
  return RootBbsChoice::Refused;
}

// The identity of the chosen user: its own group and groups where the user
// database knows it, else the directory's group alone. Never root's group.
std::optional<Identity> IdentityOf(const Choice& choice, std::string* refusal) {
  const UserAccount& user = choice.account;
  Identity identity{user.uid, user.known ? user.gid : choice.directoryGid, {}};
  if (user.known && !GroupsOf(user, &identity.groups)) {
    *refusal = "started as root, but the groups of user " + user.name + " cannot be had" + kHowToRun;
    return std::nullopt;
  }
  const bool rootGroup = identity.gid == 0 ||
                         std::find(identity.groups.begin(), identity.groups.end(), 0u) != identity.groups.end();
  if (rootGroup) {
    *refusal = "started as root, and the user to act as (uid " + std::to_string(user.uid) + ", " + choice.why +
               ") would keep root's group (gid 0)" + kHowToRun;
    return std::nullopt;
  }
  return identity;
}

// What the note ends with: nothing is left to do, unless the user cannot open
// STATUS.DAT as the run must (the run then ends at once, and says why). Whether it
// may write the file is asked without opening it for writing: a dry run opens
// nothing so, and a close after writing is a change to whoever watches the file.
std::string Outcome(FileSystem& fs) {
  const std::string path = HostPath(fs, "STATUS.DAT");
  int fd = -1;
  IoResult opened = fs.Open(path, OpenKind::ReadOnly, &fd);
  if (opened) {
    (void)fs.Close(fd);  // opened only to see whether it can be
    opened = WriteAccess(path, false);
  }
  if (!opened && opened.cause().AccessRefused()) return "; but this user may not open STATUS.DAT (see below)";
  return "; no action needed";
}

IdentityChange Become(FileSystem& fs, const Choice& choice) {
  std::string refusal;
  const std::optional<Identity> identity = IdentityOf(choice, &refusal);
  if (!identity) return Refused(refusal);
  const std::string failure = TakeIdentity(*identity);
  const std::string name = choice.account.known ? choice.account.name + " " : std::string();
  if (!failure.empty()) {
    return Refused("started as root, but could not take the identity of user " + name + "(uid " +
                   std::to_string(identity->uid) + ", " + choice.why + ": " + failure + ")" + kHowToRun);
  }
  return {false, "started as root: running as user " + name + "(uid " + std::to_string(identity->uid) + ", gid " +
                     std::to_string(identity->gid) + "), " + choice.why +
                     ", so that nothing the BBS names is opened with root's rights" + Outcome(fs)};
}

IdentityChange AsRequested(FileSystem& fs, const std::string& requested) {
  const UserAccount user = AccountNamed(requested);
  if (!user.known) return Refused("--user=" + requested + ": the system knows no such user" + kHowToRun);
  if (user.uid == 0) {
    return {false, "started as root: running as root, as --user=" + requested +
                       " asks, so whatever the BBS names is opened with root's rights"};
  }
  return Become(fs, Choice{user, user.gid, "as --user=" + requested + " asks"});
}

}  // namespace

IdentityChange TakeRunIdentity(FileSystem& fs, const std::string& requestedUser, const std::string& logPath) {
  if (!StartedAsRoot()) {
    const UserAccount user = AccountNamed(requestedUser);
    if (requestedUser.empty() || (user.known && user.uid == EffectiveUser())) return {};
    return Refused("--user=" + requestedUser + " names another user, and only a run started as root can become "
                   "one; nothing was opened. Run Vendol as that user");
  }
  if (!requestedUser.empty()) return AsRequested(fs, requestedUser);
  Ownership here;
  std::string failure;
  if (!CurrentDirectoryOwner(&here, &failure)) {
    return Refused("started as root, but could not examine the current directory (" + failure + ")" + kHowToRun);
  }
  if (here.uid != 0) return Become(fs, OwnerChoice(here, "the owner of " + Here(fs)));
  Choice choice;
  std::string refusal;
  switch (ChooseForRootBbs(fs, here, logPath, &choice, &refusal)) {
    case RootBbsChoice::User: return Become(fs, choice);
    case RootBbsChoice::Root: return {};
    case RootBbsChoice::Refused: break;
  }
  return Refused(refusal);
}

}  // namespace vendol
