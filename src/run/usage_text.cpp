/*
 * Keeps the help as a fixed table and sends it to the console in order, one WriteLine for each
 * entry, so an empty entry comes out as a blank line.
 */
#include "run/usage_text.h"

namespace vendol {
namespace {

// The lines are broken by hand to stay under 80 columns, and continuation lines are indented by
// four spaces to match the switch column. The switches and their limits are plain text here, so a
// change to what the command line accepts must be repeated in this table.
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
  // The loop takes its length from the array, so lines can be added without updating a count.
  for (const char* line : kUsageLines) console.WriteLine(line);
}

}  // namespace vendol
