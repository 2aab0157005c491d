#include "crash_judge.h"

#include <vector>

#include "log/date_time.h"

namespace vendol {
namespace {

// Temporary names the program uses beside the bases and the log.
bool IsTemporary(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.rfind("TEMP$$$$.", 0) == 0 || name == "LOGSIZE.$$$";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

// A line that holds the start of a run record anywhere but at its start continues
// a line that a power cut left cut short.
bool IsWholeLine(const std::string& line) {
  const std::string separator = RunSeparator();
  const size_t at = line.find(separator.substr(0, 20));
  if (at != std::string::npos && line != separator) return false;
  const size_t start = line.find("Initializing ");
  return start == std::string::npos || start == 0;
}

// Where the log's own part ends: the whole old log, or (with a reduction) any of
// its later records, or none of it.
std::string LogProblem(const std::string& oldLog, const std::string& log, bool reducesLog) {
  size_t kept = std::string::npos;
  if (log.compare(0, oldLog.size(), oldLog) == 0) kept = oldLog.size();
  for (size_t at = 0; reducesLog && kept == std::string::npos && at < oldLog.size();) {
    const std::string rest = oldLog.substr(at);
    if (log.compare(0, rest.size(), rest) == 0) kept = rest.size();
    at = oldLog.find("\r\n" + RunSeparator(), at + 1);
    at = at == std::string::npos ? oldLog.size() : at + 2;
  }
  if (kept == std::string::npos && reducesLog && log.rfind(RunSeparator(), 0) == 0) kept = 0;
  if (kept == std::string::npos) return "the log lost part of what it held";
  const std::string added = log.substr(kept);
  if (!added.empty() && added.size() >= 2 && added.compare(added.size() - 2, 2, "\r\n") != 0) {
    return "the log ends in a cut line";
  }
  for (const std::string& line : Lines(added)) {
    if (!IsWholeLine(line)) {
      return "the log holds a cut line continued by another (" + std::to_string(line.size()) + " characters: \"" +
             line.substr(0, 30) + "...\")";
    }
  }
  return "";
}

const char* FormName(const std::string& bytes, const std::string& old, const std::string& packed) {
  return bytes == packed ? "packed" : bytes == old ? "old" : "neither old nor packed";
}

// A base left with one file old and one packed loses nothing while a leftover
// temporary file holds the packed form of the other: a later run or the operator
// can still finish it.
bool Recoverable(const fixture::BaseBytes& now, const fixture::BaseBytes& before, const fixture::BaseBytes& packed,
                 const fixture::FsImage& files) {
  const bool indexFine = now.index == packed.index || now.index == before.index;
  const bool textFine = now.text == packed.text || now.text == before.text;
  if (!indexFine || !textFine) return false;
  const std::string& missing = now.index == packed.index ? packed.text : packed.index;
  for (const auto& [path, bytes] : files.files) {
    if (IsTemporary(path) && bytes == missing) return true;
  }
  return false;
}

}  // namespace

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Sound: return "sound";
    case Verdict::Stuck: return "stuck";
    case Verdict::TornLog: return "torn log";
    case Verdict::Lost: return "LOST OR MIXED";
  }
  return "?";
}

Judgement JudgeNextRun(const CrashBbs& bbs, const fixture::MemoryFileSystem& fs, const RunOutput& run,
                       bool reducesLog) {
  Judgement j;
  std::string stuck;
  const fixture::FsImage files = fs.Visible();
  for (size_t b = 0; b < bbs.bbs.bases.size(); ++b) {
    const fixture::BaseBytes now = BaseIn(fs, bbs.bbs.bases[b]);
    const std::string& name = bbs.bbs.bases[b].fileName;
    if (now == bbs.packed[b]) continue;
    if (now == bbs.before[b]) {
      stuck += " " + name + " unpacked;";
      continue;
    }
    const std::string forms = std::string(" .MIX ") + FormName(now.index, bbs.before[b].index, bbs.packed[b].index) +
                              ", .BRD " + FormName(now.text, bbs.before[b].text, bbs.packed[b].text);
    if (Recoverable(now, bbs.before[b], bbs.packed[b], files)) {
      stuck += " " + name + " mixed (" + forms + ", the rest in a temporary file);";
    } else {
      j.verdict = Verdict::Lost;
      j.detail += " " + name + forms + ";";
    }
  }
  if (j.verdict == Verdict::Lost) return j;
  for (const auto& [path, bytes] : files.files) {
    if (IsTemporary(path)) stuck += " " + path + " left;";
  }
  if (run.exitCode != 0) stuck += " exit code " + std::to_string(run.exitCode) + ";";
  if (!stuck.empty()) return {Verdict::Stuck, stuck + " " + run.notes};
  const std::string problem = LogProblem(bbs.oldLog, fs.FileBytes(std::string(kMemoryRoot) + "/run.log"), reducesLog);
  if (!problem.empty()) return {Verdict::TornLog, problem};
  return j;
}

}  // namespace vendol
