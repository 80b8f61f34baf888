#pragma once
// Timed sequences: coroutines owned by a component, resumed by the host once their wait has ended.
//
//   Sequence waitForAnim() { co_await seconds(1.0); destroy(object()); }
//   ...  begin(waitForAnim());
#include <coroutine>
#include <exception>
#include <utility>

namespace mk {

class Host;

enum class WaitKind { None, Seconds, Frame };

class Sequence {
 public:
  struct promise_type {
    Host* host = nullptr;  // set by the host when the sequence is begun
    WaitKind wait = WaitKind::None;
    double until = 0;     // game clock at which a seconds wait ends
    long afterFrame = 0;  // the frame that began the wait: it ends in a later one

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Sequence() { reset(); }

  Handle handle() const { return handle_; }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Wait this many seconds of scaled time (frozen while the time scale is 0).
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
// Wait until the next frame.
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline WaitSeconds seconds(double s) { return WaitSeconds{s}; }
inline WaitFrame nextFrame() { return WaitFrame{}; }

}  // namespace mk
