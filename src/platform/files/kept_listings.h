#pragma once
// A file system that keeps each directory's listing for the run, so that a whole
// BBS of bases in one message directory does not read that directory once per base
// (each base's free-space check searches it for the base's files, and a name that
// is not on disk as spelled is matched case-blind against it).
//
// A kept listing is given out only while the directory is unchanged since it was
// read: same device and inode, same modification and change time, same size. A
// change by anyone else makes the next listing read the directory again. The
// program's own changes of names (creating, removing, renaming and swapping files
// in a listed directory) are applied to the kept listing, and its time stamps are
// taken again after them, so a run does not read a directory again for its own
// temporary files. A change by another program in the moment between the check
// before such a change and the stamp after it is taken for none; the next listing
// then misses it, as any listing misses what happens just after it is read.
//
// On file systems with coarse time stamps (and kernels that do not give a changed
// directory a fresh stamp once its stamp was read), a change in the same clock tick
// as the last stamp taken goes unseen until the directory changes again.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/forwarding_file_system.h"

namespace vendol {

class KeptListings final : public ForwardingFileSystem {
 public:
  explicit KeptListings(FileSystem& inner) : ForwardingFileSystem(inner) {}

  IoResult ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override;
  IoResult Open(const std::string& path, OpenKind kind, int* fd) override;
  IoResult Remove(const std::string& path) override;
  IoResult Rename(const std::string& from, const std::string& to) override;
  IoResult Exchange(const std::string& a, const std::string& b) override;

 private:
  struct Listing {
    FileInfo stamp;  // the directory as it was when the entries were last true
    std::vector<DirEntry> entries;
  };
  using Key = std::pair<uint64_t, uint64_t>;  // device, inode
  // How a change of names applies to a listing: false when it cannot be told, and
  // the listing is dropped.
  using Apply = bool (*)(std::vector<DirEntry>&, const std::string&, const std::string&);

  // The kept listing of dir while it is still true, else nothing (and none kept).
  Listing* Current(const std::string& dir, Key* key);
  // Runs a change of names in one directory and keeps its listing in step.
  template <typename Change>
  IoResult Changing(const std::string& path, const std::string& other, Apply apply, Change change);

  std::map<Key, Listing> listings_;
};

}  // namespace vendol
