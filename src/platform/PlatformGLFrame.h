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
//
// A frame that differs from the one presented before it is drawn only where
// it differs, when the window keeps its picture between frames (see
// PlatformGLPresent.cpp): the frame's drawings are compared with the last
// frame's (PlatformGLDamage.h), and the calls are carried out once per
// changed rectangle with drawing cut to it. Everywhere else the picture
// already holds what the frame would draw.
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
// Frames drawn only where they differed from the last, for measuring.
uint64_t PlatformGLFramesPartial();

// --- used by the entry points ---

// The recorded entry points, by name.
// clang-format off
enum class glOp : uint8_t {
  glAlphaFunc, glBegin, glBindTexture, glBlendFunc, glCallList, glClear, glClearColor, glClearDepth, glColor3f,
  glColor3ub, glColor4f, glColor4ub, glColorMask, glCullFace, glDepthFunc, glDepthMask, glDisable, glEnable, glEnd,
  glHint, glLineWidth, glLoadIdentity, glMatrixMode, glOrtho, glPixelStorei, glPointSize, glPopAttrib, glPopMatrix,
  glPushAttrib, glPushMatrix, glReadBuffer, glRotatef, glScalef, glScissor, glShadeModel, glTexCoord2f,
  glTexCoord2i, glTexEnvi, glTexParameterf, glTexParameteri, glTranslatef, glVertex2f, glVertex2i, glVertex3f,
  glVertex3i, glViewport,
};
// clang-format on

// One recorded call: the function and its arguments, bit for bit.
struct platformGLCall {
  void* function = nullptr;
  void (*replay)(const platformGLCall&) = nullptr;
  uint64_t args[6] = {};
  glOp op = glOp::glEnd;
};

// A call's argument as the type it was passed as.
template <typename T>
T PlatformGLArg(const platformGLCall& call, size_t index) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint64_t));
  T value;
  std::memcpy(&value, &call.args[index], sizeof(T));
  return value;
}
bool PlatformGLFrameRecording();
void PlatformGLFrameRecord(const platformGLCall& call);
// Carries out what was recorded; the rest of the frame runs as it comes.
void PlatformGLFrameFlush();
// Between glNewList and glEndList the calls that go into the list are kept,
// so that a frame that calls the list can tell what it draws.
void PlatformGLListBegin(uint32_t list);
void PlatformGLListEnd();
bool PlatformGLListCompiling();
void PlatformGLListRecord(const platformGLCall& call);
void PlatformGLListsDelete(uint32_t first, int32_t range);

// platformGLRecorder<F>{function, op}(arguments...): records the call when a
// frame is being recorded (true); otherwise marks the next frame as changed
// (and keeps the call when a display list is being compiled) and returns
// false, and the caller carries the call out itself.
template <typename F>
struct platformGLRecorder;

template <typename... A>
struct platformGLRecorder<void (*)(A...)> {
  static_assert(sizeof...(A) <= 6, "a recorded call has at most six arguments");
  void (*function)(A...);
  glOp op;

  bool operator()(A... a) const {
    const bool recording = PlatformGLFrameRecording();
    if (!recording) {
      PlatformGLFrameInvalidate();
      if (!PlatformGLListCompiling()) return false;
    }
    platformGLCall call;
    call.function = reinterpret_cast<void*>(function);
    call.replay = &Replay;
    call.op = op;
    size_t i = 0;
    ((Pack(call.args[i++], a)), ...);
    if (!recording) {
      PlatformGLListRecord(call);
      return false;
    }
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
platformGLRecorder<std::remove_cv_t<F>> PlatformGLRecorder(F function, glOp op) {
  return {function, op};
}
