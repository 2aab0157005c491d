#pragma once
// The 92 colour slots of the display, numbered 1..92.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vendol {

class ColourTable final {
 public:
  static constexpr int kSlots = 92;
  ColourTable();  // the built-in defaults
  uint8_t operator[](int slot) const { return slots_.at(static_cast<size_t>(slot)); }
  void Set(int slot, uint8_t value) { slots_.at(static_cast<size_t>(slot)) = value; }
  static uint8_t Default(int slot);

 private:
  std::array<uint8_t, kSlots + 1> slots_{};  // index 0 unused
};

}  // namespace vendol
