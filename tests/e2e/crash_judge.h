#pragma once
// What a run after a power cut must leave, judged by outcome alone: every base its
// old form or its packed form byte for byte (never one file of each), no temporary
// file, and the log its old self (or, with a log reduction, its later records)
// followed by whole lines only.
#include <string>

#include "fixture/memory_file_system.h"
#include "in_memory_run.h"

namespace vendol {

enum class Verdict {
  Sound,     // every base packed, nothing left over, the log whole
  Stuck,     // nothing lost, but the run could not finish: a base unpacked or a file left
  TornLog,   // the log holds a line cut short (continued by a later line)
  Lost,      // a base is neither its old nor its packed form
};

struct Judgement {
  Verdict verdict = Verdict::Sound;
  std::string detail;
};

const char* VerdictName(Verdict verdict);

// `reducesLog`: the run cuts the log's oldest records.
Judgement JudgeNextRun(const CrashBbs& bbs, const fixture::MemoryFileSystem& fs, const RunOutput& run,
                       bool reducesLog);

}  // namespace vendol
