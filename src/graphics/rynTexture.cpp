/*
 * Creates, fills, shares and frees the textures in a display's table. ModelTextureOpen either adds
 * a reference to a texture of the same name or loads the image and passes it to
 * ModelTextureExtract, which makes the texture, adds its tiles and uploads them, cutting the
 * picture first if it is tiled. GL calls come only after the owning display's context is made
 * current. A texture's tile size, bits, filter and wrap must be set before an upload, which reads
 * them from the table. TextureRebuildImage sends a picture again to the tiles a texture already
 * has.
 */
#include "graphics/rynTexture.h"

#include <GL/gl.h>

#include <algorithm>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModelTable.h"

namespace {

// Uploads an image whole into the texture's single tile.
void UploadWhole(texture& t, const imageData& image) {
  if (t.tiles.empty()) return;
  ModelTextureUploadTile(t.id, 0, image.pixels);
}

// Cuts and uploads every tile of a tiled texture from the image, keeping the
// tiles' block sizes.
void UploadTiles(texture& t, const imageData& image) {
  std::vector<uint32_t> buffer;
  int32_t x = 0, y = 0;
  for (size_t i = 0; i < t.tiles.size(); ++i) {
    ModelTextureCutTile(image, x, y, buffer, t.tileHeight, t.tileWidth);
    ModelTextureUploadTile(t.id, int32_t(i), buffer);
    // Two pixels of each tile are border, so a 64-pixel tile advances 62. A picture 130 wide is
    // cut at x = 0, 62 and 124; the next step, 186, starts a new row. This is the order in which
    // ModelTextureExtract added the tiles.
    x += t.tileWidth - 2;
    if (x >= t.width) {
      y += t.tileHeight - 2;
      x = 0;
    }
  }
}

// Rejects a missing image, the placeholder of a failed load and a pixel list too short for its
// size. The product is formed in size_t so that large sizes do not overflow int32_t.
bool UsableImage(const imageData* image) {
  return image && !image->failed && image->width > 0 && image->height > 0 &&
         image->pixels.size() >= size_t(image->width) * size_t(image->height);
}

}  // namespace

void TextureRebuildImage(texture& t) {
  imageLink image;
  if (t.hasRegenerator) {
    imageData* frame = ImageNew(image);
    t.regenerator(t.id, *frame);
  } else {
    ImageLoad(t.name, image);
  }
  if (!UsableImage(image.get())) {
    LogError("ModelAssetsRecompile - Unable to rebuild image \"" + t.name + "\" for model.");
  } else if (t.tiled) {
    // The new picture may differ in size here: the cut is clipped to the image, and tiles beyond
    // it become zero pixels. A whole texture must match exactly, because its single tile has the
    // old size.
    UploadTiles(t, *image);
  } else if (image->width == t.width && image->height == t.height) {
    UploadWhole(t, *image);
  } else {
    LogError("ModelAssetsRecompile - Unable to rebuild image \"" + t.name + "\" for model.");
  }
  ImageFree(image);
}

// A texture found by name keeps the tiled, wrap and filter settings of its first opening; the
// arguments count only for a new one. Each successful call adds one reference, to be given back
// with ModelTextureRelease.
textureId ModelTextureOpen(displayId id, const std::string& fileName, bool tiled, bool wrap, bool filter) {
  display* d = ModelFindDisplay(id);
  if (!d) return -1;
  int32_t at = ModelTextureFindByName(id, fileName);
  if (at >= 0) {
    d->textures[size_t(at)].references += 1;
    return d->textures[size_t(at)].id;
  }
  imageLink image;
  ImageLoad(fileName, image);
  // ModelTextureExtract copies this name to the texture, where later openings find it and a
  // rebuild without a regenerator loads the file from it.
  if (image) image->name = fileName;
  textureId result = ModelTextureExtract(id, image.get(), tiled, wrap, filter);
  ImageFree(image);
  return result;
}

textureId ModelTextureExtract(displayId id, const imageData* image, bool tiled, bool wrap, bool filter) {
  if (!ModelFindDisplay(id)) return -1;
  if (!UsableImage(image)) {
    LogError("ModelTextureExtract - Unable to extract image \"" + (image ? image->name : std::string()) +
             "\" for model.");
    return -1;
  }
  int32_t w = image->width, h = image->height;
  textureId tid = ModelTextureNew(id);
  texture* t = ModelFindTex(tid);
  t->name = image->name;
  t->width = w;
  t->height = h;
  t->bits = image->bitsPerPixel;
  t->filter = filter;
  t->references = 1;
  t->tiled = tiled;
  if (!tiled) {
    t->tileWidth = w;
    t->tileHeight = h;
    t->wrap = wrap;
    int32_t tile = ModelTextureAddTile(tid);
    t = ModelFindTex(tid);
    if (tile >= 0) {
      t->tiles[size_t(tile)].width = w;
      t->tiles[size_t(tile)].height = h;
      UploadWhole(*t, *image);
    }
    return tid;
  }
  // Rounds up, so a partly filled tile still counts: width 130 gives 191 / 62 = 3 columns, the
  // last showing 130 - 124 = 6 pixels. Width 62 gives exactly one column.
  int32_t columns = (w + kModelTile - 1) / kModelTile, rows = (h + kModelTile - 1) / kModelTile;
  int32_t lastW = std::max(1, w - kModelTile * (columns - 1)), lastH = std::max(1, h - kModelTile * (rows - 1));
  t->tileWidth = 64;
  t->tileHeight = 64;
  // GL would repeat a single tile, not the whole picture, so wrap is ignored for tiled textures.
  t->wrap = false;
  std::vector<uint32_t> buffer;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < columns; ++j) {
      ModelTextureCutTile(*image, kModelTile * j, kModelTile * i, buffer, 64, 64);
      int32_t tile = ModelTextureAddTile(tid);
      t = ModelFindTex(tid);
      if (tile < 0) continue;
      // The tile records the picture pixels it shows, without the border or the unused rest of the
      // 64 x 64 block.
      t->tiles[size_t(tile)].width = j == columns - 1 ? lastW : kModelTile;
      t->tiles[size_t(tile)].height = i == rows - 1 ? lastH : kModelTile;
      ModelTextureUploadTile(tid, tile, buffer);
    }
  }
  return tid;
}

textureId ModelTextureNew(displayId id) {
  modelState& g = ModelTable();
  display* d = ModelFindDisplay(id);
  if (!d) return -1;
  texture t;
  t.id = g.nextTexture++;
  // Growing the list may move its textures, so a texture pointer obtained earlier must be looked
  // up again.
  d->textures.push_back(std::move(t));
  return d->textures.back().id;
}

int32_t ModelTextureAddTile(textureId id) {
  textureRef r = ModelFindTexture(id);
  if (!r.t || !GraphicsDisplayMakeCurrent(r.owner->id)) return -1;
  textureTile tile;
  glGenTextures(1, &tile.glName);
  r.t->tiles.push_back(tile);
  return int32_t(r.t->tiles.size()) - 1;
}

// Overwrites the old name without deleting it, and the new name has no picture until the next
// upload.
void ModelTextureRenewTile(textureId id, int32_t tile) {
  textureRef r = ModelFindTexture(id);
  if (!r.t || tile < 0 || size_t(tile) >= r.t->tiles.size() || !GraphicsDisplayMakeCurrent(r.owner->id)) return;
  glGenTextures(1, &r.t->tiles[size_t(tile)].glName);
}

void ModelTextureUploadTile(textureId id, int32_t tile, const std::vector<uint32_t>& pixels) {
  textureRef r = ModelFindTexture(id);
  if (!r.t || tile < 0 || size_t(tile) >= r.t->tiles.size() || !GraphicsDisplayMakeCurrent(r.owner->id)) return;
  const texture& t = *r.t;
  size_t count = size_t(t.tileWidth) * size_t(t.tileHeight);
  // A short buffer leaves the tile as it was instead of being read past its end.
  if (pixels.size() < count) return;
  bool alpha = t.bits == 32;
  std::vector<uint8_t> bytes;
  bytes.reserve(count * (alpha ? 4 : 3));
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = pixels[i];
    // Pixels hold alpha, red, green and blue from the top byte down, while GL takes red first:
    // 0x80FF4020 becomes FF 40 20, then 80 if the texture has 32 bits.
    bytes.push_back(uint8_t(p >> 16));
    bytes.push_back(uint8_t(p >> 8));
    bytes.push_back(uint8_t(p));
    if (alpha) bytes.push_back(uint8_t(p >> 24));
  }
  glBindTexture(GL_TEXTURE_2D, t.tiles[size_t(tile)].glName);
  GLint filter = t.filter ? GL_LINEAR : GL_NEAREST;
  GLint wrap = t.wrap ? GL_REPEAT : GL_CLAMP;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this
  // setting the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Rows are packed without padding. At GL's default alignment of 4, a row of 5 RGB pixels (15
  // bytes) would be read as 16 and slant the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum format = alpha ? GL_RGBA : GL_RGB;
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), t.tileWidth, t.tileHeight, 0, format, GL_UNSIGNED_BYTE, bytes.data());
}

void ModelTextureRelease(textureId id) {
  textureRef r = ModelFindTexture(id);
  if (!r.t) return;
  // A texture straight from ModelTextureNew has 0 references, so its first release already removes
  // it.
  if (--r.t->references >= 1) return;
  if (GraphicsDisplayMakeCurrent(r.owner->id))
    for (textureTile& tile : r.t->tiles)
      if (tile.glName) glDeleteTextures(1, &tile.glName);
  // Later textures move down one place, so positions and pointers taken before are no longer
  // valid.
  r.owner->textures.erase(r.owner->textures.begin() + long(r.index));
}

void ModelTextureAddRef(textureId id) {
  if (texture* t = ModelFindTex(id)) t->references += 1;
}

// Returns a position in the display's list, not an id. Case is ignored, and the first of several
// equal names wins.
int32_t ModelTextureFindByName(displayId id, const std::string& name) {
  display* d = ModelFindDisplay(id);
  if (!d) return -1;
  std::string upper = UtilUpperCase(name);
  for (size_t i = 0; i < d->textures.size(); ++i)
    if (UtilUpperCase(d->textures[i].name) == upper) return int32_t(i);
  return -1;
}

void ModelTextureGetSize(textureId id, int32_t& width, int32_t& height) {
  texture* t = ModelFindTex(id);
  width = t ? t->width : 0;
  height = t ? t->height : 0;
}

void ModelTextureSetName(textureId id, const std::string& name) {
  if (texture* t = ModelFindTex(id)) t->name = name;
}
// Like the filter, wrap and tile size, this changes only the table; GL sees it at the next upload.
void ModelTextureSetBits(textureId id, uint8_t bits) {
  if (texture* t = ModelFindTex(id)) t->bits = bits;
}
void ModelTextureSetFilter(textureId id, bool filter) {
  if (texture* t = ModelFindTex(id)) t->filter = filter;
}
void ModelTextureSetWrap(textureId id, bool wrap) {
  if (texture* t = ModelFindTex(id)) t->wrap = wrap;
}
void ModelTextureSetTileSize(textureId id, int32_t tileWidth, int32_t tileHeight) {
  if (texture* t = ModelFindTex(id)) {
    t->tileWidth = tileWidth;
    t->tileHeight = tileHeight;
  }
}
void ModelTextureSetRegenerator(textureId id, textureRegenerator regenerator) {
  if (texture* t = ModelFindTex(id)) {
    t->regenerator = std::move(regenerator);
    // Tests the stored function, since the argument has been moved from. An empty function clears
    // the mark, and rebuilding goes back to the file.
    t->hasRegenerator = bool(t->regenerator);
  }
}

// Copies a block of the image into the buffer from column 1, row 1, and surrounds it with a copy
// of its edge pixels. With x = 124, a 130-pixel-wide image and a 64-pixel tile, the picture fills
// columns 1 to 6, the border columns 0 and 7, and the rest stays 0. A start outside the image
// gives an all-zero buffer.
void ModelTextureCutTile(const imageData& image, int32_t x, int32_t y, std::vector<uint32_t>& buffer,
                         int32_t tileHeight, int32_t tileWidth) {
  buffer.assign(size_t(std::max(0, tileWidth)) * size_t(std::max(0, tileHeight)), 0);
  int32_t w = image.width, h = image.height;
  // A side below 3 has no room for a pixel between two borders.
  if (w <= 0 || h <= 0 || tileWidth < 3 || tileHeight < 3 || x < 0 || y < 0 || x >= w || y >= h ||
      image.pixels.size() < size_t(w) * size_t(h))
    return;
  int32_t xe = std::min(x + tileWidth - 3, w - 1), ye = std::min(y + tileHeight - 3, h - 1);
  int32_t bw = xe - x + 1, bh = ye - y + 1;
  auto at = [&](int32_t col, int32_t row) -> uint32_t& {
    return buffer[size_t(row) * size_t(tileWidth) + size_t(col)];
  };
  for (int32_t r = 0; r < bh; ++r)
    for (int32_t c = 0; c < bw; ++c) at(1 + c, 1 + r) = image.pixels[size_t(y + r) * size_t(w) + size_t(x + c)];
  for (int32_t c = 1; c <= bw; ++c) {
    at(c, 0) = at(c, 1);
    at(c, bh + 1) = at(c, bh);
  }
  for (int32_t r = 1; r <= bh; ++r) {
    at(0, r) = at(1, r);
    at(bw + 1, r) = at(bw, r);
  }
  // The corners copy from the top and bottom border rows, so those must be filled first.
  at(0, 0) = at(1, 0);
  at(bw + 1, 0) = at(bw, 0);
  at(0, bh + 1) = at(1, bh + 1);
  at(bw + 1, bh + 1) = at(bw, bh + 1);
}

// Positions shift when a texture is released, so an index is good only until the list changes.
textureId ModelTextureIdAt(displayId id, int32_t index) {
  display* d = ModelFindDisplay(id);
  if (!d || index < 0 || size_t(index) >= d->textures.size()) return -1;
  return d->textures[size_t(index)].id;
}

int32_t ModelTextureReferences(textureId id) {
  texture* t = ModelFindTex(id);
  return t ? t->references : 0;
}

int32_t ModelTextureTileCount(textureId id) {
  texture* t = ModelFindTex(id);
  return t ? int32_t(t->tiles.size()) : 0;
}
