/*
 * Tests a base's file name for one kind of forbidden content after another; the first that matches
 * gives the reason.
 */
#include "pack/base_name.h"

#include <algorithm>
#include <cctype>

namespace vendol {

std::string BaseNameRefusal(const std::string& fileName) {
  const auto control = [](char c) {
    // Where plain char is signed, bytes from 0x80 up would otherwise compare as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  };
  // Tested before the control bytes, which include NUL, to give the more exact reason.
  if (fileName.find('\0') != std::string::npos) return "holds a NUL byte";
  if (std::any_of(fileName.begin(), fileName.end(), control)) return "holds a control byte";
  if (fileName.find("..") != std::string::npos) return "holds \"..\"";
  if (fileName.find_first_of("\\/") != std::string::npos) return "holds a directory separator";
  if (fileName.size() >= 2 && fileName[1] == ':' && std::isalpha(static_cast<unsigned char>(fileName[0]))) {
    return "names a drive";
  }
  return "";
}

}  // namespace vendol
