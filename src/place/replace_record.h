#pragma once
// The record of a replace. Putting a base's two new files in place takes two
// steps; a crash between them would leave an index and a message file that do not
// belong together. So before the first step a small record is written and synced
// beside the temporary files. It names the two files the replace swaps with the
// temporary files and tells each of the four files apart by its identity (device,
// inode and, where the file system keeps one, birth time) and size, and where the
// file system keeps no birth time by a digest of its bytes (file_digest.h), so
// that a run that finds the record, after a remount too, can tell, file by file,
// whether the old or the new one lies under each name, and bring the base back to
// one whole form before it starts any base: the old one while nothing or only what
// the node-protection put back is new, the new one only where the first step was
// made and the files it needs are still exactly as recorded.
//
//   VENDOL REPLACE 5
//   <the .MIX file>                 (absolute, links resolved)
//   <the .BRD file>                 (likewise)
//   <size> <device> <inode> <birth> [<digest>] of the new index (TEMP$$$$.IDX as written)
//   <size> <device> <inode> <birth> [<digest>] of the new message file (TEMP$$$$.MSG)
//   <size> <device> <inode> <birth> [<digest>] of the old .MIX as the pack read it
//   <size> <device> <inode> <birth> [<digest>] of the old .BRD as the pack read it
//   END
// The birth time is in nanoseconds since the epoch, 0 where the file system keeps
// none, and only then is the digest given; the two indexes' digests leave out what
// nodes change in place (file_digest.h). A record of an earlier version is read as
// that version wrote it: "VENDOL REPLACE 4" with digests of every byte, "VENDOL
// REPLACE 3" (three or four numbers a line) without digests.
#include <cstdint>
#include <string>

#include "core/run_results.h"
#include "pack/base_files.h"
#include "place/file_digest.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

struct FileIdentity {
  int64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t bornNs = 0;  // 0 where the file system keeps no birth time
  // Only where it keeps none: the digest of the file's `size` first bytes, and
  // which of them it covers (of an index, not what nodes change in place).
  bool digested = false;
  uint64_t digest = 0;
  DigestOf digestOf = DigestOf::Bytes;

  static FileIdentity Of(const FileInfo& info) {
    return {info.size, info.device, info.inode, static_cast<uint64_t>(info.bornNs), false, 0, DigestOf::Bytes};
  }
  // Device and inode, and the birth time where both sides know one: an inode number
  // freed and given to a new file does not make that file the recorded one.
  bool SameFile(const FileInfo& info) const {
    const auto born = static_cast<uint64_t>(info.bornNs);
    return info.exists && info.device == device && info.inode == inode &&
           (bornNs == 0 || born == 0 || born == bornNs);
  }
  // The same file, as written or added to since (a node's post after the swap): a
  // file that is shorter than the one recorded is another that took its number.
  bool SameFileGrownOrNot(const FileInfo& info) const { return SameFile(info) && info.size >= size; }
};

struct ReplaceRecord {
  std::string indexPath;  // the base's .MIX file as the rename reaches it
  std::string textPath;   // the base's .BRD file, likewise
  FileIdentity newIndex, newText, oldIndex, oldText;
};

// Writes and syncs the record (and its directory). False, with the failing step's
// cause kept in io, when any step fails; so for every step below. *failedOn, where
// given, becomes Directory once the record is written and its directory is synced.
bool WriteReplaceRecord(FileSystem& fs, IoStatus& io, const std::string& directory, const ReplaceRecord& record,
                        FailedOn* failedOn = nullptr);
// Removes the record and syncs the directory; likewise.
bool RemoveReplaceRecord(FileSystem& fs, IoStatus& io, const std::string& directory);
// The steps that end a replace once both base names lead to the new files.
// SyncSwap syncs each directory of the base's names and of the temporary names
// once (paths compared as given: pass them resolved, as the record names the base's
// files), so that the swaps survive a crash; RemoveOldFiles then removes what the
// temporary names hold (the old files, after a swap) and the record, and
// DropOldFiles also syncs the directory (it also ends a pack that is dropped: the
// temporary names then hold the new files). False, with the cause kept, when a step
// fails; the record then stays for the next run.
//
// Which sync makes what durable, for one replace in the message directory D:
//   1. fsync of each temporary file: the new files' contents.
//   2. fsync of the record, then of D: the record, and with it the temporary
//      names, before any swap; a crash from here on finds the record.
//   3. the swaps, then SyncSwap (D, once; and the base's own directories where
//      they lie elsewhere): both base names lead to the new files for good. Only
//      now may the record go: without it a crash could show one name swapped and
//      the other not.
//   4. RemoveOldFiles: the old files and the record go. Their removal need not be
//      synced at once: until it is, a crash leaves the record, with both base
//      names leading to the new files, and the next run ends the replace (both
//      new: the temporary names are cleared, whatever they hold). So a run syncs
//      D for it only once, at its end; the next base's step 2 syncs D on the way.
//      After a swap the old files go first, every lease of the swap still held,
//      and what a program that reached one of them only then appended is carried
//      into the new files (synced) before the record goes (swap_base_files.h).
// SyncSwap returns the failure of the first sync that failed.
IoResult SyncSwap(FileSystem& fs, const std::string& directory, const std::string& indexPath,
                  const std::string& textPath);
// *failedOn, where given, becomes RemovingRecord once the temporary names are cleared.
bool RemoveOldFiles(FileSystem& fs, IoStatus& io, const std::string& directory, FailedOn* failedOn = nullptr);
// The first half of RemoveOldFiles: what the temporary names hold, the record kept.
bool RemoveTempFiles(FileSystem& fs, IoStatus& io, const std::string& directory);
bool DropOldFiles(FileSystem& fs, IoStatus& io, const std::string& directory);
inline bool CompleteReplace(FileSystem& fs, IoStatus& io, const std::string& directory,
                            const std::string& indexPath, const std::string& textPath) {
  return io.Passed(SyncSwap(fs, directory, indexPath, textPath)) && DropOldFiles(fs, io, directory);
}

enum class RecordState { Absent, Complete, Incomplete, Unreadable, Untrusted };
// Reads the record of a directory. Incomplete: it was cut short while being
// written, so no rename had begun. Unreadable: it cannot be read, or it is not a
// record this program wrote. Untrusted: it is not a regular file of this run's
// user that nobody else may write (record_trust.h), and was not read; why is
// kept in io.
RecordState ReadReplaceRecord(FileSystem& fs, IoStatus& io, const std::string& directory, ReplaceRecord* record);

}  // namespace vendol
