#pragma once
// The node test program (tools/node) run beside a Vendol run: started, waited for
// its "ready" line, and read for what it posted.
#include <cstdint>
#include <cstdio>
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
  NodeResult Finish();
  ~NodeProcess();

 private:
  FILE* out_ = nullptr;
};

}  // namespace vendol::e2e
