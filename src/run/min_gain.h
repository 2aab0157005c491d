#pragma once
// The minimum gain: a base whose pack would free fewer than --min-gain kilobytes
// (its two files together) is left as it is, so that a nightly run rewrites only the
// bases where a pack is worth the writing. What a pack would free is learnt from a
// survey of the base, which reads and changes nothing it need not.
#include <string>

#include "core/progress.h"
#include "core/run_options.h"
#include "pack/base_survey.h"
#include "run/run_state.h"

namespace vendol {

// The survey as a run of these options makes it: with the bad-message check, on
// the table alone, under /F, and with it too when asked (a dry run with /A).
BaseSurvey SurveyForRun(RunState& run, const std::string& indexPath, const std::string& textPath, uint16_t messageLimit,
                        bool check, bool* indexFinding = nullptr);

// True when a base of this survey is left alone: a minimum gain is set, the survey
// met no error, the base would be rewritten and would free less than the minimum,
// and (under /F) no bad message forces its check and pack.
bool BelowMinGain(const RunOptions& options, const BaseSurvey& survey);

// Under --min-gain, surveys the base of indexPath and textPath; when it is left
// alone, records it so in base (leftAlone, its gain, its message count), shows it,
// and returns true. False: the base is to be processed as always.
bool LeaveAloneForGain(RunState& run, const std::string& indexPath, const std::string& textPath, uint16_t messageLimit,
                       BaseResult& base, Progress& progress);

// "824 bytes", "12 KB" from 10 kilobytes up: what a pack frees, said shortly.
std::string GainText(int64_t bytes);

}  // namespace vendol
