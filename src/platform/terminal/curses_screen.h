#pragma once
// The terminal side of the full-screen display: copies a ScreenBuffer out through
// curses. Only this class and its .cpp know curses.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <termios.h>

#include "platform/terminal/screen_buffer.h"

struct screen;  // curses' SCREEN

namespace vendol {

class CursesScreen final {
 public:
  // Takes over the terminal: alternate screen, no echo, single keys. nullptr when
  // the terminal type is unknown or the terminal cannot be set up.
  static std::unique_ptr<CursesScreen> Open(int inputFd, int outputFd, const char* termName);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // Gives the terminal back as it was (normal screen, modes, cursor).
  void Suspend();
  // Takes it over again after Suspend.
  void Resume();
  // Brings the terminal up to date with the buffer; only changed cells are sent.
  void Show(const ScreenBuffer& buffer);

 private:
  CursesScreen(int outputFd, std::FILE* out, std::FILE* in);
  bool Start(const char* termName);
  void EnterLocale();
  void LeaveLocale();
  void RememberForFaults();
  void FollowTerminalSize();
  void DrawCell(int column, int terminalRow, Cell cell);
  short PairFor(int foreground, int background);

  int outputFd_;
  std::FILE* out_;
  std::FILE* in_;
  ::screen* screen_ = nullptr;
  bool suspended_ = false;
  bool unicode_ = false;
  bool hasColours_ = false;
  termios shellModes_{};
  int shownLines_ = -1;
  int shownColumns_ = -1;
  std::string savedLocale_;
  std::array<Cell, ScreenBuffer::kColumns * ScreenBuffer::kRows> shown_{};
  bool shownValid_ = false;
  uint64_t shownVersion_ = 0;
  std::array<short, 16 * 8> pairs_{};
  short nextPair_ = 1;
};

}  // namespace vendol
