#include "platform/terminal/curses_screen.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/screen_buffer.h"
#include "platform/terminal/terminal.h"

namespace vendol {
namespace {

// PC colour numbers 0..7 name black, blue, green, cyan, red, magenta, brown and
// light grey; the terminal numbers red and blue (and cyan and brown) the other way.
constexpr short kTerminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Characters for terminals without Unicode: the line-drawing set where it has a
// likeness, else a stand-in.
chtype FallbackChar(uint8_t ch) {
  switch (ch) {
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: case 220: case 221: case 222: case 223: return ACS_BLOCK;
    case 201: case 218: case 213: case 214: return ACS_ULCORNER;
    case 187: case 191: case 183: case 184: return ACS_URCORNER;
    case 200: case 192: case 211: case 212: return ACS_LLCORNER;
    case 188: case 217: case 189: case 190: return ACS_LRCORNER;
    case 205: case 196: return ACS_HLINE;
    case 186: case 179: return ACS_VLINE;
    case 0: return ' ';
    default: break;
  }
  if (ch < 32 || ch >= 127) return '?';
  return ch;
}

// Terminfo strings may carry padding ("$<5>"), which only the terminfo output
// routines understand; a raw write must leave it out.
void AppendWithoutPadding(const char* capability, std::string* out) {
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out->push_back(*p);
  }
}

// NO_COLOR set and not empty (no-color.org): the operator wants no colours,
// whatever the colour file says; the display keeps its attributes.
bool ColoursRefused() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

bool Present(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<char*>(intptr_t{-1});
}

}  // namespace

CursesScreen::CursesScreen(int outputFd, std::FILE* out, std::FILE* in)
    : outputFd_(outputFd), out_(out), in_(in) {}

std::unique_ptr<CursesScreen> CursesScreen::Open(int inputFd, int outputFd,
                                                 const char* termName) {
  // curses gets descriptors of its own, so that closing its streams leaves ours.
  const int outCopy = ::dup(outputFd);
  const int inCopy = ::dup(inputFd);
  std::FILE* out = outCopy >= 0 ? ::fdopen(outCopy, "w") : nullptr;
  std::FILE* in = inCopy >= 0 ? ::fdopen(inCopy, "r") : nullptr;
  if (out == nullptr || in == nullptr || !TerminalTypeKnown(termName, outputFd)) {
    if (out != nullptr) std::fclose(out); else if (outCopy >= 0) ::close(outCopy);
    if (in != nullptr) std::fclose(in); else if (inCopy >= 0) ::close(inCopy);
    return nullptr;
  }
  std::unique_ptr<CursesScreen> curses(new CursesScreen(outputFd, out, in));
  if (!curses->Start(termName)) return nullptr;
  return curses;
}

bool CursesScreen::Start(const char* termName) {
  termios shellModes{};
  ::tcgetattr(outputFd_, &shellModes);
  EnterLocale();
  screen_ = newterm(termName, out_, in_);
  if (screen_ == nullptr) {
    LeaveLocale();
    suspended_ = true;
    return false;
  }
  set_term(screen_);
  cbreak();
  noecho();
  nonl();
  // Keys are read elsewhere; a pending key must not cut a redraw short.
  typeahead(-1);
  scrollok(stdscr, FALSE);
  hasColours_ = has_colors() && !ColoursRefused();
  if (hasColours_) start_color();
  shellModes_ = shellModes;
  RememberForFaults();
  return true;
}

CursesScreen::~CursesScreen() {
  if (screen_ != nullptr) {
    Suspend();
    delscreen(screen_);
  }
  std::fclose(out_);
  std::fclose(in_);
}

void CursesScreen::EnterLocale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  savedLocale_ = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "");
  unicode_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
}

void CursesScreen::LeaveLocale() { std::setlocale(LC_CTYPE, savedLocale_.c_str()); }

void CursesScreen::RememberForFaults() {
  std::string leave;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    const char* capability = tigetstr(name);
    if (Present(capability)) AppendWithoutPadding(capability, &leave);
  }
  RememberFullScreen(outputFd_, leave, shellModes_);
}

void CursesScreen::Suspend() {
  if (suspended_) return;
  set_term(screen_);
  endwin();
  LeaveLocale();
  ForgetFullScreen();
  suspended_ = true;
}

void CursesScreen::Resume() {
  if (!suspended_ || screen_ == nullptr) return;
  EnterLocale();
  set_term(screen_);
  clearok(curscr, TRUE);
  shownValid_ = false;
  RememberForFaults();
  suspended_ = false;
}

// A resize is noticed here rather than through curses' key reading, which the
// program does not use.
void CursesScreen::FollowTerminalSize() {
  winsize size{};
  if (::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      is_term_resized(size.ws_row, size.ws_col)) {
    resize_term(size.ws_row, size.ws_col);
  }
  if (LINES != shownLines_ || COLS != shownColumns_) {
    shownLines_ = LINES;
    shownColumns_ = COLS;
    erase();
    clearok(curscr, TRUE);
    shownValid_ = false;
  }
}

void CursesScreen::Show(const ScreenBuffer& buffer) {
  if (suspended_) return;
  set_term(screen_);
  FollowTerminalSize();
  if (shownValid_ && shownVersion_ == buffer.Version()) return;
  // A terminal narrower than the PC screen shows its left part; a lower one the
  // rows that TerminalRowOf picks.
  const int columns = std::min(COLS, ScreenBuffer::kColumns);
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    const int terminalRow = TerminalRowOf(row, LINES);
    if (terminalRow == 0) continue;
    for (int column = 1; column <= columns; ++column) {
      const Cell cell = buffer.At(column, row);
      Cell& shown = shown_[static_cast<size_t>((row - 1) * ScreenBuffer::kColumns + column - 1)];
      if (shownValid_ && shown.ch == cell.ch && shown.attr == cell.attr) continue;
      DrawCell(column, terminalRow, cell);
      shown = cell;
    }
  }
  const uint8_t shape = buffer.CursorShape();
  const int cursorRow = TerminalRowOf(buffer.CursorRow(), LINES);
  const int cursorColumn = buffer.CursorColumn() - 1;
  const bool cursorVisible = shape != 2 && cursorRow != 0 && cursorColumn < columns;
  if (cursorVisible) {
    curs_set(shape == 1 || shape == 3 ? 1 : 2);
    move(cursorRow - 1, cursorColumn);
  } else {
    curs_set(0);
  }
  leaveok(stdscr, cursorVisible ? FALSE : TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  shownValid_ = true;
  shownVersion_ = buffer.Version();
}

void CursesScreen::DrawCell(int column, int terminalRow, Cell cell) {
  const int foreground = cell.attr & 0x0F;
  const int background = (cell.attr >> 4) & 0x07;
  attr_t attributes = A_NORMAL;
  if ((cell.attr & 0x80) != 0) attributes |= A_BLINK;
  short pair = 0;
  if (hasColours_) {
    pair = PairFor(foreground, background);
    if (foreground >= 8 && COLORS < 16) attributes |= A_BOLD;
  } else {
    if (foreground >= 8) attributes |= A_BOLD;
    if (background != 0) attributes |= A_REVERSE;
  }
  if (unicode_) {
    const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t wide{};
    setcchar(&wide, text, attributes, pair, nullptr);
    mvadd_wch(terminalRow - 1, column - 1, &wide);
  } else {
    const chtype ch = FallbackChar(cell.ch) | attributes | static_cast<chtype>(COLOR_PAIR(pair));
    mvaddch(terminalRow - 1, column - 1, ch);
  }
}

// Pairs are made as colours are first used, so terminals with few pairs still
// get every combination the display needs.
short CursesScreen::PairFor(int foreground, int background) {
  short& pair = pairs_[static_cast<size_t>(background * 16 + foreground)];
  if (pair != 0) return pair;
  if (nextPair_ >= COLOR_PAIRS) return 0;
  short colour = kTerminalColour[foreground & 0x07];
  if ((foreground & 0x08) != 0 && COLORS >= 16) colour = static_cast<short>(colour + 8);
  init_pair(nextPair_, colour, kTerminalColour[background]);
  pair = nextPair_++;
  return pair;
}

}  // namespace vendol
