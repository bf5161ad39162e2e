// Shared by the demo's painters: where pictures go, and the painters.
#pragma once

#include <string>

#include "canvas.h"

// OUTDIR/relative, with its folders created.
std::string Out(const std::string& relative);

void PaintCharacters();
void PaintItems();
