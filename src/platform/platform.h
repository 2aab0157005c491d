#pragma once
// Everything the program asks of the host, passed to the parts that need it.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/memory_budget.h"

namespace vendol {

struct Platform {
  FileSystem& fs;
  Clock& clock;
  MemoryBudget& memory;
  Keyboard& keyboard;
  Console& console;
};

}  // namespace vendol
