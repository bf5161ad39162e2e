// Speech bubbles: agents speak in comic-style bubbles built from nine frame
// pieces and a tail, with the text wrapped into lines of about equal width
// and drawn in the game font "Bin\Common\Fonts\Cubes.fot". With the "Large
// Bubble Text" setting on, a speech started then is laid out and drawn in
// the game's large font "Bin\Common\Fonts\Cubes Large.fot" (the normal font
// when the game has none): the same line width holds fewer words, so the
// bubble grows taller rather than wider.
//
// Bubble artwork comes in numbered types; a type is eleven images "<prefix>
// Top Left.gif" ... "<prefix> Tail Point Right.gif", each scaled by one half.
// A piece's extents less one unit are the grid step, so neighbouring pieces
// overlap by one unit. AgentSay lays a bubble out once, when the speech
// starts, into the agent's dialog record: lines, grid size, position above
// the agent's feet (moved by the agent's dialog offset), the tail, and the
// end time (75 ms a character at a speed of 100 %, or the voice line's own
// length). The bubble is kept on the 1280 x 800 picture, shifted by the
// global dialog offset that is added to every bubble when drawn.
//
// A speech ends at an agent update once its time is over and its voice has
// stopped (AgentSpeechUpdate), completing the speech action the script waits
// on. DialogAdvance ends every speech at the next update.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/rynModel.h"
#include "script/rynScript.h"

enum bubblePiece : int32_t {
  kPieceTopLeft = 0,
  kPieceTop,
  kPieceTopRight,
  kPieceLeft,
  kPieceCenter,
  kPieceRight,
  kPieceBottomLeft,
  kPieceBottom,
  kPieceBottomRight,
  kPieceTailLeft,
  kPieceTailRight,
  kPieceCount
};

struct bubbleType {
  int32_t pieceWidth = 0;
  int32_t pieceHeight = 0;
  std::array<modelId, kPieceCount> pieces{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Start-up: no bubble types, offset (0, 0).
void DialogReset();
void BubbleTypeOpen(int32_t type, const std::string& prefix);
// Deletes every piece of every type, from the last type.
void BubbleTypesClose();
int32_t BubbleTypeCount();
const bubbleType* BubbleTypeGet(int32_t type);

void DialogSetOffset(int32_t x, int32_t y);
int32_t DialogOffsetX();
int32_t DialogOffsetY();

// Wraps upper-cased text into lines of about equal width near lineWidth,
// measured by `width` (spaceWidth is the width of a blank).
std::vector<std::string> DialogWrap(const std::string& text, int32_t lineWidth,
                                    const std::function<int32_t(const std::string&)>& width, int32_t spaceWidth);

void AgentSay(scriptId script, int32_t thread, const std::string& agentName, const std::string& voiceFile,
              const std::string& text, const std::string& lipSyncText, int32_t type, bool tail, int32_t lineWidth,
              bool lipSync);
void AgentRenderDialog(int32_t agentIndex);
// Draws every agent's bubble in table order (the render procedure).
void DialogRender();
void DialogAdvance();
// Ends the agent's speech when its time is over and its voice has stopped.
void AgentSpeechUpdate(int32_t agentIndex);
