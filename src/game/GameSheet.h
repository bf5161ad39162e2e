// The exposure-sheet reader: an agent's cycle of frames, read from its
// sheet without loading any image.
//
// Exposure sheet (text, lines end at a carriage return, line feeds skipped):
// "major.minor" version (major below 2, minor below 1), a positive frame
// count, then per frame the image file (relative to the sheet's folder), the
// number of key lines and the key lines: "sprite=x,y" (frame 0's feet),
// "prev=x,y", "next=x,y", "head=x,y" and "repeat=n". Each frame's feet point
// (anchor) is chained from frame 0 through the prev and next points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/rynModel.h"

// One frame of a cycle: its image file and its points from the sheet; the
// model and its size once an agent has loaded the image.
struct agentFrame {
  std::string file;
  modelId model = 0;
  int32_t width = 0, height = 0;
  int32_t prevX = 0, prevY = 0;
  int32_t nextX = 0, nextY = 0;
  int32_t headX = 0, headY = 0;
  bool hasHead = false;
  int32_t anchorX = 0, anchorY = 0;
  int32_t repeat = 0;
};

using cycle = std::vector<agentFrame>;

// Parses an exposure sheet into frames (no images are loaded); empty frames
// and false, with the reason logged, when the sheet cannot be read.
bool AnimationOpen(const std::string& fileName, cycle& frames);
