// Shared by the demo's painters: where pictures go, and the painters.
#pragma once

#include <string>

#include "canvas.h"

// OUTDIR/relative, with its folders created.
std::string Out(const std::string& relative);

// Half the width of a character's body picture, in picture pixels at 100 %.
constexpr int kAgentHalfWidth = 45;

void PaintCharacters();
void PaintItems();
