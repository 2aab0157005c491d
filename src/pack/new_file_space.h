#pragma once
// Disk space for the new message file, set aside ahead of its writing: a file
// system that allocates blocks as it writes them (ext4's delayed allocation)
// reserves and maps every block on the write's own path, and the packed file's
// blocks come out in one run. The new file never grows past the old message file,
// whose size bounds what is set aside; the first step is what the index tells the
// packed file will hold (packed_size.h), or else what the surviving share of the
// messages is likely to take, later steps a little more each. What was set aside
// beyond the file's end is cut off when the writing ends: where the index told the
// size, nothing is (a cut frees blocks, which a disk mounted to discard them does on
// the spot).
//
// The space lies past the file's end and its size follows the writes alone, so a
// crash leaves the same file as without it. A file system that does not set space
// aside is written as before.
#include <cstdint>

#include "pack/packed_size.h"
#include "platform/files/record_file.h"

namespace vendol {

class NewFileSpace final {
 public:
  // file: the new message file, empty; old: the old message file, whose size is
  // asked at the first reservation; share: the surviving messages' share of the old
  // file's, from 0 to 1, for the first step where size cannot tell it.
  NewFileSpace(RecordFile& file, RecordFile& old, double share, PackedSize size);

  // Space for the file up to byte end. The failure of the call that failed when the
  // old file's size cannot be had or setting space aside failed for another reason
  // than the file system's refusal.
  IoResult Reserve(int64_t end);
  // The old file's size, asked once, before the first reservation needs it: its
  // failure is the old file's (a caller tells it apart from the new file's).
  IoResult MeasureOld();
  // Cuts the space set aside past the end of what was written (the file's
  // position); the cut's failure, if any.
  IoResult Trim();

 private:
  RecordFile& file_;
  RecordFile& old_;
  double share_;
  PackedSize size_;
  int64_t limit_ = -1;  // the old file's size, once asked
  int64_t firstStep_ = 0;
  int64_t setAside_ = 0;  // bytes from the start that have space
  bool refused_ = false;
};

}  // namespace vendol
