// What the models' and the textures' files share: the tables of models and
// textures per display (one state, kept in rynModel.cpp) and the lookups.
// Only the graphics folder includes this header.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/rynModel.h"

// The picture an image model's tile shows: 62 x 62 pixels of a 64 x 64
// texture with a one-pixel border.
constexpr int kModelTile = 62;

struct model {
  modelId id = 0;
  uint8_t type = 1;
  std::string name;
  modelVertex position;
  float rotation = 0;
  std::array<uint8_t, 4> colour{255, 255, 255, 255};
  std::vector<modelVertex> vertices;
  std::vector<modelVertex> savedVertices;
  std::vector<modelTexCoord> texCoords;
  std::vector<modelPolygon> polygons;
  bool compiled = false;
  bool editedSinceCompile = false;  // lists changed without clearing the compiled mark
  GLuint displayList = 0;
  bool listAllocated = false;
};

struct textureTile {
  GLuint glName = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct texture {
  textureId id = 0;
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t bits = 0;
  int32_t tileWidth = 0;
  int32_t tileHeight = 0;
  bool filter = false;
  bool wrap = false;
  bool tiled = true;  // false: one tile uploaded whole, without a border
  std::vector<textureTile> tiles;
  int32_t references = 0;
  bool hasRegenerator = false;
  textureRegenerator regenerator;
};

struct display {
  displayId id = 0;
  std::vector<model> models;  // ascending ids
  std::vector<texture> textures;
};

struct modelState {
  std::vector<display> displays;
  modelId nextModel = 1;
  textureId nextTexture = 1;
  fontTextureRebuilder fontRebuilder;
};

struct textureRef {
  display* owner = nullptr;
  size_t index = 0;
  texture* t = nullptr;
};

// The module's state.
modelState& ModelTable();
display* ModelFindDisplay(displayId id);
textureRef ModelFindTexture(textureId id);
texture* ModelFindTex(textureId id);
// Uploads an image texture again from its file or its regenerator (after a
// display switch); a failure is logged and leaves the tiles empty.
void TextureRebuildImage(texture& t);
