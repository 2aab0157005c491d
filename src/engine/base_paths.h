#pragma once
// Every host name the pack of one base uses, mapped once when the base is begun
// from its BOARDS.DAT record; nothing later maps a DOS name of the base again.
// The base's own names may need a case-blind search of their directory (a DOS BBS
// spells them as it likes); the temporary files and the replace record are this
// program's own names and are joined to the message directory as they are.
#include <string>

#include "platform/files/file_system.h"

namespace vendol {

struct BasePaths {
  // The message directory, absolute with every link resolved where it exists (as
  // mapped otherwise): the temporary files and the replace record lie here, and the
  // files a base name leads to are compared with it by this spelling.
  std::string directory;
  std::string index, text;  // the base's .MIX and .BRD, host paths (links not followed)
  std::string tempIndex, tempText, record;  // in directory
};

// messagePath is the message directory from STATUS.DAT (DOS or host spelling,
// ending in a separator or empty); fileName is the base's name without extension.
BasePaths MapBasePaths(FileSystem& fs, const std::string& messagePath, const std::string& fileName);

}  // namespace vendol
