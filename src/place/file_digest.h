#pragma once
// A digest of a file's first bytes, by which the replace record tells its files
// apart where the file system keeps no birth time: there an inode number may be
// given again, and a FUSE file system (exFAT, FAT) numbers its files afresh at each
// mount. The old files' digests cover them as the pack read them and the new files'
// as the pack wrote them, so a file that a node added to since is still known by
// the digest of its first `size` bytes. It guards against a crash, not against
// someone who may write the base files (who could change the base anyway).
//
// An index's digest leaves out the two fields of each record that a node changes
// in place, the reference count (a reply) and the status (a deletion): between
// the two steps of a replace, and after a kill before the next run, the BBS goes
// on with the base, and what a node does to it must not make its files strangers
// to the record.
#include <cstdint>
#include <string>

#include "platform/files/file_system.h"

namespace vendol {

enum class DigestOf : uint8_t {
  Bytes,         // every byte
  IndexRecords,  // every byte but each 25-byte record's reference count and status
};

// The digest of the first `size` bytes of the open file fd; a file shorter than
// that fails as a read past its end.
IoResult DigestOpenFile(FileSystem& fs, int fd, int64_t size, DigestOf what, uint64_t* digest);
// The same for the file at `path`, opened for reading only. *found is false when
// the file is shorter than `size` (it is then not the file digested).
IoResult DigestFile(FileSystem& fs, const std::string& path, int64_t size, DigestOf what, uint64_t* digest,
                    bool* found);

}  // namespace vendol
