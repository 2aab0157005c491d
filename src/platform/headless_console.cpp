#include "platform/headless_console.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/plain_output.h"

namespace vendol {
namespace {

// Nothing is drawn: the full screen lives only in the buffer, and there is nobody
// to wait for, so pauses are skipped.
class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(PlainOutput::Sink sink) : plain_(std::move(sink), false) {}

  void Write(std::string_view text) override { plain_.Write(text); }
  void NewLine() override { plain_.NewLine(); }
  ScreenBuffer& Screen() override { return screen_; }
  void BeginFullScreen() override {
    if (fullScreen_) return;
    fullScreen_ = true;
    startShape_ = screen_.CursorShape();
  }
  // The buffer keeps the last picture; plain lines go on from the left edge.
  void EndFullScreen() override {
    if (!fullScreen_) return;
    fullScreen_ = false;
    screen_.SetCursorShape(startShape_);
    plain_.StartRow();
  }
  void Refresh(bool) override {}
  void SleepMilliseconds(int) override {}
  bool IsTerminal() const override { return false; }

 private:
  PlainOutput plain_;

  ScreenBuffer screen_;
  bool fullScreen_ = false;
  uint8_t startShape_ = 1;
};

// Keeps its notes for the test that reads them.
class CapturingConsole final : public HeadlessConsole {
 public:
  CapturingConsole(PlainOutput::Sink sink, std::string* notes) : HeadlessConsole(std::move(sink)), notes_(notes) {}
  void Note(std::string_view line) override {
    if (notes_ != nullptr) notes_->append("vendol: ").append(EscapeControlBytes(line)).append("\n");
  }

 private:
  std::string* notes_;
};

}  // namespace

std::unique_ptr<Console> MakeHeadlessConsole(int outputFd) {
  return std::make_unique<HeadlessConsole>(FdSink(outputFd));
}

std::unique_ptr<Console> MakeCapturingConsole(std::string* sink, std::string* notes) {
  return std::make_unique<CapturingConsole>(
      [sink](std::string_view bytes) {
        sink->append(bytes);
        return true;
      },
      notes);
}

}  // namespace vendol
