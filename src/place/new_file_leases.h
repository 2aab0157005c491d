#pragma once
// Leases on a replace's two new files for the time of the swap (swap_base_files.h).
// An open that reaches a new file under a base name waits on its lease; the end of
// a lease, with its descriptor, lets such an opener go on with whichever file the
// base name then leads to.
#include <string>

#include "place/replace_result.h"
#include "place/swap_base_files.h"
#include "platform/files/file_lease.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

enum class Leasing { Leased, OpenElsewhere, Failed };

class NewFileLeases final {
 public:
  explicit NewFileLeases(FileSystem& fs) : fs_(fs) {}
  ~NewFileLeases();
  NewFileLeases(const NewFileLeases&) = delete;
  NewFileLeases& operator=(const NewFileLeases&) = delete;

  // Opens and leases both new files. Where leases cannot be had at all, the old
  // files are not leased either, and the base goes without (base_lock.h).
  Leasing Take(IoStatus& io, const SwapNames& names);
  // The new files' descriptors, open for reading and writing.
  int IndexFd() const { return fds_[0]; }
  int TextFd() const { return fds_[1]; }
  // Ends one file's lease before the others: an opener waiting on it goes on.
  void LetIndexGo() { (void)leases_[0].Release(); }
  void LetTextGo() { (void)leases_[1].Release(); }
  // The file whose new file could not be opened (Take gave Failed).
  FailedFile Failed() const { return failed_ == 0 ? FailedFile::Index : FailedFile::Text; }

 private:
  Leasing LeaseFile(IoStatus& io, const std::string& path, int i);

  FileSystem& fs_;
  int fds_[2] = {-1, -1};
  Lease leases_[2];
  int failed_ = -1;
};

}  // namespace vendol
