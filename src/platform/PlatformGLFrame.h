// Frames that would show the picture already on the screen are not drawn
// and presented again.
//
// Between PlatformGLFrameBegin and PlatformGLFrameEnd the OpenGL entry
// points (PlatformGL.cpp) record the calls that draw or set drawing state,
// with their arguments, instead of carrying them out. At the end the record
// is compared with the one of the frame last presented: the same calls, on
// the same window, with nothing changed in between (no texture or display
// list made, changed or deleted, no state set outside a frame, no window
// shown, exposed or resized), make the same picture, and the frame is
// dropped. Otherwise the calls are carried out and the frame is presented.
//
// A call that cannot wait (it reads something back, or makes, fills or
// deletes a texture or a display list) carries out what was recorded, and
// the rest of that frame runs call by call; such a frame is always presented.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// Starts recording a frame for the window (the one whose context is current).
void PlatformGLFrameBegin(uint32_t window);
// Ends the frame: true when it has been drawn and is to be presented, false
// when nothing was drawn because it is the picture on the screen. Without a
// frame begun, true.
bool PlatformGLFrameEnd();
// The next frame is drawn and presented whatever it holds.
void PlatformGLFrameInvalidate();
// Frames dropped so far, for measuring.
uint64_t PlatformGLFramesDropped();

// --- used by the entry points ---

// One recorded call: the function and its arguments, bit for bit.
struct platformGLCall {
  void* function = nullptr;
  void (*replay)(const platformGLCall&) = nullptr;
  uint64_t args[6] = {};
};
bool PlatformGLFrameRecording();
void PlatformGLFrameRecord(const platformGLCall& call);
// Carries out what was recorded; the rest of the frame runs as it comes.
void PlatformGLFrameFlush();

// platformGLRecorder<F>{function}(arguments...): records the call when a
// frame is being recorded (true); otherwise marks the next frame as changed
// and returns false, and the caller carries the call out itself.
template <typename F>
struct platformGLRecorder;

template <typename... A>
struct platformGLRecorder<void (*)(A...)> {
  static_assert(sizeof...(A) <= 6, "a recorded call has at most six arguments");
  void (*function)(A...);

  bool operator()(A... a) const {
    if (!PlatformGLFrameRecording()) {
      PlatformGLFrameInvalidate();
      return false;
    }
    platformGLCall call;
    call.function = reinterpret_cast<void*>(function);
    call.replay = &Replay;
    size_t i = 0;
    ((Pack(call.args[i++], a)), ...);
    PlatformGLFrameRecord(call);
    return true;
  }

  template <typename T>
  static void Pack(uint64_t& slot, T value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint64_t));
    std::memcpy(&slot, &value, sizeof(T));
  }
  template <typename T>
  static T Unpack(uint64_t slot) {
    T value;
    std::memcpy(&value, &slot, sizeof(T));
    return value;
  }
  template <size_t... I>
  static void Call(const platformGLCall& c, std::index_sequence<I...>) {
    reinterpret_cast<void (*)(A...)>(c.function)(Unpack<A>(c.args[I])...);
  }
  static void Replay(const platformGLCall& c) { Call(c, std::index_sequence_for<A...>{}); }
};

template <typename F>
platformGLRecorder<std::remove_cv_t<F>> PlatformGLRecorder(F function) {
  return {function};
}
