#include "run/command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/files/dos_path.h"
#include "run/long_options.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

constexpr size_t kMaxCommandLine = 255;
constexpr std::string_view kLogSwitch = "/L:";
constexpr std::string_view kSizeSwitch = "/S:";
constexpr std::string_view kInvalidParameter = "Invalid command line parameter:  ";
constexpr int32_t kHighestBaseNumber = kBaseCount - 1;

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The arguments joined, each followed by one space, kept to 255 characters and
// trimmed: the text the help and switch tests read.
std::string CommandLineText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) {
    text += arg;
    text += ' ';
  }
  if (text.size() > kMaxCommandLine) text.resize(kMaxCommandLine);
  return TrimSpaces(text);
}

// The argument that names the activity log: the first whose upper-cased text holds
// "/L:"; -1 when there is none.
int LogArgumentIndex(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (Contains(UpperCaseText(args[i]), kLogSwitch)) return static_cast<int>(i);
  }
  return -1;
}

// The arguments as the switch tests see them: the log argument ends with its "/L:".
// A log path is a host path, and /home/alice/pack.log must not switch /A on.
std::vector<std::string> WithoutLogPath(std::vector<std::string> args, int logIndex) {
  if (logIndex >= 0) {
    std::string& arg = args[static_cast<size_t>(logIndex)];
    arg.resize(UpperCaseText(arg).find(kLogSwitch) + kLogSwitch.size());
  }
  return args;
}

// The /S: size: the three characters after the first "/S:", cut at the first space
// among them. False when they are not a number in 0..255.
bool ReadLogSize(const std::string& text, uint8_t& sizeKB) {
  const size_t at = text.find(kSizeSwitch);
  std::string digits = text.substr(at + kSizeSwitch.size(), 3) + " ";
  digits.resize(std::min(digits.find(' '), size_t{3}));
  int32_t value = 0;
  if (!ParseWholeNumber(digits, value) || value < 0 || value > 255) return false;
  sizeKB = static_cast<uint8_t>(value);
  return true;
}

// The Unix-style words are whole arguments, so a log path such as /L:-h stays a path.
bool HasArgument(const std::vector<std::string>& args, std::string_view upperWord) {
  return std::any_of(args.begin(), args.end(),
                     [upperWord](const std::string& arg) { return UpperCaseText(arg) == upperWord; });
}

// Standard output keeps its line; standard error gets one too, since a nightly job
// throws standard output away and a typo in a switch would pass unseen.
void ReportInvalidParameter(Console& console, const std::string& shown) {
  console.Write(kInvalidParameter);
  console.WriteLine(shown);
  console.Note("ignored invalid argument \"" + shown + "\"");
}

bool IsSwitchArgument(const std::string& upper) {
  return Contains(upper, "/F") || Contains(upper, "/A") || Contains(upper, "/T") || Contains(upper, kLogSwitch) ||
         Contains(upper, kSizeSwitch);
}

// Reads one base argument into lo..hi; false (after reporting it) when it is neither
// a range, "=" nor a number.
bool ReadBaseArgument(const std::string& upper, int32_t baseCount, int64_t& lo, int64_t& hi, Console& console) {
  int32_t first = 0;
  int32_t last = 0;
  if (Contains(upper, "-")) {
    if (!ParseBaseRange(upper, first, last)) {
      ReportInvalidParameter(console, upper);
      return false;
    }
    lo = first;
    hi = last;
  } else if (Contains(upper, "=")) {
    lo = 0;
    hi = int64_t{baseCount} - 1;
  } else {
    if (!ParseWholeNumber(upper, first)) {
      ReportInvalidParameter(console, upper);
      return false;
    }
    lo = hi = first;
  }
  return true;
}

void SelectArgument(const std::string& arg, int32_t baseCount, BaseSelection& selection, Console& console) {
  const std::string upper = UpperCaseText(arg);
  if (IsSwitchArgument(upper) || IsOwnLongOption(arg)) return;
  int64_t lo = 0;
  int64_t hi = 0;
  if (!ReadBaseArgument(upper, baseCount, lo, hi, console)) return;
  if (hi >= baseCount) {
    const int64_t highest = int64_t{baseCount} - 1;
    console.WriteLine("There are only " + std::to_string(highest) + " message bases on this BBS.");
    hi = highest;
  }
  if (lo < 0 || lo > hi || hi > kHighestBaseNumber) {
    ReportInvalidParameter(console, arg);
    return;
  }
  for (int64_t base = lo; base <= hi; ++base) selection.set(static_cast<size_t>(base));
}

constexpr std::string_view kUserOption = "--USER=";

bool IsUserOption(const std::string& arg) {
  return arg.size() > kUserOption.size() && UpperCaseText(arg.substr(0, kUserOption.size())) == kUserOption;
}

}  // namespace

std::string RequestedUser(const std::vector<std::string>& args) {
  std::string name;
  for (const std::string& arg : args) {
    if (IsUserOption(arg)) name = arg.substr(kUserOption.size());
  }
  return name;
}

std::string UnknownLongOption(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) != 0 || IsUserOption(arg) || IsOwnLongOption(arg)) continue;
    const std::string upper = UpperCaseText(arg);
    if (upper != "--HELP" && upper != "--VERSION") return arg;
  }
  return "";
}

std::vector<std::string> ArgumentsWithoutUser(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  std::copy_if(args.begin(), args.end(), std::back_inserter(kept), [](const std::string& arg) { return !IsUserOption(arg); });
  return kept;
}

bool HelpRequested(const std::vector<std::string>& args) {
  const std::string text = CommandLineText(args);
  return text.empty() || Contains(text, "?") || HasArgument(args, "--HELP") || HasArgument(args, "-H");
}

bool VersionRequested(const std::vector<std::string>& args) {
  return HasArgument(args, "--VERSION") && !HelpRequested(args);
}

bool LogArgument(const std::vector<std::string>& args, std::string* typed) {
  const int logIndex = LogArgumentIndex(args);
  // The switch counts only where it is within the command line's length.
  if (logIndex < 0 || !Contains(UpperCaseText(CommandLineText(WithoutLogPath(args, logIndex))), kLogSwitch)) {
    return false;
  }
  // The path is taken as typed: upper-casing it would name another file on a
  // case-sensitive file system.
  *typed = args[static_cast<size_t>(logIndex)].substr(kLogSwitch.size());
  return true;
}

void ParseOptions(FileSystem& fs, const std::vector<std::string>& args, RunOptions& options, RunResults& results,
                  Console& console) {
  const int logIndex = LogArgumentIndex(args);
  const std::string text = UpperCaseText(CommandLineText(WithoutLogPath(args, logIndex)));

  options.checkFirst = Contains(text, "/F");
  options.repairOnError = Contains(text, "/A");
  options.truncateOnError = Contains(text, "/T");
  if (!options.checkFirst && !options.repairOnError) options.truncateOnError = false;

  if (Contains(text, kSizeSwitch) && !ReadLogSize(text, options.logSizeKB)) {
    console.NewLine();
    console.WriteLine("Invalid log size specified");
    console.NewLine();
    console.Note("invalid log size: /S: takes 1 to 255 kilobytes (/S:64), so the log was not reduced");
    options.logSizeKB = 0;
    results.RecordRunFailure(ExitCode::BadLogSize);
  }

  // Without the current directory the path stays as typed, to be made absolute
  // when the log is opened.
  if (std::string typed; LogArgument(args, &typed) && !AbsolutePath(fs, typed, &options.logPath)) {
    options.logPath = typed;
  }

  if (options.repairOnError) options.checkFirst = false;
}

void SelectBases(const std::vector<std::string>& args, int32_t baseCount, BaseSelection& selection,
                 Console& console) {
  for (const std::string& arg : args) SelectArgument(arg, baseCount, selection, console);
}

namespace {

constexpr const char* kUsageLines[] = {
    "This program will pack Kestrada 2.7 message bases.",
    "",
    "VENDOL #|= [/F] [/A] [/T] [/L:filespec] [/S:size]",
    "",
    "#   The number of the message base(s) to pack, in the range of 0 to 255.  Use",
    "    either a list of numbers, a range in the #-# format, or both.  Separate",
    "    each entry by a space, and include NO SPACES in the range.  Use an equal",
    "    sign = to indicate that ALL message bases are to be packed.",
    "/F  Forces Vendol to check each message base for bad messages before packing it",
    "    All bases will be checked which will significantly slow down the program!",
    "/A  Use this to indicate that Vendol should run the fix routine only if it",
    "    detects an error while packing.  This switch overrides /F.",
    "/T  If Vendol encounters a disk read/write error while fixing message bases, it",
    "    aborts processing of the base.  With this switch Vendol will attempt to",
    "    save all messages before the error by truncating the message base.  Ignored",
    "    without /F or /A.  WARNING:  Use this switch with caution!",
    "/L: This is the full name and path of the file where Vendol should log its",
    "    activities.  If you do not include this, no log file will be made.",
    "/S: Maximum size of the log file, in kilobytes.  Valid values are 1 - 255.",
    "",
};

}  // namespace

void ShowUsage(Console& console) {
  for (const char* line : kUsageLines) console.WriteLine(line);
}

}  // namespace vendol
