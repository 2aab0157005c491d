#pragma once
// The host's users and the run's own identity. A run started as root must work
// with the rights of a user of the BBS before it opens anything the BBS names:
// whoever may write the BBS's files (a node's account in its group, a door
// program) could otherwise place a link or a path that makes root rewrite any file
// on the host. What to become is decided above (run/run_identity.h); here are the
// questions to the host and the change itself, checked once made.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vendol {

struct UserAccount {
  bool known = false;  // the system's user database has the user
  std::string name;
  uint32_t uid = 0;
  uint32_t gid = 0;  // the user's own group
};

bool StartedAsRoot();
uint32_t EffectiveUser();
UserAccount AccountOf(uint32_t uid);
UserAccount AccountNamed(const std::string& name);

// Whose a file is, and who may write it.
struct Ownership {
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t mode = 0;  // permission bits
  // Nobody but root may change it: root's, and not writable by group or others.
  bool RootsAlone() const { return uid == 0 && (mode & 022) == 0; }
};

// The current directory's. False, with `failure` saying why, when it cannot be
// examined.
bool CurrentDirectoryOwner(Ownership* owner, std::string* failure);

// Up to `most` bytes from the start of `name` in the current directory, read only
// from a regular file reached without a symbolic link, and never waiting on a FIFO
// or a device: what root may read of the BBS before it knows whom to act as.
struct FileStart {
  bool read = false;
  bool missing = false;  // there is no such file
  std::string failure;   // why it was not read
  std::string bytes;
  Ownership owner;  // the file's, as it was read
};
FileStart ReadOwnFileStart(const char* name, size_t most);

// The identity to take: the user, its group, and its supplementary groups (those
// the user database gives a known user; none for another).
struct Identity {
  uint32_t uid = 0;
  uint32_t gid = 0;
  std::vector<uint32_t> groups;
};
// The supplementary groups of a known user, its own group among them. False when
// the database cannot say.
bool GroupsOf(const UserAccount& user, std::vector<uint32_t>* groups);

// Forbids any later gain of privileges (PR_SET_NO_NEW_PRIVS), then takes the
// identity, real, effective and saved ids alike, and checks afterwards that user,
// group and supplementary groups are exactly those. Empty on success, else what
// failed; the process must then open nothing.
std::string TakeIdentity(const Identity& identity);

}  // namespace vendol
