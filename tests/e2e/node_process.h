#pragma once
// The node test program (tools/node) run beside a Vendol run: started, waited for
// its "ready" line, and read for what it posted.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace vendol::e2e {

struct NodeResult {
  bool posted = false;
  int64_t position = -1;   // where the post's header went in the .BRD
  int64_t openBrdMicros = -1;  // time spent inside open() of the .BRD
  int retries = 0;
  std::string line;        // the program's last line, for messages
};

class NodeProcess final {
 public:
  // Starts `vendol_node PATTERN MSGS BASE WAIT-US TEXT`; false when it could not.
  bool Start(const std::string& pattern, const std::string& msgs, const std::string& base, int64_t waitMicros,
             const std::string& text);
  // Waits for the "ready" line of the patterns that open before the run.
  bool WaitReady();
  // Reads its last line and waits for it to end; a node still going `limit` after
  // its wait (it gives up a step after five seconds) is killed, and has not posted.
  NodeResult Finish(std::chrono::seconds limit = std::chrono::seconds(60));
  ~NodeProcess();

 private:
  // The next line it writes, or "" once it has closed its output or `deadline` has
  // passed.
  std::string ReadLine(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;  // read past the last line returned
  std::chrono::steady_clock::time_point started_{};
  int64_t waitMicros_ = 0;
};

}  // namespace vendol::e2e
