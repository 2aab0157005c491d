/*
 * Builds the line in a fixed order: number, name and directory, then the counts if the base was
 * surveyed, the paths that cannot be written, and the verdict last. It asks nothing of the disk,
 * so all that the line tells must be settled in the look beforehand.
 */
#include "run/dry_run_line.h"

#include "platform/terminal/console.h"
#include "run/min_gain.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

std::string Counts(const DryLook& look) {
  const BaseSurvey& s = look.survey;
  std::string text = CountText(s.messages, " message, ", " messages, ") + std::to_string(s.deleted) + " deleted, " +
                     std::to_string(s.overLimit) + " over the limit, " + std::to_string(s.protectedCount) +
                     " protected, ";
  // Shown even at 0, which sets a checked base without bad messages apart from one that was not
  // checked.
  if (look.checked) text += std::to_string(s.bad) + " bad, ";
  return text + std::to_string(s.kept) + " kept; " + look.indexName + " " + std::to_string(s.indexBytes) + " -> " +
         std::to_string(s.packedIndexBytes) + ", " + look.textName + " " + std::to_string(s.textBytes) + " -> " +
         std::to_string(s.packedTextBytes) + " bytes";
}

std::string Verdict(const DryLook& look, const std::string& causeText) {
  // Worked out for every verdict, but AlreadyPacked and LeftAlone never show it, and Packed does
  // so only when an error is set.
  const std::string code = "exit code " + std::to_string(ExitStatus(ExitCodeFor(look.error)));
  switch (look.verdict) {
    case DryVerdict::Packed:
      // Error and finding have brackets of their own, because only the error of a failing first
      // pack brings an exit code; a finding is named without one.
      return std::string(look.afterRetry ? "packed after the check that follows its failing first pack" : "packed") +
             ", freeing " + GainText(look.survey.Gain()) +
             (look.error != BaseError::None ? " (" + std::string(BaseErrorText(look.error)) + ", " + code + ")" : "") +
             (look.finding != BaseError::None ? " (" + std::string(BaseErrorText(look.finding)) + ")" : "");
    case DryVerdict::AlreadyPacked:
      return "already packed, left as it is";
    case DryVerdict::LeftAlone:
      return "left alone: packing frees " + GainText(look.survey.Gain()) +
             ", less than --min-gain=" + std::to_string(look.minGainKB);
    case DryVerdict::InUse:
      return "in use (" + look.holder + "): tried again after the other bases, and left alone with " + code +
             " if still in use";
    case DryVerdict::Fails:
      break;
  }
  return "fails: " + std::string(BaseErrorText(look.error)) + (causeText.empty() ? "" : " (" + causeText + ")") + ", " +
         code;
}

}  // namespace

std::string DryRunLine(const DryLook& look, const std::string& causeText) {
  // A name from BOARDS.DAT may hold control bytes: they are not to reach a terminal.
  std::string line =
      "Base #" + std::to_string(look.number) + " \"" + EscapeControlBytes(look.name) + "\" in " + look.directory + ": ";
  if (look.surveyed) line += Counts(look) + "; ";
  // Each path gets its own "not writable: ...; " part, so the verdict can follow directly whether
  // there are none or several.
  for (const std::string& file : look.notWritable) line += "not writable: " + file + "; ";
  return line + Verdict(look, causeText);
}

}  // namespace vendol
