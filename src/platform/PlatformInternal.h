// Shared between the platform's own source files; not for other modules.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Platform.h"
#include "platform/PlatformGLDamage.h"

union SDL_Event;

// Where a render window's picture lies in the window. The game draws a
// picture of the size it gave the window (its game size); when the window
// has another size (full screen on a desktop of another size, or a window
// manager that sized the window itself) the picture is scaled to fit the
// window, keeping its shape, and centred between black bars.
struct platformLetterbox {
  double scale = 1;                                  // window pixels per picture pixel
  int32_t left = 0, top = 0, width = 0, height = 0;  // window pixels, from the top-left corner
};
// The letterbox of a gameWidth x gameHeight picture in a window of the given
// size; false (and the picture unscaled at the top-left) when a size is not
// positive.
bool PlatformLetterboxGet(int32_t gameWidth, int32_t gameHeight, int32_t windowWidth, int32_t windowHeight,
                          platformLetterbox& out);

// The render window whose OpenGL context is current, for the entry points
// that work in window pixels (viewport, read-back).
struct platformGLTarget {
  int32_t gameWidth = 0, gameHeight = 0;          // the picture's size
  int32_t drawableWidth = 0, drawableHeight = 0;  // the window's
  std::array<int32_t, 4>* viewport = nullptr;     // the viewport as the game set it, in picture pixels
  bool Scaled() const { return gameWidth != drawableWidth || gameHeight != drawableHeight; }
};
// False when no render window's context is current.
bool PlatformGLCurrentTarget(platformGLTarget& out);

// Maps a pointer position in window pixels to the window's game pixels
// (changes it only for a window whose picture is scaled).
void PlatformMapPointer(uint32_t window, int& x, int& y);
// A window changed its size (the window system says so): the next frame
// takes the new size.
void PlatformWindowSizeChanged(uint32_t window);
// Destroys every window and context and forgets the monitors and joysticks;
// called before SDL stops.
void PlatformVideoReset();
// Brackets a message box: while watched, a child forked for the box is
// recorded so that a termination signal can end it (PlatformSignals.cpp).
void PlatformBoxChildWatch(bool watch);

// Turns SDL's joystick messages into the platform's (opening a joystick
// that was plugged in, closing one that was pulled out); false for other
// messages.
bool PlatformJoystickTranslate(const SDL_Event& s, platformEvent& e);
// Closes the joysticks, stops the service and forgets made-up joysticks;
// called before SDL stops.
void PlatformJoysticksReset();

// How frames are shown (PlatformGLPresent.cpp). Use is called after a
// context was made current. KeepsPicture tells whether the current context
// shows frames by copying rectangles of its back buffer, which then keeps
// the picture on the screen; PresentRectangles copies them (false, nothing
// copied, when the context swaps instead).
void PlatformGLPresentUse(platformGLContext context);
bool PlatformGLPresentKeepsPicture();
bool PlatformGLPresentRectangles(std::span<const glBox> boxes);
void PlatformGLPresentForget(platformGLContext context);
void PlatformGLPresentsForget();

// The rectangles the frame last drawn changed, to be shown; no value when
// it was drawn whole (PlatformGLFrame.cpp).
std::optional<std::vector<glBox>> PlatformGLFrameChanged();
// The back buffer holds nothing certain any more, nor the window what was
// last drawn (after a swap at a new size): the next frame is drawn whole and
// presented, even when it is the same as the last.
void PlatformGLFrameBackBufferLost();

// For drawing a frame only where it changed (PlatformGL.cpp). Geometry gives
// how the game's viewport lies in the current window, the whole window's box
// and the picture's box inside its bars; false without a current window.
bool PlatformGLWindowGeometry(glViewportMap& viewport, glBox& window, glBox& picture);
// The matrices and the viewport (window pixels) as OpenGL holds them now.
void PlatformGLReadState(std::array<glMatrix, 3>& matrices, glBox& viewport);
// Carries out a frame's calls once per box, drawing cut to the box, each time
// from the state the frame began in; with no box, once with nothing drawn
// (the state still ends as the calls leave it).
void PlatformGLReplayClipped(std::span<const platformGLCall> calls, std::span<const glBox> boxes);
