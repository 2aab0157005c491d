#pragma once
// The command line: the two passes over it and the help text that describes it.
// The first pass, at start-up, answers the help request and reads the switches; the
// second, once BOARDS.DAT is open, turns the base numbers, "#-#" ranges and "=" into
// the selection. Both write their messages to the console as plain lines, and so
// does the help text.
#include <cstdint>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "core/run_results.h"
#include "platform/files/file_system.h"
#include "platform/terminal/console.h"

namespace vendol {

// args are the program's arguments without the program name.
//
// True when the command line is empty, holds a "?" anywhere, or has an argument
// "--help" or "-h" (in either case); the caller then shows the usage text and ends
// with exit code 1.
bool HelpRequested(const std::vector<std::string>& args);
// True when an argument is "--version" (in either case) and no help is requested:
// the title written at start-up is then the whole answer, with exit code 0.
bool VersionRequested(const std::vector<std::string>& args);
// The long options, beside the DOS-style switches: --help, --version, --user=NAME
// and those of long_options.h (--dry-run, --min-gain=KB), whose words are matched
// in either case. An argument that starts with "--" and is none of them ends the
// run before anything is opened.
//
// The NAME of the last --user=NAME; empty when there is none.
std::string RequestedUser(const std::vector<std::string>& args);
// The first argument that starts with "--" and is not a long option (a --user
// without "=NAME" included); empty when there is none.
std::string UnknownLongOption(const std::vector<std::string>& args);
// The arguments the switches and the base range are read from: all but
// --user=NAME, whose name could otherwise read as a switch or a base.
std::vector<std::string> ArgumentsWithoutUser(const std::vector<std::string>& args);

// The /L: path as typed; false when the command line names no log.
bool LogArgument(const std::vector<std::string>& args, std::string* typed);
// Reads /F, /A, /T, /S: and /L:. An invalid /S: size is reported, leaves the log
// unreduced and records exit code 12; the run goes on. The switch tests do not
// look inside the /L: path, and the path keeps its case.
void ParseOptions(FileSystem& fs, const std::vector<std::string>& args, RunOptions& options, RunResults& results,
                  Console& console);
// Adds the bases the arguments name to selection; baseCount is the number of
// records in BOARDS.DAT. Invalid arguments are reported and add nothing.
void SelectBases(const std::vector<std::string>& args, int32_t baseCount, BaseSelection& selection,
                 Console& console);

// The help text, shown when the command line asks for it or names nothing to pack:
// writes the usage text to the console as plain lines.
void ShowUsage(Console& console);

}  // namespace vendol
