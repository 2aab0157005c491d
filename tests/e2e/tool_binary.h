#pragma once
// The programs of tools/ (the demo BBS and big-base generators), built next to vendol.
#include <string>

namespace vendol::e2e {

std::string ToolPath(const std::string& name);
// Runs the tool with `args`, already quoted for /bin/sh, from `directory` (the
// test's own when empty), its output dropped. False when the tool is not built,
// fails, or has not ended within five minutes (it is then killed, and the test
// fails saying so).
bool RunTool(const std::string& name, const std::string& args, const std::string& directory = "");

}  // namespace vendol::e2e
