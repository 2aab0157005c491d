#include "run/base_line.h"

#include <initializer_list>

#include "pack/base_files.h"
#include "support/operator_notes.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

// A nightly job keeps from its mail the lines that say kNoActionNeeded: a base
// packed after all, or one a node held, which a later run packs. Every other line
// needs the sysop; kWillNotMend marks those that the next run would fail the same
// way.
constexpr char kNoActionNeeded[] = "no action needed";
constexpr const char* kWillNotMend = kWillNotMendPrefix;
constexpr char kSeeTroubleshooting[] = "see Troubleshooting in the README (man vendol)";

std::string ErrorWithCause(FileSystem& fs, BaseError error, const IoCause& cause) {
  std::string text(BaseErrorText(error));
  if (!cause.empty()) text += " (" + CauseText(fs, cause) + ")";
  return text;
}

// What the check found, as the log counts it; empty when no check ran (-1).
std::string MarkedText(int32_t marked) {
  if (marked <= 0) return marked < 0 ? "" : "no bad message found, ";
  return CountText(marked, " bad message marked, ", " bad messages marked, ");
}

// What the failing step acted on: a file of the base, one the pack made (the new
// files, the replace record) or a directory it synced.
enum class Role { BaseFile, NewFile, Record, Directory };

Role RoleOf(const IoCause& cause) {
  const std::string name = cause.path.substr(cause.path.rfind('/') + 1);
  if (name == kReplaceRecordName) return Role::Record;
  if (name == kTempIndexName || name == kTempTextName) return Role::NewFile;
  // Of all else, only directories are synced: the base's files are only read.
  return cause.operation == "sync" ? Role::Directory : Role::BaseFile;
}

bool OneOf(const std::string& operation, std::initializer_list<const char*> steps) {
  for (const char* step : steps) {
    if (operation == step) return true;
  }
  return false;
}

// The steps of a replace that put a new file under a base file's name or give it
// the old one's attributes.
bool PutsInPlace(const std::string& operation) {
  return OneOf(operation, {"swap", "swap back", "rename", "chmod", "chown"});
}

// The steps that act on a base file's name, its attributes or its opening, never on
// its bytes.
bool NamesOnly(const std::string& operation) {
  return PutsInPlace(operation) || OneOf(operation, {"stat", "open", "resolve", "lease", "lock"});
}

// A damage error the base's own bytes did not earn: a step on the files the pack
// made, on a directory, or on a base file's name failed, and the base's bytes are
// as they were read.
bool DamageNotOfTheBase(BaseError error, const IoCause& cause) {
  if (error != BaseError::IndexDamaged && error != BaseError::MessageFileDamaged) return false;
  const Role role = RoleOf(cause);
  return role != Role::BaseFile || NamesOnly(cause.operation);
}

// The host's trouble, where a base error came of it: every one but a read of the
// base's own bytes, or a write into them (the check's marking), which may have left
// them otherwise than they were.
bool TroubleOfTheHost(BaseError error, const IoCause& cause) {
  if (cause.Trouble() == HostTrouble::None || cause.AccessRefused()) return false;
  if (error != BaseError::TempFilesFailed && error != BaseError::IndexDamaged &&
      error != BaseError::MessageFileDamaged) {
    return false;
  }
  return RoleOf(cause) != Role::BaseFile || NamesOnly(cause.operation);
}

std::string WhatFailed(const IoCause& cause) {
  switch (RoleOf(cause)) {
    case Role::NewFile: return "writing the packed base failed";
    case Role::Record:
      return cause.operation == "remove" ? "removing the replace record failed" : "writing the replace record failed";
    case Role::Directory: return "syncing the directory failed";
    case Role::BaseFile: break;
  }
  if (PutsInPlace(cause.operation)) return "putting the packed base in place failed";
  return cause.operation == "stat" ? "looking at the base's file failed" : "opening the base's file failed";
}

const char* LeftText(BaseLeft left) {
  switch (left) {
    case BaseLeft::AsItWas: return "the base is left as it was";
    case BaseLeft::Packed: return "the base is packed (its replace left the old files and its record behind)";
    case BaseLeft::RecordLeft: return "the base is left as it was, with its replace record";
    case BaseLeft::HalfReplaced:
      return "the base is a new .MIX over the old .BRD until the next run settles it from the replace record";
  }
  return "";
}

std::string NextRun(BaseLeft left) {
  if (left == BaseLeft::AsItWas) return "the next run packs it";
  return "the next run settles what the replace left before it starts any base";
}

// "<what failed>: <trouble> (<cause>); the screen and the log say "<error>", but <state>"
std::string HostFailure(FileSystem& fs, BaseError error, const IoCause& cause, BaseLeft left) {
  std::string text = WhatFailed(cause);
  if (const char* trouble = TroubleText(cause.Trouble()); *trouble != '\0') text += std::string(": ") + trouble;
  return text + " (" + CauseText(fs, cause) + "); the screen and the log say \"" + std::string(BaseErrorText(error)) +
         "\", but " + LeftText(left);
}

std::string HostMend(HostTrouble trouble, BaseLeft left) {
  const std::string action = TroubleAction(trouble);
  if (action.empty()) {
    return NextRun(left) + "; should it fail the same way, " + kSeeTroubleshooting;
  }
  return action + "; then " + NextRun(left);
}

// What the sysop is to do about a base whose error is the base's own.
std::string WhatToDo(const BaseResult& base, BaseError error, const IoCause& cause) {
  if (base.replaced) return kNoActionNeeded;
  if (cause.AccessRefused()) {
    return std::string(kWillNotMend) +
           "run Vendol as the user that owns the base's files, or let its user read and write them and their "
           "directory";
  }
  if (error == BaseError::BaseInUse) return std::string(kNoActionNeeded) + ": a later run packs it once it is free";
  if (cause.operation.empty() && cause.reason == kIndexTooLong) {
    return std::string(kWillNotMend) +
           "the base has more messages than its index can number (65,535): have the BBS remove old messages from "
           "it until it has fewer; the base is left as it was";
  }
  if (error == BaseError::NoMemory) {
    return "the base is left as it was; " + HostMend(HostTrouble::NoMemory, BaseLeft::AsItWas);
  }
  if (error == BaseError::NoDiskSpace) {
    return "the base is left as it was; make room on that file system (a pack needs twice the base's size free); "
           "then the next run packs it";
  }
  return std::string(kWillNotMend) + kSeeTroubleshooting;
}

}  // namespace

std::string FailedBaseLine(FileSystem& fs, const RunOptions& options, int number, const BaseResult& base) {
  const bool secondTry = base.secondError != BaseError::None;
  const BaseError error = secondTry ? base.secondError : base.firstError;
  const IoCause& cause = secondTry ? base.secondCause : base.firstCause;
  std::string line = "base #" + std::to_string(number) + " \"" + base.name + "\": ";
  if (secondTry) line += ErrorWithCause(fs, base.firstError, base.firstCause) + "; then ";
  const bool hostTrouble = !base.replaced && (DamageNotOfTheBase(error, cause) || base.left != BaseLeft::AsItWas ||
                                              TroubleOfTheHost(error, cause));
  if (hostTrouble) return line + HostFailure(fs, error, cause, base.left) + "; " + HostMend(cause.Trouble(), base.left);
  line += ErrorWithCause(fs, error, cause);
  if (!secondTry && base.replaced) {
    line += "; " + MarkedText(base.markedBadCount) + (options.repairOnError ? "packed on the second try" : "then packed");
  }
  return line + "; " + WhatToDo(base, error, cause);
}

std::string UnsyncedRemovalsLine(FileSystem& fs, const IoCause& cause) {
  std::string line = "syncing the message directory at the end of the run failed";
  if (const char* trouble = TroubleText(cause.Trouble()); *trouble != '\0') line += std::string(": ") + trouble;
  line += " (" + CauseText(fs, cause) + "); every base packed is in place, and the last replace's record, should a "
          "crash bring it back, is settled by the next run before it starts any base";
  const std::string action = TroubleAction(cause.Trouble());
  return action.empty() ? line + "; no action needed" : line + "; " + action;
}

}  // namespace vendol
