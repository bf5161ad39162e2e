// Textures: GL textures of a display, whole or cut into tiles, made from
// image files (shared by name and counted by references) or from pictures
// in memory, with their filter, wrap and a regenerator that makes their
// picture again after a display switch. See graphics/rynModel.h for how
// image models use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/rynModel.h"

textureId ModelTextureOpen(displayId display, const std::string& fileName, bool tiled, bool wrap, bool filter);
textureId ModelTextureExtract(displayId display, const imageData* image, bool tiled, bool wrap, bool filter);
textureId ModelTextureNew(displayId display);
int32_t ModelTextureAddTile(textureId id);
void ModelTextureUploadTile(textureId id, int32_t tile, const std::vector<uint32_t>& pixels);
void ModelTextureRelease(textureId id);
void ModelTextureAddRef(textureId id);
int32_t ModelTextureFindByName(displayId display, const std::string& name);
void ModelTextureGetSize(textureId id, int32_t& width, int32_t& height);
void ModelTextureSetName(textureId id, const std::string& name);
void ModelTextureSetBits(textureId id, uint8_t bits);
void ModelTextureSetFilter(textureId id, bool filter);
void ModelTextureSetWrap(textureId id, bool wrap);
void ModelTextureSetTileSize(textureId id, int32_t tileWidth, int32_t tileHeight);
void ModelTextureSetRegenerator(textureId id, textureRegenerator regenerator);
void ModelTextureCutTile(const imageData& image, int32_t x, int32_t y, std::vector<uint32_t>& buffer,
                         int32_t tileHeight, int32_t tileWidth);
// The id of the texture at a position of a display's list, or -1; its
// references (0 for an unknown id); its number of tiles.
textureId ModelTextureIdAt(displayId display, int32_t index);
int32_t ModelTextureReferences(textureId id);
int32_t ModelTextureTileCount(textureId id);
// Generates a new GL texture name for a tile whose old one is gone.
void ModelTextureRenewTile(textureId id, int32_t tile);
