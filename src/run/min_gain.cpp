/*
 * Surveys a base to learn what a pack would free and decides from that whether the base is left
 * alone. LeaveAloneForGain joins the survey and the test and records the outcome; the dry run
 * calls the two directly, so both go by the same rule.
 */
#include "run/min_gain.h"

#include "repair/check_in_table.h"

namespace vendol {

BaseSurvey SurveyForRun(RunState& run, const std::string& indexPath, const std::string& textPath, uint16_t messageLimit,
                        bool check, bool* indexFinding) {
  const TableCheck inTable = [indexFinding](IndexTable& table, RecordFile& text, int64_t textFileSize) {
    return CheckInTable(table, text, textFileSize, indexFinding);
  };
  return SurveyBase(run.platform.fs, run.platform.memory, indexPath, textPath, messageLimit,
                    check ? &inTable : nullptr);
}

bool BelowMinGain(const RunOptions& options, const BaseSurvey& survey) {
  if (options.minGainKB < 0 || survey.error != BaseError::None || !survey.packable) return false;
  if (options.checkFirst && survey.bad > 0) return false;
  // The product is taken in 64 bits because the largest minimum overflows 32 signed ones. With
  // --min-gain=64 the bound is 65536: a gain of 65535 leaves the base alone, 65536 packs it.
  return survey.Gain() < int64_t{options.minGainKB} * 1024;
}

bool LeaveAloneForGain(RunState& run, const std::string& indexPath, const std::string& textPath, uint16_t messageLimit,
                       BaseResult& base, Progress& progress) {
  // Without a minimum the base is not surveyed, which spares reading it an extra time.
  if (run.options.minGainKB < 0) return false;
  const BaseSurvey survey = SurveyForRun(run, indexPath, textPath, messageLimit, run.options.checkFirst);
  if (!BelowMinGain(run.options, survey)) return false;
  base.leftAlone = true;
  base.gainBytes = survey.Gain();
  // Nothing is dropped, so the full message count stands as written.
  base.writtenCount = survey.messages;
  progress.ShowActivity(BaseError::None, Activity::ProcessingIndex, survey.messages, survey.messages);
  progress.ShowBarMessage(Bar::Packing, "Left alone: frees " + GainText(survey.Gain()));
  return true;
}

std::string GainText(int64_t bytes) {
  constexpr int64_t kKilobyte = 1024;
  if (bytes < 10 * kKilobyte) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  // Division rounds down: 10239 is still given in bytes, 12287 becomes "11 KB".
  return std::to_string(bytes / kKilobyte) + " KB";
}

}  // namespace vendol
