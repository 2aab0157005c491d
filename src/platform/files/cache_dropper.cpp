#include "platform/files/cache_dropper.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>

namespace vendol {
namespace {

void DropNow(int fd, int64_t offset, int64_t length) {
#ifdef POSIX_FADV_DONTNEED
  (void)::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

struct Range {
  int fd = -1;  // -1: forgotten
  int64_t offset = 0;
  int64_t length = 0;
  bool close = false;  // not a range: the descriptor is to be closed
};

void CarryOut(const Range& range) {
  if (range.close) {
    (void)::close(range.fd);  // only read through: its close loses nothing
  } else {
    DropNow(range.fd, range.offset, range.length);
  }
}

// The requests and the one thread that carries them out, started at the first
// request. Nothing here allocates once the thread runs (a run under a tight memory
// limit must not fail for a hint), and the thread asks for a small stack of the
// address space. The queue is never destroyed: the thread ends with the process,
// and no exit waits for it. Where the thread cannot be had, or the queue is full,
// a request is carried out at once.
class Dropper final {
 public:
  void Drop(const Range& range) {
    if (Ours()) {
      std::unique_lock<std::mutex> hold(mutex_);
      if (range.close) ForgetQueued(range.fd);  // the file's pages go with it
      if (Started() && count_ < queue_.size()) {
        if (range.close) ++closes_;
        queue_[(first_ + count_++) % queue_.size()] = range;
        work_.notify_one();
        return;
      }
      if (range.close) done_.wait(hold, [&] { return busyFd_ != range.fd; });
    }
    CarryOut(range);
  }

  void Forget(int fd) {
    if (!Ours()) return;
    std::unique_lock<std::mutex> hold(mutex_);
    ForgetQueued(fd);
    done_.wait(hold, [&] { return busyFd_ != fd; });
  }

  bool AwaitCloses() {
    if (!Ours()) return false;
    std::unique_lock<std::mutex> hold(mutex_);
    const bool pending = closes_ > 0;
    done_.wait(hold, [&] { return closes_ == 0; });
    return pending;
  }

 private:
  static constexpr size_t kStackBytes = size_t{64} << 10;

  // A child forked after the thread was started has no such thread (and may have
  // been forked while the queue was locked): it drops at once, queue untouched.
  bool Ours() {
    const pid_t self = ::getpid();
    if (owner_ == 0) owner_ = self;
    return owner_ == self;
  }

  // Called with the queue locked.
  void ForgetQueued(int fd) {
    for (size_t i = 0; i < count_; ++i) {
      Range& queued = queue_[(first_ + i) % queue_.size()];
      if (queued.fd == fd && !queued.close) queued.fd = -1;
    }
  }

  // Called with the queue locked.
  bool Started() {
    if (tried_) return running_;
    tried_ = true;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    running_ = ::pthread_attr_setstacksize(&attributes, kStackBytes) == 0 &&
               ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
               ::pthread_create(&thread, &attributes, &Dropper::Run, this) == 0;
    ::pthread_attr_destroy(&attributes);
    return running_;
  }

  static void* Run(void* self) {
    static_cast<Dropper*>(self)->Serve();
    return nullptr;
  }

  void Serve() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      work_.wait(hold, [&] { return count_ > 0; });
      const Range range = queue_[first_];
      first_ = (first_ + 1) % queue_.size();
      --count_;
      if (range.fd < 0) continue;
      busyFd_ = range.fd;
      hold.unlock();
      CarryOut(range);
      hold.lock();
      busyFd_ = -1;
      if (range.close) --closes_;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::array<Range, 256> queue_{};
  size_t first_ = 0;
  size_t count_ = 0;
  size_t closes_ = 0;  // closes queued or under way
  int busyFd_ = -1;
  bool tried_ = false;
  bool running_ = false;
  pid_t owner_ = 0;
};

// In storage of its own, made without allocating and never destroyed (see Dropper).
Dropper& TheDropper() {
  alignas(Dropper) static unsigned char storage[sizeof(Dropper)];
  static Dropper* const dropper = new (storage) Dropper;
  return *dropper;
}

}  // namespace

void DropCacheLater(int fd, int64_t offset, int64_t length) { TheDropper().Drop({fd, offset, length}); }

void ForgetCacheDrops(int fd) { TheDropper().Forget(fd); }

void CloseInBackground(int fd) { TheDropper().Drop({fd, 0, 0, true}); }

bool AwaitBackgroundCloses() { return TheDropper().AwaitCloses(); }

}  // namespace vendol
