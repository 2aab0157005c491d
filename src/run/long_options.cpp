/*
 * Recognises the options on an upper-cased copy of each argument and reads the kilobytes from the
 * argument as typed. Reading stops at the first invalid --min-gain; until then each one overwrites
 * the one before, so the last counts.
 */
#include "run/long_options.h"

#include <algorithm>
#include <string_view>

#include "support/text_helpers.h"

namespace vendol {
namespace {

constexpr std::string_view kDryRun = "--DRY-RUN";
// The "=" belongs to the prefix: "--min-gain" alone is not taken for this option, while
// "--min-gain=" is and then fails on its empty value.
constexpr std::string_view kMinGain = "--MIN-GAIN=";
// Kilobytes that still fit a byte count of 32 bits: more than any base can free.
constexpr int32_t kMostMinGainKB = 4194303;

bool IsMinGain(const std::string& upper) { return upper.rfind(kMinGain, 0) == 0; }

// The digits after "--min-gain=": decimal only, no sign.
bool ReadKilobytes(const std::string& value, int32_t& kilobytes) {
  // Seven digits are as many as the limit has, and they keep std::stoi within range. "0000064"
  // reads as 64, but "00000064" is refused for its length.
  if (value.empty() || value.size() > 7) return false;
  if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int32_t parsed = std::stoi(value);
  if (parsed > kMostMinGainKB) return false;
  kilobytes = parsed;
  return true;
}

}  // namespace

bool IsOwnLongOption(const std::string& arg) {
  const std::string upper = UpperCaseText(arg);
  return upper == kDryRun || IsMinGain(upper);
}

bool DryRunRequested(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return UpperCaseText(arg) == kDryRun; });
}

std::optional<ExitCode> ReadLongOptions(const std::vector<std::string>& args, RunOptions& options, Console& console) {
  options.dryRun = DryRunRequested(args);
  for (const std::string& arg : args) {
    if (!IsMinGain(UpperCaseText(arg))) continue;
    if (!ReadKilobytes(arg.substr(kMinGain.size()), options.minGainKB)) {
      console.Note("invalid " + arg +
                   ": --min-gain takes a whole number of kilobytes (--min-gain=64), so "
                   "nothing was read or packed");
      return ExitCode::UnknownOption;
    }
  }
  return std::nullopt;
}

}  // namespace vendol
