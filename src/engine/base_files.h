#pragma once
// The four files of the base being packed: its index (.MIX, 25-byte records), its
// message file (.BRD, a byte stream) and the two temporary files the pack writes.
#include <string>

#include "platform/file_system.h"
#include "platform/record_file.h"

namespace vendol {

constexpr size_t kIndexRecordSize = 25;
constexpr size_t kHeaderSize = 344;

struct BaseFiles {
  explicit BaseFiles(FileSystem& fs)
      : index(fs, kIndexRecordSize), text(fs, 1), tempIndex(fs, kIndexRecordSize), tempText(fs, 1) {}

  // messagePath + fileName + ".MIX" / ".BRD"; the temporary files beside them.
  void SetPaths(const std::string& messagePath, const std::string& fileName) {
    indexPath = messagePath + fileName + ".MIX";
    textPath = messagePath + fileName + ".BRD";
    tempIndexPath = messagePath + "TEMP$$$$.IDX";
    tempTextPath = messagePath + "TEMP$$$$.MSG";
  }

  std::string indexPath, textPath, tempIndexPath, tempTextPath;
  RecordFile index, text, tempIndex, tempText;
};

}  // namespace vendol
