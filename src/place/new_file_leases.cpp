#include "place/new_file_leases.h"

namespace vendol {

NewFileLeases::~NewFileLeases() {
  for (int i = 0; i < 2; ++i) {
    (void)leases_[i].Release();  // before its descriptor, whose number may be given again
    if (fds_[i] >= 0) (void)fs_.Close(fds_[i]);  // written through only by a carry, which synced it
  }
}

Leasing NewFileLeases::Take(IoStatus& io, const SwapNames& names) {
  const Leasing index = LeaseFile(io, names.newIndex, 0);
  return index == Leasing::Leased ? LeaseFile(io, names.newText, 1) : index;
}

Leasing NewFileLeases::LeaseFile(IoStatus& io, const std::string& path, int i) {
  if (!io.Passed(fs_.Open(path, OpenKind::ReadWrite, &fds_[i]), "open", path)) {
    failed_ = i;
    return Leasing::Failed;
  }
  const IoResult leased = fs_.TakeLease(fds_[i], &leases_[i]);
  if (leased.refusal() == Refusal::OpenElsewhere) return Leasing::OpenElsewhere;
  return Leasing::Leased;  // held, or not to be had here: the swap goes on without it
}

}  // namespace vendol
