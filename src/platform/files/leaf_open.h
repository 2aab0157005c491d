#pragma once
// A path's last component, reached inside its held directory (directory_table.h)
// without following a symbolic link there unless the owner rule allows it, and the
// rule checked on what was opened: the link's own descriptor for its owner, the
// file's for the file's.
#include <string>
#include <sys/types.h>

#include "platform/files/directory_table.h"

namespace vendol {

struct Leaf {
  DirectoryHandle dir;
  std::string name;  // "." where the path names the directory itself
};

// The held directory of `path` and its last name.
IoResult FindLeaf(DirectoryTable& table, const std::string& path, const char* operation, Leaf* leaf, int* links);

// What following the leaf went through.
struct Followed {
  bool viaLink = false;
  uid_t linkUid = 0;  // the owner of the first link, where there is one
  Leaf reached;       // the last name that led to the file itself
  mode_t mode = 0;    // the type and permission bits of the file opened
};

// Opens the leaf with `flags` (O_PATH for a look only), never blocking and never
// through a link that `enforce` refuses by the owner rule (a look describes what a
// link leads to whatever its owner, for the caller to judge). A failure's path is
// empty: the caller tells it as its own.
IoResult OpenLeaf(DirectoryTable& table, const Leaf& leaf, int flags, bool enforce, int* links, int* fd,
                  Followed* followed);

}  // namespace vendol
