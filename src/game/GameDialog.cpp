/*
 * Lays out, times, draws and ends the agents' speech bubbles. AgentSay does the whole layout once,
 * wrapping the text, counting the grid pieces, fixing the place and the end time, and moves the
 * result into the agent's record; rendering then only reads that record and adds the global
 * offset. The bubble artwork and the offset are shared by all speeches, so a type has to be opened
 * before a speech can use it. An end time of 0 in the record means that the agent isn't speaking.
 * DialogAdvance merely shortens a speech, while AgentSpeechUpdate is what clears it and completes
 * its script action.
 */
#include "game/GameDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/rynAudio.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "game/GameActions.h"
#include "game/GameAgents.h"
#include "game/GameOptions.h"
#include "game/GameShell.h"
#include "graphics/rynFont.h"
#include "state/rynState.h"

namespace {

constexpr stateId kGameState = 6;
constexpr int32_t kPictureWidth = 1280;
// Offsets beyond this many pixels show nothing more; bounding them keeps
// every bubble coordinate's sum inside 32 bits.
constexpr int32_t kOffsetLimit = 1 << 24;
constexpr int32_t kPictureHeight = 800;
constexpr int32_t kSpeechAction = 2;

const char* const kPieceFiles[kPieceCount] = {
    " Top Left.gif",        " Top.gif",         " Top Right.gif", " Left.gif",         " Center.gif",
    " Right.gif",           " Bottom Left.gif", " Bottom.gif",    " Bottom Right.gif", " Tail Point Left.gif",
    " Tail Point Right.gif"};

// A type's number is its index in the table. BubbleTypeGet hands out pointers into this vector, so
// a pointer must not be kept across BubbleTypeOpen or BubbleTypesClose, which may move or destroy
// the entries.
struct dialogState {
  std::vector<bubbleType> types;
  int32_t offsetX = 0, offsetY = 0;
};
dialogState g;

fontId GameFont() { return FontFindByName(GamePrimaryDisplay(), "Bin\\Common\\Fonts\\Cubes.fot"); }

// A bubble's font: the large game font when the speech was laid out for it
// and the game has one, else the game font.
fontId BubbleFont(bool large) {
  const fontId big = large ? FontFindByName(GamePrimaryDisplay(), kGameLargeFontFile) : 0;
  return big > 0 ? big : GameFont();
}

// Rounds up for positive values: 250 pixels in steps of 31 need (250 + 30) / 31 = 9 columns. A
// step of zero or less gives 0 instead of dividing.
int32_t CeilDiv(int64_t a, int64_t b) { return b > 0 ? int32_t((a + b - 1) / b) : 0; }

// Strips blanks only, not tabs or line ends; text of nothing but blanks becomes empty.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Ids of zero or less are skipped, since a piece that could not be opened is stored as -1; the
// rest of the bubble still draws.
void DrawPiece(modelId piece, int32_t x, int32_t y) {
  if (piece <= 0) return;
  ModelSetPosition(piece, float(x), float(y), -5);
  ModelDraw(piece);
}

// A script's offset times a scale, rounded: bounded first, since either
// may be anything.
int64_t ScaledOffset(int32_t offset, float scale) {
  const double v = double(offset) * double(scale);
  // v == v fails only for NaN, which clamp would let through and llround cannot convert; such an
  // offset counts as 0.
  return v == v ? std::llround(std::clamp(v, -double(kOffsetLimit), double(kOffsetLimit))) : 0;
}

int32_t Clamp32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The bubble's tail and its place, and the bubble kept on the picture. The
// sums are taken in 64 bits: the agent may stand anywhere a script or a
// save put it.
void PlaceBubble(dialog& d, const agent& a, const bubbleType& type, int32_t mw, int32_t lineHeight) {
  const int64_t pw = type.pieceWidth, ph = type.pieceHeight;
  // The grid is the text's columns and rows plus a border piece on either side, hence the two
  // extra steps each way.
  const int64_t w = pw * (d.columns + 2), h = ph * (d.rows + 2);
  const int64_t lines = int64_t(d.lines.size());
  int64_t x = a.x + ScaledOffset(a.dialogOffsetX, a.scale) - (2 * pw + mw) / 2;
  int64_t y = a.y + ScaledOffset(a.dialogOffsetY, a.scale) - lines * lineHeight - 2 * ph;
  int64_t tailX;
  // The tail starts one step right of the middle for these cycles and two steps left of it for the
  // others, but never over a corner column. With a step of 31 and 9 columns the width is 341, so
  // the tail sits at 170 + 31 = 201; with 1 column the width is 93 and 77 is pulled back to 31.
  if (a.currentCycle == 0 || a.currentCycle == 2) {
    d.tailModel = type.pieces[kPieceTailLeft];
    tailX = w / 2 + pw;
    if (tailX + pw >= w - pw) tailX = w - 2 * pw;
  } else {
    d.tailModel = type.pieces[kPieceTailRight];
    tailX = w / 2 - 2 * pw;
    if (tailX < pw) tailX = pw;
  }
  // The offset is added again when drawing, so the limits are shifted against it: with an offset
  // of 100 the left edge may go down to -100.
  const int64_t ox = g.offsetX, oy = g.offsetY;
  if (x < -ox) {
    // The tail moves against the bubble, so it keeps its place in the picture beside the speaker.
    // A bubble at -40 with no offset goes to 0 and its tail 40 to the left within it.
    tailX += ox + x;
    x = -ox;
  }
  if (x + w > kPictureWidth - ox) {
    tailX += x + w + ox - kPictureWidth;
    x = kPictureWidth - w - ox;
  }
  if (y < -oy) y = -oy;
  if (y + h > kPictureHeight - oy) y = kPictureHeight - h - oy;
  d.x = Clamp32(x);
  d.y = Clamp32(y);
  d.tailX = Clamp32(tailX);
}

}  // namespace

// Models still in the table are forgotten here, not deleted; BubbleTypesClose does that and has to
// come first if types are open.
void DialogReset() { g = {}; }

// The table grows up to the given number, so lower numbers may exist as blank types with no pieces
// and a step of 0. Opening a type again loads only the pieces it still lacks.
void BubbleTypeOpen(int32_t type, const std::string& prefix) {
  if (type < 0) return;
  while (size_t(type) >= g.types.size()) g.types.emplace_back();
  bubbleType& b = g.types[size_t(type)];
  for (int32_t i = 0; i < kPieceCount; ++i) {
    modelId& piece = b.pieces[size_t(i)];
    if (piece > 0) continue;
    piece = ModelOpen(GamePrimaryDisplay(), prefix + kPieceFiles[i], true);
    if (piece > 0)
      ModelScale(piece, 0.5f);
    else
      piece = -1;
  }
  // The top left piece sets the step for the whole grid, measured after the scaling above: a
  // scaled width of 32 gives a step of 31.
  b.pieceWidth = int32_t(std::lround(ModelGetWidth(b.pieces[kPieceTopLeft]))) - 1;
  b.pieceHeight = int32_t(std::lround(ModelGetHeight(b.pieces[kPieceTopLeft]))) - 1;
}

void BubbleTypesClose() {
  for (size_t t = g.types.size(); t-- > 0;)
    for (modelId& piece : g.types[t].pieces)
      if (piece > 0) ModelDelete(piece);
  g.types.clear();
}

int32_t BubbleTypeCount() { return int32_t(g.types.size()); }

// Null only for a number outside the table; a blank type within it is returned like any other.
const bubbleType* BubbleTypeGet(int32_t type) {
  return type >= 0 && size_t(type) < g.types.size() ? &g.types[size_t(type)] : nullptr;
}

// Bubbles already placed aren't fitted to the picture again; a new offset simply shifts them at
// the next drawing.
void DialogSetOffset(int32_t x, int32_t y) {
  g.offsetX = std::clamp(x, -kOffsetLimit, kOffsetLimit);
  g.offsetY = std::clamp(y, -kOffsetLimit, kOffsetLimit);
}
int32_t DialogOffsetX() { return g.offsetX; }
int32_t DialogOffsetY() { return g.offsetY; }

std::vector<std::string> DialogWrap(const std::string& text, int32_t lineWidth,
                                    const std::function<int32_t(const std::string&)>& width, int32_t spaceWidth) {
  // The added blank ends the last word, so the loop needs no special case after it.
  const std::string whole = UtilUpperCase(text) + " ";
  std::vector<std::string> words;
  std::string word;
  for (char c : whole) {
    if (c == ' ') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  const int64_t total = width(whole);
  // The line count is rounded up and the text shared out evenly: 900 pixels at a line width of 400
  // make 3 lines with a target of 300, not two full lines and a short one.
  const int64_t count = std::max<int64_t>(1, lineWidth > 0 ? (total + lineWidth - 1) / lineWidth : 1);
  const int64_t target = std::llround(double(total) / double(count));
  std::vector<std::string> lines;
  std::string line;
  // Starting one blank below zero cancels the blank counted before the first word of a line.
  int64_t used = -spaceWidth;
  for (const std::string& w : words) {
    const int64_t h = width(w);
    if (used + spaceWidth + h <= target) {
      line += " " + w;
      used += h + spaceWidth;
    } else if (used + spaceWidth + h - target < target - used) {
      line += " " + w;
      lines.push_back(Trim(line));
      line.clear();
      used = -spaceWidth;
    } else {
      lines.push_back(Trim(line));
      line = w;
      used = h;
    }
  }
  if (!line.empty()) lines.push_back(Trim(line));
  return lines;
}

void AgentSay(scriptId script, int32_t thread, const std::string& agentName, const std::string& voiceFile,
              const std::string& text, const std::string& lipSyncText, int32_t type, bool tail, int32_t lineWidth,
              bool lipSync) {
  const int32_t index = AgentFind(agentName);
  agent* a = AgentAt(index);
  if (!a) return;
  if (lineWidth == 0) lineWidth = 400;
  const bubbleType* bubble = BubbleTypeGet(type);
  if (!bubble) {
    LogError("AgentSay - Invalid bubble type \"" + std::to_string(type) + "\".  Dialog not run.");
    return;
  }
  const int32_t speed = GameOptions().speechBubbleSpeed;
  dialog d;
  d.text = text;
  d.lipSyncText = UtilUpperCase(lipSyncText.empty() ? text : lipSyncText);
  d.tail = tail;
  d.lipSync = lipSync;
  d.bubbleType = uint8_t(type);
  d.start = uint32_t(StateGetTime(kGameState));
  // Forty characters at a speed of 100 stay for 40 * 100 * 75 / 100 = 3000 ms; a smaller speed
  // value shortens the time.
  d.end = d.start + uint32_t(int64_t(d.lipSyncText.size()) * speed * 75 / 100);

  // Lines and the grid of pieces (a type without pieces still lays out).
  d.large = GameOptions().largeBubbleText;
  const fontId font = BubbleFont(d.large);
  const int32_t lineHeight = FontGetHeight(font) + 2;
  const auto measure = [font](const std::string& s) { return FontTextWidth(font, s); };
  const std::vector<std::string> lines = DialogWrap(text, lineWidth, measure, measure(" "));
  // A copy, so that the steps can be raised to at least 1 without changing the shared type; with a
  // step of 0 CeilDiv would give no columns.
  bubbleType grid = *bubble;
  grid.pieceWidth = std::max(1, grid.pieceWidth);
  grid.pieceHeight = std::max(1, grid.pieceHeight);
  int32_t mw = 0;
  for (const std::string& line : lines) mw = std::max(mw, measure(line));
  d.columns = CeilDiv(mw, grid.pieceWidth);
  // Widened to whole columns, because the lines are centred in the grid rather than in the widest
  // line.
  mw = grid.pieceWidth * d.columns;
  d.rows = CeilDiv(int64_t(lines.size()) * lineHeight, grid.pieceHeight);
  for (size_t i = 0; i < lines.size(); ++i)
    d.lines.push_back({lines[i], grid.pieceWidth + (mw - measure(lines[i])) / 2,
                       int32_t(i) * lineHeight + (grid.pieceHeight * d.rows - int32_t(lines.size()) * lineHeight) / 2});
  PlaceBubble(d, *a, grid, mw, lineHeight);

  // The voice: played when voices are heard; its length times the bubble.
  AudioClose(a->speech.voice);
  if (!voiceFile.empty()) {
    d.voice = 0;
    if (AudioVolumeGetVoice() > 0) {
      d.voice = AudioOpen(voiceFile, kAudioCategorySound, false, 1);
      if (d.voice > 0) AudioPlay(d.voice);
    }
    int64_t ms = AudioFileGetMS(voiceFile);
    if (ms != 0) {
      // A voice that isn't played has its length scaled by the bubble speed, 4000 ms at 50
      // becoming 2000; a played one keeps its real length. A length of 0 leaves the time worked
      // out from the text.
      if (d.voice < 1) ms = ms * speed / 100;
      d.end = d.start + uint32_t(ms);
    }
  }
  // This overwrites the earlier speech along with its voice id, which is why that voice is closed
  // beforehand.
  a->speech = std::move(d);
  a->speech.action = ActionAdd(script, thread, a->name, "", kSpeechAction);
}

void AgentRenderDialog(int32_t agentIndex) {
  const agent* a = AgentAt(agentIndex);
  if (!a) return;
  const dialog& d = a->speech;
  if (d.end == 0) return;
  // Bubbles are hidden only while this speech has an open voice and voices are audible; otherwise
  // the text would be lost altogether.
  if (!GameOptions().showSpeechBubbles && AudioVolumeGetVoice() > 0 && d.voice > 0) return;
  const bubbleType* type = BubbleTypeGet(d.bubbleType);
  if (!type) return;
  const auto& p = type->pieces;
  const int32_t pw = type->pieceWidth, ph = type->pieceHeight;
  const int32_t x = g.offsetX + d.x, y = g.offsetY + d.y;
  DrawPiece(p[kPieceTopLeft], x, y);
  for (int32_t r = 0; r < d.rows; ++r) {
    const int32_t rowY = y + ph * r;
    const bool first = r == 0, last = r == d.rows - 1;
    const modelId middle = first ? p[kPieceTop] : last ? p[kPieceBottom] : p[kPieceCenter];
    for (int32_t c = 0; c < d.columns; ++c) DrawPiece(middle, x + pw * (c + 1), rowY);
    const int32_t rightX = x + pw * (d.columns + 1);
    if (first) {
      DrawPiece(p[kPieceTopRight], rightX, rowY);
    } else if (last) {
      DrawPiece(p[kPieceBottomRight], rightX, rowY);
      if (d.tail) DrawPiece(d.tailModel, x + d.tailX, rowY);
    } else {
      DrawPiece(p[kPieceRight], rightX, rowY);
    }
    // Each pass draws the left piece of the row below, the top left one being drawn before the
    // loop. With 4 rows, passes 0 and 1 draw left edges and pass 2 the bottom left corner.
    if (r + 1 < d.rows) DrawPiece(r + 1 == d.rows - 1 ? p[kPieceBottomLeft] : p[kPieceLeft], x, rowY + ph);
  }
  // Chosen by the flag kept with the speech, not by the present setting, because the line
  // positions were measured in that font.
  const fontId font = BubbleFont(d.large);
  FontSetColour(font, 0xFF000000u);
  for (const dialogLine& line : d.lines) FontDrawText(font, float(x + line.x), float(y + line.y), line.text);
}

void DialogRender() {
  for (int32_t i = 0; i < AgentCount(); ++i) AgentRenderDialog(i);
}

void DialogAdvance() {
  const uint32_t now = uint32_t(StateGetTime(kGameState));
  for (int32_t i = 0; i < AgentCount(); ++i) {
    agent* a = AgentAt(i);
    if (a->speech.end == 0) continue;
    // The end is set to now rather than 0, so that AgentSpeechUpdate still completes the action
    // once the clock has moved on. The voice is stopped because that update waits while it plays.
    a->speech.end = now;
    if (a->speech.voice > 0) AudioStop(a->speech.voice);
  }
}

void AgentSpeechUpdate(int32_t agentIndex) {
  agent* a = AgentAt(agentIndex);
  if (!a || a->speech.end == 0) return;
  const uint32_t now = uint32_t(StateGetTime(kGameState));
  if (a->speech.end >= now) return;
  if (a->speech.voice > 0 && AudioGetStatus(a->speech.voice) == kAudioStatusPlaying) return;
  // Cleared before the action completes, since completing it may run the room script, which may
  // start a new speech or add agents. The agent pointer must not be used after the call.
  a->speech.end = 0;
  ActionDone(a->speech.action);
}
