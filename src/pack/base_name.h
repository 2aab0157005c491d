#pragma once
// A base's file name from BOARDS.DAT names the base's two files in the message
// directory; it is never a path. Whoever may write BOARDS.DAT (a node's account in
// the BBS's group, a door program) could otherwise lead the pack to files outside
// that directory, files of users the writer could not touch itself.
#include <string>

namespace vendol {

// Why fileName is no name of a file in the message directory ("holds \"..\"");
// empty when it is one. Refused: "..", "\" or "/", a drive ("C:"), NUL, and the
// control bytes (below 32, and 127).
std::string BaseNameRefusal(const std::string& fileName);

}  // namespace vendol
