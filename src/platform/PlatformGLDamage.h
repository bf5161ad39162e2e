// Where two frames differ, from their recorded OpenGL calls.
//
// A frame's calls are read as a list of drawings: each glBegin ... glEnd
// (also inside a called display list) and each glClear. A drawing gets the
// box of window pixels it can touch, from its vertices carried through the
// matrices and the viewport, and a key: a hash of its own calls and of all
// the state it is drawn with (every state call's last arguments, the
// matrices, the viewport). Two drawings with the same key and box put the
// same pixels in the same place.
//
// The drawings of the frame on the screen and of the next one are matched in
// order (their longest common run); every pixel that only matched drawings
// cover gets the same value in both frames, since a frame begins by clearing
// the whole picture. The boxes of the drawings left over are where the next
// frame must be drawn. The state a frame starts from is carried from frame to
// frame (glState); when something the calls do not tell was changed between
// frames, or a drawing's place cannot be told (an unknown matrix, a scissor
// box, a texture setting changed inside the frame), the frame is not exact and
// is drawn whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/PlatformGLFrame.h"

// A rectangle of window pixels in OpenGL's orientation (rows counted from
// the bottom): x0, y0 inside, x1, y1 just outside.
struct glBox {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int64_t Area() const { return Empty() ? 0 : (x1 - x0) * (y1 - y0); }
  bool operator==(const glBox&) const = default;
};

glBox PlatformGLBoxUnion(const glBox& a, const glBox& b);
glBox PlatformGLBoxIntersection(const glBox& a, const glBox& b);

struct glDrawing {
  uint64_t key = 0;
  glBox box;
};

struct glFrameDrawings {
  std::vector<glDrawing> drawings;
  bool exact = true;  // every drawing's box and key are known
};

struct glMatrix {
  std::array<double, 16> m{};  // column by column, as OpenGL keeps it
  bool known = false;
};

// The drawing state the recorded calls set, as far as a frame's drawings
// depend on it.
struct glState {
  uint64_t generation = 0;                      // changes whenever the state is no longer known
  uint32_t matrixMode = 0x1700;                 // GL_MODELVIEW
  std::array<std::vector<glMatrix>, 3> stacks;  // modelview, projection, texture
  glBox viewport;
  bool viewportKnown = false;
  float lineWidth = 1, pointSize = 1;
  std::map<uint64_t, std::array<uint64_t, 7>> slots;                 // what each state call last set
  std::vector<std::map<uint64_t, std::array<uint64_t, 7>>> attribs;  // glPushAttrib's copies
};

// Forgets everything: the state becomes unknown (a new generation), with
// the matrices and the viewport given when they could be read.
void PlatformGLStateReset(glState& state, const std::optional<std::array<glMatrix, 3>>& matrices,
                          std::optional<glBox> viewport);

// How the game's viewport (picture pixels) lies in the window; the calls
// carry the game's numbers.
using glViewportMap = std::function<glBox(int32_t x, int32_t y, int32_t width, int32_t height)>;
// The calls kept for each display list.
using glListCalls = std::unordered_map<uint32_t, std::vector<platformGLCall>>;

// Reads a frame's calls from the state it starts in; leaves the state the
// frame ends in. window is the whole window's box (what glClear covers).
glFrameDrawings PlatformGLFrameDrawings(std::span<const platformGLCall> calls, glState& state,
                                        const glViewportMap& viewport, const glListCalls& lists, glBox window);

// The rectangles (at most `most`, inside `picture`) where next differs from
// shown; nothing when they do not differ, and no value when the next frame
// is to be drawn whole (a frame not exact, or changes over much of the
// picture).
std::optional<std::vector<glBox>> PlatformGLDamage(const glFrameDrawings& shown, const glFrameDrawings& next,
                                                   glBox picture, size_t most);
