/*
 * Answers repeated directory reads from memory, after a Stat shows that the directory still
 * matches the stamp stored with its entries. ListDirectory fills and serves the map; creating
 * opens, Remove, Rename and Exchange go through Changing, which checks the listing, runs the inner
 * call, then edits the entries and stamps them anew. Listings are keyed by device and inode, so
 * two spellings of one directory share a listing.
 */
#include "platform/files/kept_listings.h"

#include <algorithm>

#include "platform/files/dos_path.h"

namespace vendol {
namespace {

std::vector<DirEntry>::iterator Find(std::vector<DirEntry>& entries, const std::string& name) {
  return std::find_if(entries.begin(), entries.end(), [&](const DirEntry& entry) { return entry.name == name; });
}

// A file made under name (one that was there is replaced by it).
bool Created(std::vector<DirEntry>& entries, const std::string& name, const std::string& /*unused*/) {
  auto found = Find(entries, name);
  if (found == entries.end()) found = entries.insert(entries.end(), DirEntry{name, false, false});
  found->isRegular = true;
  found->isDirectory = false;
  return true;
}

bool Removed(std::vector<DirEntry>& entries, const std::string& name, const std::string& /*unused*/) {
  const auto found = Find(entries, name);
  // A name that is not listed needs no edit: the listing is already right without it.
  if (found != entries.end()) entries.erase(found);
  return true;
}

bool Renamed(std::vector<DirEntry>& entries, const std::string& from, const std::string& to) {
  const auto source = Find(entries, from);
  if (source == entries.end()) return false;
  // Copied first because erase destroys the entry; the target is looked up only afterwards, since
  // erasing shifts the vector. Renaming A.TMP onto a listed B.DAT leaves one B.DAT, with the kind
  // A.TMP had.
  DirEntry moved = *source;
  entries.erase(source);
  moved.name = to;
  const auto target = Find(entries, to);
  if (target != entries.end()) {
    *target = moved;
  } else {
    entries.push_back(moved);
  }
  return true;
}

bool Swapped(std::vector<DirEntry>& entries, const std::string& a, const std::string& b) {
  const auto first = Find(entries, a);
  const auto second = Find(entries, b);
  if (first == entries.end() || second == entries.end()) return false;
  // The names stay in place and the kinds trade: if a is a file and b a directory, a is listed as
  // the directory afterwards.
  std::swap(first->isRegular, second->isRegular);
  std::swap(first->isDirectory, second->isDirectory);
  return true;
}

bool IsDirectory(const IoResult& asked, const FileInfo& info) { return asked && info.exists && info.isDirectory; }

}  // namespace

KeptListings::Listing* KeptListings::Current(const std::string& dir, Key* key) {
  FileInfo now;
  if (!IsDirectory(inner().Stat(dir, &now), now)) return nullptr;
  *key = {now.device, now.inode};
  const auto kept = listings_.find(*key);
  if (kept == listings_.end()) return nullptr;
  if (SameFileUnchanged(kept->second.stamp, now)) return &kept->second;
  listings_.erase(kept);
  return nullptr;
}

IoResult KeptListings::ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) {
  FileInfo before;
  if (!IsDirectory(inner().Stat(dir, &before), before)) return inner().ListDirectory(dir, entries);
  const Key key{before.device, before.inode};
  const auto kept = listings_.find(key);
  if (kept != listings_.end() && SameFileUnchanged(kept->second.stamp, before)) {
    *entries = kept->second.entries;
    return {};
  }
  // Stamped before it is read: a change while it is read makes it stale at once.
  const IoResult listed = inner().ListDirectory(dir, entries);
  if (listed) {
    listings_[key] = Listing{before, *entries};
  } else {
    listings_.erase(key);
  }
  return listed;
}

template <typename Change>
IoResult KeptListings::Changing(const std::string& path, const std::string& other, Apply apply, Change change) {
  // With nothing kept there is nothing to update, so both Stat calls are saved.
  if (listings_.empty()) return change();
  const std::string dir = DirectoryOf(path);
  Key key;
  // Must come before the change: afterwards the stamp differs through the change itself and could
  // not show one made by others.
  Listing* listing = Current(dir, &key);
  if (listing != nullptr && !other.empty() && DirectoryOf(other) != dir) {
    listings_.erase(key);  // names moved between directories: read both again
    listing = nullptr;
  }
  const IoResult changed = change();
  // After a failed change the entries and their old stamp stay, and the next check decides by that
  // stamp whether they still hold.
  if (listing == nullptr || !changed) return changed;
  FileInfo after;
  // The path may lead to another directory by now, whose stamp must not go on this listing.
  const bool stamped = IsDirectory(inner().Stat(dir, &after), after) && after.device == key.first &&
                       after.inode == key.second;
  if (stamped && apply(listing->entries, NameOf(path), NameOf(other))) {
    listing->stamp = after;
  } else {
    listings_.erase(key);
  }
  return changed;
}

IoResult KeptListings::Open(const std::string& path, OpenKind kind, int* fd) {
  // These two kinds put a new file under the name; the others go straight through and touch no
  // listing.
  if (kind != OpenKind::CreateFresh && kind != OpenKind::CreatePrivate) return inner().Open(path, kind, fd);
  return Changing(path, "", Created, [&] { return inner().Open(path, kind, fd); });
}

IoResult KeptListings::Remove(const std::string& path) {
  return Changing(path, "", Removed, [&] { return inner().Remove(path); });
}

IoResult KeptListings::Rename(const std::string& from, const std::string& to) {
  return Changing(from, to, Renamed, [&] { return inner().Rename(from, to); });
}

IoResult KeptListings::Exchange(const std::string& a, const std::string& b) {
  return Changing(a, b, Swapped, [&] { return inner().Exchange(a, b); });
}

}  // namespace vendol
