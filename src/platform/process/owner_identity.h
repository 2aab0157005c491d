#pragma once
// A run started as root works with the rights of the BBS it packs: before anything
// the BBS names is opened, it takes the identity (user, group, supplementary groups)
// of the owner of the current directory, the BBS's main directory where STATUS.DAT
// lies, as a log rotation run for another user does. Whoever may write the BBS's
// files (the BBS's user, a door program under it) could otherwise place a link or a
// path that makes root rewrite any file on the host.
#include <string>

namespace vendol {

struct IdentityChange {
  bool failed = false;  // the identity could not be taken: nothing may be opened
  std::string note;     // for the operator; empty when nothing changed
};

// Nothing changes for a run that is not root, or in a directory that root owns.
IdentityChange TakeOwnerIdentity();

}  // namespace vendol
