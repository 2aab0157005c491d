/*
 * Runs the node program through a shell pipe and turns its output into a NodeResult. One pipe
 * carries both lines in turn, so where the pattern prints "ready", WaitReady has to come before
 * Finish, which takes the next line as the report.
 */
#include "e2e/node_process.h"

#include <cstring>

#include "e2e/tmux_session.h"
#include "e2e/tool_binary.h"

namespace vendol::e2e {
namespace {

std::string ReadLine(FILE* from) {
  char line[512];
  // A null pipe, end of file and an empty line all give "".
  if (from == nullptr || std::fgets(line, sizeof line, from) == nullptr) return "";
  return std::string(line, ::strcspn(line, "\n"));
}

}  // namespace

bool NodeProcess::Start(const std::string& pattern, const std::string& msgs, const std::string& base,
                        int64_t waitMicros, const std::string& text) {
  const std::string command = ShellQuote(ToolPath("vendol_node")) + " " + pattern + " " + ShellQuote(msgs) + " " +
                              base + " " + std::to_string(waitMicros) + " " + ShellQuote(text);
  out_ = ::popen(command.c_str(), "r");
  return out_ != nullptr;
}

bool NodeProcess::WaitReady() { return ReadLine(out_) == "ready"; }

NodeResult NodeProcess::Finish() {
  NodeResult result;
  result.line = ReadLine(out_);
  long long position = -1, openBrd = -1, openMix = -1;
  int retries = 0;
  // All four fields must convert; those not reached keep their -1 or 0.
  result.posted = std::sscanf(result.line.c_str(), "posted position=%lld open_brd_us=%lld open_mix_us=%lld retries=%d",
                              &position, &openBrd, &openMix, &retries) == 4;
  result.position = position;
  result.openBrdMicros = openBrd;
  result.retries = retries;
  // pclose waits for the node to end; a non-zero status overrides a well-formed report.
  if (out_ != nullptr && ::pclose(out_) != 0) result.posted = false;
  // Cleared so the destructor does not close the pipe again.
  out_ = nullptr;
  return result;
}

NodeProcess::~NodeProcess() {
  if (out_ != nullptr) ::pclose(out_);
}

}  // namespace vendol::e2e
