#pragma once
// A plain wait; keys pressed meanwhile stay unread.
#include <cstdint>

#include "platform/terminal/console.h"

namespace vendol {

void Pause(Console& console, uint8_t seconds);

}  // namespace vendol
