// Bitmap fonts drawn as glyph models.
//
// A font is read from an FOT file (rynFontFile) onto a display: its image
// chunks become the tiles of one texture, and every character becomes a small
// compiled model textured from its cell of a tile. Drawing a text moves each
// character's one glyph model to the pen position and draws it, all glyphs of
// the text in one batch (ModelDrawPlaced: one begin/end per run of glyphs on
// the same tile); a character of width w advances the pen by w - 1.
// Characters outside the font's range are skipped. Fonts are found by file name (one font per file per display)
// and by the font's own name. After a display switch the tiles are re-read
// from the file through the rebuilder this module registers with rynModel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/rynModel.h"

using fontId = int32_t;

void FontStart();
void FontStop();

void FontDisplayAdd(displayId display);
void FontDisplayRemove(displayId display);

// The font's id, or 0 after logging why it could not be opened.
fontId FontOpen(displayId display, const std::string& fileName);
void FontDelete(fontId id);
int32_t FontGetHeight(fontId id);
fontId FontFindByName(displayId display, const std::string& fileName);
fontId FontFindByFontName(displayId display, const std::string& fontName);
int32_t FontTextWidth(fontId id, const std::string& text);
void FontSetColour(fontId id, uint32_t colour);
std::vector<std::string> FontWrap(fontId id, int32_t width, const std::string& text);
void FontDrawText(fontId id, float x, float y, const std::string& text, int32_t maximumWidth = 0);
void FontDrawLines(fontId id, float x, float y, const std::vector<std::string>& lines, int32_t firstLine,
                   int32_t maximumHeight = 0);
void FontDrawWrapped(fontId id, float x, float y, const std::string& text, int32_t width);

// Re-reading a font's tiles after a display switch: FontRebuildStart opens the
// file at its first image chunk (handle 0 on failure), FontRebuildTexel reads
// the next image into a tile, FontRebuildEnd closes the file.
fontId FontRebuildStart(displayId display, const std::string& fileName, int32_t& handle);
bool FontRebuildTexel(fontId id, int32_t handle, textureId texture, int32_t tile);
void FontRebuildEnd(int32_t handle);

// The glyph model of a character code, or -1 (for tests and tools).
modelId FontGlyphModel(fontId id, uint8_t code);
