#include "run/base_line.h"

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

// What failed, by what the failing step acted on.
std::string WhatFailed(FailedOn on) {
  switch (on) {
    case FailedOn::NewFile: return "writing the packed base failed";
    case FailedOn::WritingRecord: return "writing the replace record failed";
    case FailedOn::RemovingRecord: return "removing the replace record failed";
    case FailedOn::Directory: return "syncing the directory failed";
    case FailedOn::PuttingInPlace: return "putting the packed base in place failed";
    case FailedOn::LookingAtBase: return "looking at the base's file failed";
    case FailedOn::OpeningBase:
    case FailedOn::BaseBytes:
    case FailedOn::Nothing: break;
  }
  return "opening the base's file failed";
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
std::string HostFailure(FileSystem& fs, BaseError error, const IoCause& cause, FailedOn on, BaseLeft left) {
  std::string text = WhatFailed(on);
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

// What the sysop is to do about a base whose error is the base's own, as its
// failure's mend says.
std::string WhatToDo(const BaseResult& base, Mend mend) {
  if (base.replaced) return kNoActionNeeded;
  switch (mend) {
    case Mend::AfterAccess:
      return std::string(kWillNotMend) +
             "run Vendol as the user that owns the base's files, or let its user read and write them and their "
             "directory";
    case Mend::LaterRun: return std::string(kNoActionNeeded) + ": a later run packs it once it is free";
    case Mend::AfterFewerMessages:
      return std::string(kWillNotMend) +
             "the base has more messages than its index can number (65,535): have the BBS remove old messages from "
             "it until it has fewer; the base is left as it was";
    case Mend::AfterMemory:
      return "the base is left as it was; " + HostMend(HostTrouble::NoMemory, BaseLeft::AsItWas);
    case Mend::AfterRoom:
      return "the base is left as it was; make room on that file system (a pack needs twice the base's size free); "
             "then the next run packs it";
    case Mend::NotItself:
    case Mend::NextRun: break;
  }
  return std::string(kWillNotMend) + kSeeTroubleshooting;
}

}  // namespace

std::string FailedBaseLine(FileSystem& fs, const RunOptions& options, int number, const BaseResult& base) {
  const bool secondTry = base.secondError != BaseError::None;
  const BaseError error = secondTry ? base.secondError : base.firstError;
  const IoCause& cause = secondTry ? base.secondCause : base.firstCause;
  const FailureAbout& about = secondTry ? base.secondAbout : base.firstAbout;
  std::string line = "base #" + std::to_string(number) + " \"" + base.name + "\": ";
  if (secondTry) line += ErrorWithCause(fs, base.firstError, base.firstCause) + "; then ";
  // The base's files are whole, or the next run settles what a replace left.
  const bool hostTrouble = !base.replaced && (about.mend == Mend::NextRun || base.left != BaseLeft::AsItWas);
  if (hostTrouble) {
    return line + HostFailure(fs, error, cause, about.on, base.left) + "; " + HostMend(cause.Trouble(), base.left);
  }
  line += ErrorWithCause(fs, error, cause);
  if (!secondTry && base.replaced) {
    line += "; " + MarkedText(base.markedBadCount) + (options.repairOnError ? "packed on the second try" : "then packed");
  }
  return line + "; " + WhatToDo(base, about.mend);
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
