/*
 * Locates a helper program in the tools directory next to the one that holds the vendol binary,
 * and runs it through the shell; only exit code 0 counts as success.
 */
#include "e2e/tool_binary.h"

#include <filesystem>

#include "e2e/run_binary.h"
#include "e2e/tmux_session.h"

namespace vendol::e2e {

std::string ToolPath(const std::string& name) {
  return (std::filesystem::path(VENDOL_BINARY).parent_path().parent_path() / "tools" / name).string();
}

bool RunTool(const std::string& name, const std::string& args, const std::string& directory) {
  const std::string path = ToolPath(name);
  if (!std::filesystem::exists(path)) return false;
  std::string command = ShellQuote(path) + " " + args + " >/dev/null";
  // With && a failed cd stops the tool from running elsewhere.
  if (!directory.empty()) command = "cd " + ShellQuote(directory) + " && " + command;
  return RunShell(command) == 0;
}

}  // namespace vendol::e2e
