// Where two recorded frames differ: frames written as calls, read without a
// window, and the rectangles to draw again checked.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/PlatformGLDamage.h"

namespace {

template <typename... A>
platformGLCall Call(glOp op, A... args) {
  platformGLCall c;
  c.op = op;
  size_t i = 0;
  ((std::memcpy(&c.args[i++], &args, sizeof args)), ...);
  return c;
}

constexpr glBox kWindow{0, 0, 640, 480};

// A frame as the engine draws one: clear, a 640 x 480 picture projection
// (y down), a background quad, then quads at places and a texture each.
struct quad {
  float x, y, w, h;
  GLuint texture;
  float rotation = 0;
};

std::vector<platformGLCall> Frame(const std::vector<quad>& quads) {
  std::vector<platformGLCall> f{
      Call(glOp::glClear, GLbitfield(GL_COLOR_BUFFER_BIT)),
      Call(glOp::glViewport, GLint(0), GLint(0), GLsizei(640), GLsizei(480)),
      Call(glOp::glMatrixMode, GLenum(GL_PROJECTION)),
      Call(glOp::glLoadIdentity),
      Call(glOp::glOrtho, 0.0, 640.0, 480.0, 0.0, -500.0, 500.0),
      Call(glOp::glMatrixMode, GLenum(GL_MODELVIEW)),
      Call(glOp::glLoadIdentity),
  };
  for (const quad& q : quads) {
    f.push_back(Call(glOp::glBindTexture, GLenum(GL_TEXTURE_2D), q.texture));
    f.push_back(Call(glOp::glPushMatrix));
    f.push_back(Call(glOp::glTranslatef, q.x, q.y, 0.0f));
    if (q.rotation != 0) f.push_back(Call(glOp::glRotatef, q.rotation, 0.0f, 0.0f, 1.0f));
    f.push_back(Call(glOp::glBegin, GLenum(GL_QUADS)));
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {q.w, 0.0f}, {q.w, q.h}, {0.0f, q.h}}) {
      f.push_back(Call(glOp::glTexCoord2f, x / q.w, y / q.h));
      f.push_back(Call(glOp::glVertex2f, x, y));
    }
    f.push_back(Call(glOp::glEnd));
    f.push_back(Call(glOp::glPopMatrix));
  }
  return f;
}

struct reader {
  glState state;
  glListCalls lists;
  glFrameDrawings Read(const std::vector<platformGLCall>& calls) {
    const glViewportMap same = [](int32_t x, int32_t y, int32_t w, int32_t h) {
      return glBox{x, y, int64_t(x) + w, int64_t(y) + h};
    };
    return PlatformGLFrameDrawings(calls, state, same, lists, kWindow);
  }
};

std::optional<std::vector<glBox>> Damage(const std::vector<quad>& before, const std::vector<quad>& after) {
  reader r;
  PlatformGLStateReset(r.state, std::nullopt, std::nullopt);
  // The first frame after a reset starts from unknown state; the next one
  // starts from what it left, as every frame after it does.
  r.Read(Frame(before));
  const glFrameDrawings shown = r.Read(Frame(before));
  const glFrameDrawings next = r.Read(Frame(after));
  return PlatformGLDamage(shown, next, kWindow, 3);
}

// A box in OpenGL's rows (from the bottom) for a rectangle given from the
// top, with the two pixels' margin every drawing gets.
glBox FromTop(int64_t x, int64_t y, int64_t w, int64_t h) { return {x - 2, 480 - y - h - 2, x + w + 2, 480 - y + 2}; }

// The same box but for an edge rounded the other way.
bool Near(const glBox& a, const glBox& b) {
  return std::abs(a.x0 - b.x0) <= 1 && std::abs(a.y0 - b.y0) <= 1 && std::abs(a.x1 - b.x1) <= 1 &&
         std::abs(a.y1 - b.y1) <= 1;
}

TEST(GLDamageTest, OnlyWhatMovedOrChangedIsDrawnAgain) {
  const quad background{0, 0, 640, 480, 1};
  const quad pointer{300, 200, 16, 16, 2};
  const quad agent{100, 300, 40, 90, 3};
  struct {
    const char* what;
    std::vector<quad> before, after;
    std::optional<std::vector<glBox>> expected;
  } cases[] = {
      {"nothing changed", {background, agent, pointer}, {background, agent, pointer}, std::vector<glBox>{}},
      {"the pointer moved",
       {background, agent, pointer},
       {background, agent, {310, 200, 16, 16, 2}},
       std::vector<glBox>{FromTop(300, 200, 26, 16)}},
      {"the agent's picture changed, far from the moving pointer",
       {background, agent, pointer},
       {background, {100, 300, 40, 90, 4}, {500, 40, 16, 16, 2}},
       std::vector<glBox>{FromTop(100, 300, 40, 90), FromTop(300, 200, 16, 16), FromTop(500, 40, 16, 16)}},
      {"a drawing taken away",
       {background, agent, pointer},
       {background, pointer},
       std::vector<glBox>{FromTop(100, 300, 40, 90)}},
      {"the background changed: all of it", {background, pointer}, {{0, 0, 640, 480, 5}, pointer}, std::nullopt},
      {"a turned drawing covers its turned corners",
       {background},
       {background, {320, 240, 100, 100, 2, 90}},
       std::vector<glBox>{FromTop(220, 240, 100, 100)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto damage = Damage(c.before, c.after);
    ASSERT_EQ(damage.has_value(), c.expected.has_value());
    if (!damage) continue;
    std::vector<glBox> got = *damage, want = *c.expected;
    const auto order = [](const glBox& a, const glBox& b) { return std::tie(a.x0, a.y0) < std::tie(b.x0, b.y0); };
    std::sort(got.begin(), got.end(), order);
    std::sort(want.begin(), want.end(), order);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Near(got[i], want[i])) << i;
  }
  // Overlapping drawings swapped in the order: where they overlap changes.
  const quad over{110, 320, 16, 16, 2};
  const auto swapped = Damage({background, agent, over}, {background, over, agent});
  ASSERT_TRUE(swapped);
  ASSERT_EQ(swapped->size(), 1u);
  const glBox overlap = FromTop(110, 320, 16, 16);
  EXPECT_EQ(PlatformGLBoxIntersection(swapped->front(), overlap), overlap);
}

TEST(GLDamageTest, StateAStateCallLeavesBehindDecidesTheDrawingsAfterIt) {
  // The same quad with the same calls, after a colour set in one frame and
  // not the other: the quad differs although its own calls do not.
  reader r;
  PlatformGLStateReset(r.state, std::nullopt, std::nullopt);
  std::vector<platformGLCall> plain = Frame({{10, 10, 20, 20, 1}});
  r.Read(plain);
  std::vector<platformGLCall> red = plain;
  red.insert(red.begin() + 1, Call(glOp::glColor4ub, GLubyte(255), GLubyte(0), GLubyte(0), GLubyte(255)));
  const glFrameDrawings a = r.Read(plain);
  const glFrameDrawings b = r.Read(red);
  auto damage = PlatformGLDamage(a, b, kWindow, 3);
  ASSERT_TRUE(damage);
  ASSERT_EQ(damage->size(), 1u);
  EXPECT_TRUE(Near(damage->front(), FromTop(10, 10, 20, 20)));
  // Drawn again with the colour carried over from the last frame (no colour
  // call), the quad is red still: nothing differs.
  const glFrameDrawings c = r.Read(plain);
  damage = PlatformGLDamage(b, c, kWindow, 3);
  ASSERT_TRUE(damage);
  EXPECT_TRUE(damage->empty());

  // Colours set by calls of two kinds replace one another: the later wins.
  std::vector<platformGLCall> redThenWhite = plain, whiteThenRed = plain;
  const platformGLCall redCall = Call(glOp::glColor4ub, GLubyte(255), GLubyte(0), GLubyte(0), GLubyte(255));
  const platformGLCall whiteCall = Call(glOp::glColor3f, 1.0f, 1.0f, 1.0f);
  redThenWhite.insert(redThenWhite.begin() + 1, {redCall, whiteCall});
  whiteThenRed.insert(whiteThenRed.begin() + 1, {whiteCall, redCall});
  const glFrameDrawings d = r.Read(redThenWhite);
  const glFrameDrawings e = r.Read(whiteThenRed);
  damage = PlatformGLDamage(d, e, kWindow, 3);
  ASSERT_TRUE(damage);
  ASSERT_EQ(damage->size(), 1u);
  EXPECT_TRUE(Near(damage->front(), FromTop(10, 10, 20, 20)));
}

TEST(GLDamageTest, WhatCannotBePlacedIsDrawnWhole) {
  reader r;
  // Matrices never set: a quad's place is unknown.
  PlatformGLStateReset(r.state, std::nullopt, std::nullopt);
  std::vector<platformGLCall> unplaced{Call(glOp::glBegin, GLenum(GL_QUADS)), Call(glOp::glVertex2f, 1.0f, 1.0f),
                                       Call(glOp::glEnd)};
  EXPECT_FALSE(r.Read(unplaced).exact);

  // A scissor box, a texture setting inside the frame and a glBegin never
  // ended: drawn whole.
  const std::vector<std::vector<platformGLCall>> extras{
      {Call(glOp::glEnable, GLenum(GL_SCISSOR_TEST))},
      {Call(glOp::glScissor, GLint(0), GLint(0), GLsizei(5), GLsizei(5))},
      {Call(glOp::glTexParameteri, GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MAG_FILTER), GLint(GL_NEAREST))},
      {Call(glOp::glBegin, GLenum(GL_QUADS)), Call(glOp::glVertex2f, 1.0f, 1.0f)},
  };
  for (const auto& extra : extras) {
    std::vector<platformGLCall> frame = Frame({{10, 10, 20, 20, 1}});
    frame.insert(frame.end(), extra.begin(), extra.end());
    const glFrameDrawings shown = r.Read(Frame({{10, 10, 20, 20, 1}}));
    const glFrameDrawings next = r.Read(frame);
    EXPECT_FALSE(next.exact);
    EXPECT_FALSE(PlatformGLDamage(shown, next, kWindow, 3));
  }

  // A display list whose calls were not kept: its whole viewport.
  std::vector<platformGLCall> withList = Frame({});
  withList.push_back(Call(glOp::glCallList, GLuint(7)));
  const glFrameDrawings a = r.Read(Frame({}));
  const glFrameDrawings b = r.Read(withList);
  auto damage = PlatformGLDamage(a, b, kWindow, 3);
  EXPECT_FALSE(damage) << "the whole picture changed";
  // With its calls kept, the list's own quad.
  r.lists[7] = {Call(glOp::glBegin, GLenum(GL_QUADS)), Call(glOp::glVertex2f, 50.0f, 60.0f),
                Call(glOp::glVertex2f, 70.0f, 60.0f), Call(glOp::glVertex2f, 70.0f, 80.0f), Call(glOp::glEnd)};
  const glFrameDrawings c = r.Read(withList);
  const glFrameDrawings d = r.Read(Frame({}));
  damage = PlatformGLDamage(c, d, kWindow, 3);
  ASSERT_TRUE(damage);
  ASSERT_EQ(damage->size(), 1u);
  EXPECT_TRUE(Near(damage->front(), FromTop(50, 60, 20, 20)));
}

TEST(GLDamageTest, ManyScatteredChangesAreJoinedIntoAFewRectangles) {
  std::vector<quad> before{{0, 0, 640, 480, 1}}, after{{0, 0, 640, 480, 1}};
  for (int i = 0; i < 8; ++i) {
    before.push_back({float(20 + 70 * i), float(20 + 50 * i), 10, 10, 2});
    after.push_back({float(20 + 70 * i), float(20 + 50 * i), 10, 10, 3});
  }
  const auto damage = Damage(before, after);
  ASSERT_TRUE(damage);
  EXPECT_LE(damage->size(), 3u);
  // Every changed quad lies inside one of them.
  for (int i = 0; i < 8; ++i) {
    const glBox q = FromTop(20 + 70 * i, 20 + 50 * i, 10, 10);
    bool inside = false;
    for (const glBox& b : *damage) inside = inside || PlatformGLBoxIntersection(q, b) == q;
    EXPECT_TRUE(inside) << i;
  }
}

}  // namespace
