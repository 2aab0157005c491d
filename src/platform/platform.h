#pragma once
// Everything the program asks of the host, passed to the parts that need it.
#include "platform/files/file_system.h"
#include "platform/process/clock.h"
#include "platform/process/memory_budget.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace vendol {

struct Platform {
  FileSystem& fs;
  Clock& clock;
  MemoryBudget& memory;
  Keyboard& keyboard;
  Console& console;
};

}  // namespace vendol
