#pragma once
// DOS names (from STATUS.DAT, BOARDS.DAT and the command line) on the host.
//
// "\" and "/" both separate components. A drive prefix "X:" names the host
// directory in the environment variable VENDOL_DRIVE_X; without it the drive is
// dropped and the path starts at the root. A component that does not exist under
// its exact name is matched without regard to ASCII case (the exact name wins, then
// the first match in byte order); a name that matches nothing is kept as given, and
// so is one whose directory cannot be read. Every question to the host goes through
// the file system passed in.
#include <string>

#include "platform/files/file_system.h"

namespace vendol {

// The host path for a DOS or host path.
std::string HostPath(FileSystem& fs, const std::string& dosPath);
// The absolute host path with "." and ".." resolved and existing components in
// their on-disk case. Relative paths are taken from the current directory, or from
// the root when the current directory cannot be had.
std::string FullPath(FileSystem& fs, const std::string& dosPath);
// FullPath for a file that is to be written: the failure to get the current
// directory, with `full` untouched, when a relative path cannot be made absolute,
// since taking it from the root would name another file.
IoResult AbsolutePath(FileSystem& fs, const std::string& dosPath, std::string* full);
// "VENDOL_DRIVE_X" when the DOS path starts with drive X: and that variable is not
// set (the drive letter is then dropped); empty otherwise.
std::string UnsetDriveVariable(FileSystem& fs, const std::string& dosPath);
// The drive a DOS path starts with as the host maps it: the variable that names
// its directory ("VENDOL_DRIVE_X") and that directory (empty when the variable is
// not set). Both empty when the path names no drive.
struct DriveMapping {
  std::string variable;
  std::string directory;
};
DriveMapping DriveMappingOf(FileSystem& fs, const std::string& dosPath);
// The path with its last component spelled as its directory's listing spells it:
// where the listing does not hold the name as given but holds one that differs only
// in case (the first in byte order). A case-blind file system (exFAT, FAT, a Samba
// share) finds "B003.MIX" when the entry is "b003.mix", and a rename onto the name
// as given would respell the entry. The path as given when the listing holds it,
// holds no such name, or cannot be read.
std::string ListedSpelling(FileSystem& fs, const std::string& path);
// Directory part of a host path ("." when it has none).
std::string DirectoryOf(const std::string& hostPath);
// Last component of a host path.
std::string NameOf(const std::string& hostPath);
// `name` inside the host directory `directory`, with one "/" between them; `name`
// alone when `directory` is empty.
std::string PathIn(const std::string& directory, const std::string& name);

// The environment variable that names the host directory of a DOS drive, which
// the operator sets: "VENDOL_DRIVE_X" for drive letter x or X.
std::string DriveVariable(char drive);

// What a DOS or host path leads to, links followed.
enum class FileKind { Missing, Regular, Other };  // Other: a directory, a FIFO, a device...
FileKind KindOf(FileSystem& fs, const std::string& path);
// True when a regular file (not a directory) exists at the DOS or host path.
inline bool IsRegularFile(FileSystem& fs, const std::string& path) { return KindOf(fs, path) == FileKind::Regular; }

}  // namespace vendol
