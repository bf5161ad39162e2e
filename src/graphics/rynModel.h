// Models and textures: everything the engine draws.
//
// A model is a list of triangles with a position, a rotation about the screen
// axis and a colour. Most models are image models: an image cut into tiles of
// 62 x 62 pixels, each held in a 64 x 64 GL texture with a one-pixel border
// that repeats the tile's edge (so linear filtering never bleeds across
// tiles), each tile drawn as a quad of two triangles. Type-2 models are
// compiled into a display list; type-1 models (and all models with
// "-nocompile") are drawn from their lists every time.
//
// Models and textures belong to a display, because GL objects belong to its
// rendering context. Textures made from files are shared by file name and
// counted by references; their owners release them. When the contexts are
// re-created (a display switch), ModelAssetsRelease drops every GL object and
// ModelAssetsRecompile rebuilds them from their sources: image files, a
// texture's regenerator function, or the font files (through the font
// rebuilder that the font module registers).
//
// Ids come from counters starting at 1 that never repeat in a run; an unknown
// id makes an operation do nothing and return its neutral value.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "image/rynImage.h"

using displayId = int32_t;
using modelId = int32_t;
using textureId = int32_t;

struct modelVertex {
  float x = 0, y = 0, z = 0;
};

struct modelTexCoord {
  float u = 0, v = 0;
};

struct modelTexturePair {
  int32_t texture = 0;
  int32_t tile = 0;
};

struct modelCorner {
  int32_t vertex = 0;
  int32_t normal = 0;
  int32_t texCoord = 0;
};

struct modelPolygon {
  std::vector<modelTexturePair> textures;  // only the first pair is drawn
  std::array<modelCorner, 3> corners{};
};

// Fills an image with a texture's picture again (the texture id is given).
using textureRegenerator = std::function<void(textureId, imageData&)>;

// Rebuilds the GL tiles of a font texture after a display switch; false when
// the font file could not be read again. Registered by the font module.
using fontTextureRebuilder = std::function<bool(displayId, textureId)>;

void ModelStart();
void ModelStop();

void ModelDisplayAdd(displayId display);
void ModelDisplayRemove(displayId display);

// True while the display is registered with the models.
bool ModelDisplayKnown(displayId display);
modelId ModelNew(displayId display, uint8_t type);
modelId ModelOpen(displayId display, const std::string& fileName, bool filter = false);
modelId ModelOpenImage(displayId display, const std::string& fileName, bool filter);
modelId ModelOpenImage(displayId display, const imageData* image, textureRegenerator regenerator, bool filter);

void ModelSetVertex(modelId id, int32_t index, modelVertex vertex);
modelVertex ModelGetVertex(modelId id, int32_t index);
void ModelSetTexCoord(modelId id, int32_t index, modelTexCoord coord);
void ModelSetPolygon(modelId id, int32_t index, const modelPolygon& polygon);
modelPolygon ModelGetPolygon(modelId id, int32_t index);
void ModelCompile(modelId id);

void ModelSetPosition(modelId id, float x, float y, float z);
void ModelMove(modelId id, float dx, float dy, float dz);
modelVertex ModelGetPosition(modelId id);
void ModelRotate(modelId id, float degrees);
void ModelSetColour(modelId id, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// The colour set last (red, green, blue, alpha); opaque white for an unknown id.
std::array<uint8_t, 4> ModelGetColour(modelId id);
void ModelSetName(modelId id, const std::string& name);
displayId ModelGetDisplay(modelId id);
// The smallest and largest x and y of the model's vertices (before its
// position); false for a model without vertices.
bool ModelGetExtents(modelId id, float& left, float& top, float& right, float& bottom);
float ModelGetWidth(modelId id);
float ModelGetHeight(modelId id);
void ModelScale(modelId id, float factor);
void ModelTranslateVertices(modelId id, float dx, float dy, float dz);
void ModelSaveVertices(modelId id);
bool ModelRestoreVertices(modelId id);
void ModelOffsetTexCoords(modelId id, float du, float dv);

void ModelDraw(modelId id);

// A model and the position to draw it at.
struct modelPlacement {
  modelId id = 0;
  modelVertex position;
};
// Sets each model's position and draws it, in order, with the picture that
// ModelSetPosition and ModelDraw one after the other give; the triangles of
// consecutive textured models go to GL in one batch, broken only where the
// tile changes (one begin/end, one bind per tile, colour set when it changes).
// Models that are rotated or not fully textured are drawn on their own.
// disjoint: the caller knows that no two of the models cover the same pixel
// (the glyphs of a text); when every model joins the batch and uses a single
// tile, they go to GL grouped by tile (one begin/end per tile), which gives
// the same pixels, and GL is left with the last model's tile and colour.
void ModelDrawPlaced(std::span<const modelPlacement> placements, bool disjoint = false);
void ModelDelete(modelId id);

void ModelAssetsRelease();
void ModelAssetsRecompile();

modelVertex ModelNewVertex();
modelTexCoord ModelNewTexCoord();
modelPolygon ModelNewPolygon();

// What tests and tools may ask about a model: its type (0 for an unknown
// id), counts of its lists, and whether its display list is up to date.
uint8_t ModelGetType(modelId id);
int32_t ModelVertexCount(modelId id);
int32_t ModelPolygonCount(modelId id);
bool ModelIsCompiled(modelId id);

void ModelSetFontRebuilder(fontTextureRebuilder rebuilder);

// The texture functions (ModelTexture*) are declared with the textures.
#include "graphics/rynTexture.h"  // IWYU pragma: export
