// Bitmap fonts (FOT files) drawn as glyph models on a display.
// Interim: opening checks that the font file can be found; glyphs, measuring
// and drawing arrive with the graphics modules.
#pragma once

#include <cstdint>
#include <string>

using fontId = int32_t;

void FontStart();
void FontStop();
// The font's id, or 0 after logging why it could not be opened.
fontId FontOpen(int32_t display, const std::string& fileName);
