#pragma once
// What a dry run found of one base, and the line it says it in:
//
//   Base #3 "Trade" in /srv/bbs/MSGS: 120 messages, 5 deleted, 10 over the limit,
//   2 protected, 1 bad, 104 kept; TRADE.MIX 3000 -> 2600, TRADE.BRD 81234 -> 70020
//   bytes; packed, freeing 11 KB
//
// (one line; "bad" only where the run checks for bad messages), or, for a base the
// real run would not get to read, the directory and what stops it.
#include <string>
#include <vector>

#include "core/run_results.h"
#include "pack/base_survey.h"

namespace vendol {

enum class DryVerdict {
  Packed,         // rewritten without the messages it drops
  AlreadyPacked,  // nothing to drop
  LeftAlone,      // frees less than the minimum gain
  InUse,          // held by another program: tried again after the other bases
  Fails,          // error (with cause) before or while packing
};

struct DryLook {
  int number = 0;
  std::string name;
  std::string directory;  // where the base's .MIX lies, links resolved
  std::string indexName, textName;
  bool surveyed = false;  // survey holds what the files said
  BaseSurvey survey;
  std::vector<std::string> notWritable;  // "TRADE.MIX (Permission denied)"
  std::string holder;                    // InUse: who holds it
  DryVerdict verdict = DryVerdict::Packed;
  BaseError error = BaseError::None;    // the error the real run would record, with its exit code
  BaseError finding = BaseError::None;  // the check's finding: an error, with no exit code
  IoCause cause;
  int minGainKB = -1;
  bool checked = false;     // the check for bad messages would run
  bool afterRetry = false;  // /A: packed after a failing pack and the check
};

// The line, without its end.
std::string DryRunLine(const DryLook& look, const std::string& causeText);

}  // namespace vendol
