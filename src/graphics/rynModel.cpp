/*
 * Keeps the models and textures of each display and draws them through OpenGL. A picture is cut
 * into bordered tiles, each tile becomes a GL texture, and a model of two triangles per tile is
 * laid over them; mesh files fill the same vertex and polygon lists. Drawing goes through a
 * compiled display list, through immediate calls, or through a batch that merges many placed
 * models. The records in the one state object outlive their GL objects, so ModelAssetsRelease can
 * drop those objects and ModelAssetsRecompile can build them again. Textures are shared by
 * reference count, and a model gives its references back when it is deleted.
 */
#include "graphics/rynModel.h"

#include <GL/gl.h>

#include <algorithm>
#include <optional>
#include <set>

#include "framework/rynBytes.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynGraphics.h"

namespace {

// Type 1 is drawn with immediate calls. Type 2 is drawn from its display list while compiled is
// set and falls back to immediate calls otherwise.
struct model {
  modelId id = 0;
  uint8_t type = 1;
  std::string name;
  modelVertex position;
  float rotation = 0;
  std::array<uint8_t, 4> colour{255, 255, 255, 255};
  std::vector<modelVertex> vertices;
  // A snapshot taken by ModelSaveVertices; ModelRestoreVertices accepts it only while the vertex
  // count is unchanged.
  std::vector<modelVertex> savedVertices;
  std::vector<modelTexCoord> texCoords;
  std::vector<modelPolygon> polygons;
  // Cleared when the list must not be used, which sends ModelDraw back to the vertex lists until
  // the next ModelCompile.
  bool compiled = false;
  bool editedSinceCompile = false;  // lists changed without clearing the compiled mark
  GLuint displayList = 0;
  bool listAllocated = false;
};

// The size counts the picture texels in the tile without its border. A glName of 0 means that no
// GL object is held, and the deleting loops skip it.
struct textureTile {
  GLuint glName = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The width and height are those of the whole picture, while tileWidth and tileHeight are those of
// each uploaded block, border included. A picture 100 wide has width 100 and, when tiled,
// tileWidth 64.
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
  // The texture is removed when ModelTextureRelease brings this below 1.
  int32_t references = 0;
  bool hasRegenerator = false;
  textureRegenerator regenerator;
};

struct display {
  displayId id = 0;
  // ModelNew appends ids from a growing counter, which keeps the order that the binary search in
  // FindModel depends on. Inserting or reordering models would break the lookup.
  std::vector<model> models;  // ascending ids
  std::vector<texture> textures;
};

// Ids are unique across displays because the counters are shared, so a model or texture is found
// without naming its display. Models count from 1, which leaves 0 free to mean no model.
struct modelState {
  std::vector<display> displays;
  modelId nextModel = 1;
  textureId nextTexture = 1;
  fontTextureRebuilder fontRebuilder;
};
modelState g;

// Picture texels per tile side: a 64-texel block less one border texel at each end.
constexpr int kTile = 62;

display* FindDisplay(displayId id) {
  for (display& d : g.displays)
    if (d.id == id) return &d;
  return nullptr;
}

struct modelRef {
  display* owner = nullptr;
  model* m = nullptr;
};

// The pointers lead into vectors, so they hold only until a display or a model is added or
// removed; look the id up again after such a call.
modelRef FindModel(modelId id) {
  for (display& d : g.displays) {
    auto it = std::lower_bound(d.models.begin(), d.models.end(), id,
                               [](const model& m, modelId v) { return m.id < v; });
    if (it != d.models.end() && it->id == id) return {&d, &*it};
  }
  return {};
}

model* Find(modelId id) { return FindModel(id).m; }

// The index is kept beside the pointer so that ModelTextureRelease can erase the entry from its
// owner's list.
struct textureRef {
  display* owner = nullptr;
  size_t index = 0;
  texture* t = nullptr;
};

textureRef FindTexture(textureId id) {
  for (display& d : g.displays)
    for (size_t i = 0; i < d.textures.size(); ++i)
      if (d.textures[i].id == id) return {&d, i, &d.textures[i]};
  return {};
}

texture* FindTex(textureId id) { return FindTexture(id).t; }

std::string UpperExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of("\\/");
  size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder name: "pics.old/door" has no extension, while
  // "pics/door.bmp" gives ".BMP", dot included.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UtilUpperCase(fileName.substr(dot));
}

// Emits the model's triangles with GL immediate calls; binds tiles as needed.
// Consecutive triangles that share the texture state go into one
// glBegin/glEnd (separate triangles either way, so the picture is the same).
void EmitTriangles(const model& m) {
  if (m.polygons.empty()) return;
  bool first = true, texturing = false, open = false;
  int32_t boundTexture = -1, boundTile = -1;
  auto close = [&] {
    if (open) glEnd();
    open = false;
  };
  for (const modelPolygon& p : m.polygons) {
    bool textured = !p.textures.empty();
    if (textured) {
      const modelTexturePair& pair = p.textures.front();
      // Binding is not allowed between glBegin and glEnd, so the open run is closed first. For an
      // unknown texture nothing is bound or remembered, and the next triangle looks it up again.
      if (pair.texture != boundTexture || pair.tile != boundTile) {
        if (texture* t = FindTex(pair.texture)) {
          close();
          if (pair.tile >= 0 && size_t(pair.tile) < t->tiles.size())
            glBindTexture(GL_TEXTURE_2D, t->tiles[size_t(pair.tile)].glName);
          boundTexture = pair.texture;
          boundTile = pair.tile;
        }
      }
    }
    // The first triangle sets the texturing state in any case, because what earlier drawing left
    // enabled is not known here.
    if (first || textured != texturing) {
      close();
      if (textured)
        glEnable(GL_TEXTURE_2D);
      else
        glDisable(GL_TEXTURE_2D);
      texturing = textured;
      first = false;
    }
    // A triangle with a corner outside the vertex list sends fewer than three
    // vertices: it keeps a begin/end of its own so that it stays dropped
    // instead of shifting the corners of the triangles after it.
    bool whole = std::all_of(p.corners.begin(), p.corners.end(), [&](const modelCorner& c) {
      return c.vertex >= 0 && size_t(c.vertex) < m.vertices.size();
    });
    if (!whole) close();
    if (!open) glBegin(GL_TRIANGLES);
    open = true;
    for (const modelCorner& c : p.corners) {
      // With an index outside the list no coordinate is sent, and GL goes on using the one set
      // last.
      if (textured && c.texCoord >= 0 && size_t(c.texCoord) < m.texCoords.size())
        glTexCoord2f(m.texCoords[size_t(c.texCoord)].u, m.texCoords[size_t(c.texCoord)].v);
      if (c.vertex >= 0 && size_t(c.vertex) < m.vertices.size()) {
        const modelVertex& v = m.vertices[size_t(c.vertex)];
        glVertex3f(v.x, v.y, v.z);
      }
    }
    if (!whole) close();
  }
  close();
}

// The caller must have made the owning display current. Clearing both marks makes ModelCompile ask
// for a new list number.
void DeleteList(model& m) {
  if (!m.listAllocated) return;
  glDeleteLists(m.displayList, 1);
  m.listAllocated = false;
  m.compiled = false;
}

// Builds the image model over a tiled texture (see the header comment).
modelId BuildImageModel(displayId display, textureId tex, int32_t w, int32_t h) {
  // Both counts round up, and the last tile takes the rest: a width of 100 gives (100 + 61) / 62 =
  // 2 columns and a last width of 100 - 62 = 38. ModelTextureExtract does the same sums, and the
  // two must stay in step.
  int32_t columns = (w + kTile - 1) / kTile, rows = (h + kTile - 1) / kTile;
  int32_t lastW = std::max(1, w - kTile * (columns - 1)), lastH = std::max(1, h - kTile * (rows - 1));
  modelId id = ModelNew(display, 2);
  if (id == 0) return 0;
  model* m = Find(id);
  int32_t k = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c, ++k) {
      bool lastColumn = c == columns - 1, lastRow = r == rows - 1;
      float x0 = float(kTile * c), y0 = float(kTile * r);
      float tw = float(lastColumn ? lastW : kTile), th = float(lastRow ? lastH : kTile);
      // The picture starts at texel 1, after the border, so a full tile ends at 63/64 and a last
      // tile 38 wide ends at 39/64.
      float u1 = lastColumn ? float(lastW + 1) / 64.0f : 63.0f / 64.0f;
      float v1 = lastRow ? float(lastH + 1) / 64.0f : 63.0f / 64.0f;
      const float e = 1.0f / 64.0f;
      m->vertices.push_back({x0, y0, -5});
      m->vertices.push_back({x0, y0 + th, -5});
      m->vertices.push_back({x0 + tw, y0, -5});
      m->vertices.push_back({x0 + tw, y0 + th, -5});
      m->texCoords.push_back({e, e});
      m->texCoords.push_back({e, v1});
      m->texCoords.push_back({u1, e});
      m->texCoords.push_back({u1, v1});
      // Each tile adds four vertices, so tile 1 owns 4 to 7 and its triangles are 4, 5, 6 and 6,
      // 5, 7. The counter k is also the texture's tile index, which works because
      // ModelTextureExtract adds its tiles in the same row-by-row order.
      int32_t base = 4 * k;
      for (auto corners : {std::array<int32_t, 3>{base, base + 1, base + 2}, {base + 2, base + 1, base + 3}}) {
        modelPolygon p;
        p.textures.push_back({tex, k});
        for (int i = 0; i < 3; ++i) p.corners[size_t(i)] = {corners[size_t(i)], 0, corners[size_t(i)]};
        m->polygons.push_back(p);
      }
    }
  }
  ModelCompile(id);
  return id;
}

// Reads the mesh after its header into a new model on the display; the
// failure message when it stops early (the model made so far stays).
std::string ReadMS3D(byteReader& in, displayId display, modelId& id) {
  uint16_t vertices = in.U16();
  if (!in.ok()) return "Unable to read vertex count.";
  id = ModelNew(display, 2);
  for (int32_t i = 0; i < vertices; ++i) {
    in.Skip(1);
    // Braces fix the order of evaluation from left to right, so x, y and z are read in file order;
    // a call with parentheses would not promise that.
    modelVertex v{in.F32(), in.F32(), in.F32()};
    in.Skip(2);
    if (!in.ok()) return "Unable to read vertex " + std::to_string(i + 1) + " data.";
    ModelSetVertex(id, i, v);
  }
  uint16_t faces = in.U16();
  if (!in.ok()) return "Unable to read face count.";
  for (int32_t i = 0; i < faces; ++i) {
    in.Skip(2);
    modelPolygon p;
    for (int c = 0; c < 3; ++c) p.corners[size_t(c)].vertex = in.U16();
    in.Skip(9 * 4 + 6 * 4 + 2);
    if (!in.ok()) return "Unable to read face " + std::to_string(i + 1) + " data.";
    // The vertices have to be stored before this point, since ModelSetPolygon refuses a face whose
    // corner lies outside the vertex list.
    ModelSetPolygon(id, i, p);
  }
  uint16_t meshes = in.U16();
  if (!in.ok()) return "Unable to read mesh count.";
  // Nothing is kept from the meshes and materials. They are stepped over record by record so that
  // a file cut short is reported with the place where it ends.
  for (int32_t n = 1; n <= meshes; ++n) {
    in.Skip(1 + 32);
    uint16_t count = in.U16();
    if (!in.ok()) return "Unable to read mesh " + std::to_string(n) + " data.";
    for (int32_t k = 1; k <= count; ++k) {
      in.Skip(2);
      if (!in.ok()) return "Unable to read mesh " + std::to_string(n) + " vertex " + std::to_string(k) + " data.";
    }
    in.Skip(1);
    if (!in.ok()) return "Unable to read material for mesh " + std::to_string(n) + ".";
  }
  uint16_t materials = in.U16();
  if (!in.ok()) return "Unable to read material count.";
  for (int32_t n = 1; n <= materials; ++n) {
    in.Skip(361);
    if (!in.ok()) return "Unable to read material " + std::to_string(n) + " data.";
  }
  return {};
}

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
    // Neighbouring blocks start tileWidth - 2 apart, since the border is not part of the picture.
    // With 64-wide blocks and a width of 100, x runs 0, 62, then 124, which is past the edge and
    // starts the next row. This visits the tiles in the order ModelTextureExtract made them.
    x += t.tileWidth - 2;
    if (x >= t.width) {
      y += t.tileHeight - 2;
      x = 0;
    }
  }
}

// Accepts a null pointer and answers false. The pixel count is tested so that the upload and
// cutting code can index width x height pixels.
bool UsableImage(const imageData* image) {
  return image && !image->failed && image->width > 0 && image->height > 0 &&
         image->pixels.size() >= size_t(image->width) * size_t(image->height);
}

void RebuildImageTexture(texture& t) {
  imageLink image;
  // A texture with a regenerator has its picture drawn anew by that callback; otherwise its name
  // is the file to load again.
  if (t.hasRegenerator) {
    imageData* frame = ImageNew(image);
    t.regenerator(t.id, *frame);
  } else {
    ImageLoad(t.name, image);
  }
  if (!UsableImage(image.get())) {
    LogError("ModelAssetsRecompile - Unable to rebuild image \"" + t.name + "\" for model.");
  } else if (t.tiled) {
    // Cutting stays within the bounds of whatever image it is given, so a tiled texture needs no
    // size test. The whole upload below reads the pixels as rows of the old width, and another
    // size would be refused or skewed.
    UploadTiles(t, *image);
  } else if (image->width == t.width && image->height == t.height) {
    UploadWhole(t, *image);
  } else {
    LogError("ModelAssetsRecompile - Unable to rebuild image \"" + t.name + "\" for model.");
  }
  ImageFree(image);
}

}  // namespace

void ModelStart() {
  LogVersion("rynModel - Version Alpha.0");
  // The font rebuilder survives both start and stop, so it may be registered before ModelStart.
  auto rebuilder = g.fontRebuilder;
  g = modelState{};
  g.fontRebuilder = rebuilder;
}

// Only the records are dropped here. ModelDisplayRemove and ModelAssetsRelease are the calls that
// delete GL objects, and they need the displays still listed.
void ModelStop() {
  auto rebuilder = g.fontRebuilder;
  g = modelState{};
  g.fontRebuilder = rebuilder;
}

void ModelSetFontRebuilder(fontTextureRebuilder rebuilder) { g.fontRebuilder = std::move(rebuilder); }

void ModelDisplayAdd(displayId id) {
  if (FindDisplay(id)) return;
  display d;
  d.id = id;
  g.displays.push_back(std::move(d));
}

void ModelDisplayRemove(displayId id) {
  display* d = FindDisplay(id);
  if (!d) return;
  // Models go first, through ModelDelete, so that their texture references are given back. The
  // display is looked up again after each deletion, and the loop ends when its list is empty.
  while (!d->models.empty()) {
    ModelDelete(d->models.front().id);
    d = FindDisplay(id);
  }
  bool current = GraphicsDisplayMakeCurrent(id);
  // What is left are textures with references not held by a deleted model. Their GL objects can be
  // deleted only in their own context, but the record goes even when that cannot be made current.
  for (texture& t : d->textures)
    for (textureTile& tile : t.tiles)
      if (current && tile.glName) glDeleteTextures(1, &tile.glName);
  std::erase_if(g.displays, [&](const display& x) { return x.id == id; });
}

// Returns 0 for an unknown display or a type other than 1 or 2, where the opening functions report
// their own failures as -1.
modelId ModelNew(displayId id, uint8_t type) {
  display* d = FindDisplay(id);
  if (!d) return 0;
  if (type != 1 && type != 2) {
    LogError("ModelNew - Invalid model type \"" + std::to_string(type) + "\".  Model not created.");
    return 0;
  }
  model m;
  m.id = g.nextModel++;
  m.type = type;
  d->models.push_back(std::move(m));
  return d->models.back().id;
}

modelId ModelOpen(displayId display, const std::string& fileName, bool filter) {
  std::string ext = UpperExtension(fileName);
  if (ext == ".MS3D") return ModelOpenMS3D(display, fileName);
  if (ImageIsSupported(fileName)) return ModelOpenImage(display, fileName, filter);
  LogError("Unrecognized model extension for \"" + fileName + "\".");
  return -1;
}

modelId ModelOpenImage(displayId id, const std::string& fileName, bool filter) {
  if (!FindDisplay(id)) {
    LogError("ModelOpenImage - Invalid display ID \"" + std::to_string(id) + "\".");
    return -1;
  }
  // The reference taken here passes to the new model, whose polygons name the texture; ModelDelete
  // gives it back.
  textureId tex = ModelTextureOpen(id, fileName, true, false, filter);
  if (tex == -1) return -1;
  texture* t = FindTex(tex);
  modelId m = BuildImageModel(id, tex, t->width, t->height);
  ModelSetName(m, fileName);
  return m;
}

modelId ModelOpenImage(displayId id, const imageData* image, textureRegenerator regenerator, bool filter) {
  if (!image) return -1;
  if (!FindDisplay(id)) {
    LogError("ModelOpenImage - Invalid display ID \"" + std::to_string(id) + "\".");
    return -1;
  }
  textureId tex = ModelTextureExtract(id, image, true, false, filter);
  if (tex == -1) return -1;
  // With the regenerator set, ModelAssetsRecompile asks the callback for the picture instead of
  // loading a file by the image's name.
  ModelTextureSetRegenerator(tex, std::move(regenerator));
  texture* t = FindTex(tex);
  modelId m = BuildImageModel(id, tex, t->width, t->height);
  ModelSetName(m, image->name);
  return m;
}

modelId ModelOpenMS3D(displayId id, const std::string& fileName) {
  if (!FindDisplay(id)) {
    LogError("ModelOpenMS3D - Invalid display ID \"" + std::to_string(id) + "\".");
    return -1;
  }
  std::optional<std::vector<uint8_t>> bytes = DataFileReadAll(fileName);
  if (!bytes) {
    LogError("ModelOpenMS3D - Unable to open file \"" + fileName + "\".");
    return -1;
  }
  byteReader in(*bytes);
  std::string magic = in.Text(10);
  int32_t version = in.I32();
  // The reads are checked before the values are compared, so a short file is reported as
  // unreadable and not as a wrong header.
  if (!in.ok()) {
    LogError("ModelOpenMS3D - Unable to read file header.");
    return -1;
  }
  if (magic != "MS3D000000") {
    LogError("ModelOpenMS3D - Invalid file header.");
    return -1;
  }
  if (version != 3 && version != 4) {
    LogError("ModelOpenMS3D - Unsupported file version " + std::to_string(version) + ".");
    return -1;
  }
  modelId m = 0;
  std::string failure = ReadMS3D(in, id, m);
  if (!failure.empty()) {
    LogError("ModelOpenMS3D - " + failure);
    return -1;
  }
  ModelSetName(m, fileName);
  ModelCompile(m);
  return m;
}

void ModelSetVertex(modelId id, int32_t index, modelVertex vertex) {
  model* m = Find(id);
  if (!m || index < 0) return;
  // The list grows to reach the index: setting vertex 5 of an empty model makes six vertices, the
  // first five with default values.
  if (size_t(index) >= m->vertices.size()) m->vertices.resize(size_t(index) + 1);
  m->vertices[size_t(index)] = vertex;
  // The compiled mark stays set, so ModelDraw goes on showing the old list until ModelCompile is
  // called. Only batching looks at this flag and then leaves the model to ModelDraw.
  m->editedSinceCompile = true;
}

modelVertex ModelGetVertex(modelId id, int32_t index) {
  model* m = Find(id);
  if (!m || index < 0 || size_t(index) >= m->vertices.size()) return {};
  return m->vertices[size_t(index)];
}

void ModelSetTexCoord(modelId id, int32_t index, modelTexCoord coord) {
  model* m = Find(id);
  if (!m || index < 0) return;
  if (size_t(index) >= m->texCoords.size()) m->texCoords.resize(size_t(index) + 1);
  m->texCoords[size_t(index)] = coord;
  m->editedSinceCompile = true;
}

void ModelSetPolygon(modelId id, int32_t index, const modelPolygon& polygon) {
  model* m = Find(id);
  if (!m || index < 0) return;
  // One corner outside the vertex list refuses the whole polygon and leaves the model as it was,
  // so vertices must be set before polygons. Texture reference counts are not touched here; the
  // caller must hold one reference for each texture the model names, because ModelDelete releases
  // one.
  for (const modelCorner& c : polygon.corners)
    if (c.vertex < 0 || size_t(c.vertex) >= m->vertices.size()) return;
  if (size_t(index) >= m->polygons.size()) m->polygons.resize(size_t(index) + 1);
  m->polygons[size_t(index)] = polygon;
  m->editedSinceCompile = true;
}

modelPolygon ModelGetPolygon(modelId id, int32_t index) {
  model* m = Find(id);
  if (!m || index < 0 || size_t(index) >= m->polygons.size()) return {};
  return m->polygons[size_t(index)];
}

void ModelCompile(modelId id) {
  // Without a compiled list ModelDraw emits the triangles itself, so this switch changes how a
  // model is drawn but not whether it is.
  if (ParamPresent("-nocompile")) return;
  modelRef r = FindModel(id);
  if (!r.m || r.m->type != 2 || !GraphicsDisplayMakeCurrent(r.owner->id)) return;
  model& m = *r.m;
  if (!m.listAllocated) {
    m.displayList = glGenLists(1);
    m.listAllocated = true;
  }
  m.compiled = false;
  // Errors left by earlier GL calls are drained first; otherwise they would be blamed on this
  // list.
  while (glGetError() != GL_NO_ERROR) {
  }
  glNewList(m.displayList, GL_COMPILE);
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) {
    // Only texture binds, texturing state and triangles are recorded. Position, rotation and
    // colour are set by ModelDraw around the list, so changing them needs no new compile.
    EmitTriangles(m);
    glEndList();
    error = glGetError();
  }
  if (error != GL_NO_ERROR) {
    LogError("ModelCompile - Unable to compile model \"" + m.name + "\".  Rendering uncompiled instead.  " +
             GraphicsErrorText(uint32_t(error)));
    // As type 1 the model is drawn with immediate calls from now on, and later ModelCompile calls
    // return at once for it.
    m.type = 1;
    return;
  }
  m.compiled = true;
  m.editedSinceCompile = false;
}

void ModelSetPosition(modelId id, float x, float y, float z) {
  if (model* m = Find(id)) m->position = {x, y, z};
}

void ModelMove(modelId id, float dx, float dy, float dz) {
  if (model* m = Find(id)) m->position = {m->position.x + dx, m->position.y + dy, m->position.z + dz};
}

modelVertex ModelGetPosition(modelId id) {
  model* m = Find(id);
  return m ? m->position : modelVertex{};
}

void ModelRotate(modelId id, float degrees) {
  if (model* m = Find(id)) m->rotation += degrees;
}

void ModelSetColour(modelId id, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  if (model* m = Find(id)) m->colour = {red, green, blue, alpha};
}

std::array<uint8_t, 4> ModelGetColour(modelId id) {
  const model* m = Find(id);
  return m ? m->colour : std::array<uint8_t, 4>{255, 255, 255, 255};
}

void ModelSetName(modelId id, const std::string& name) {
  if (model* m = Find(id)) m->name = name;
}

displayId ModelGetDisplay(modelId id) {
  modelRef r = FindModel(id);
  return r.owner ? r.owner->id : 0;
}

// The member pointer picks the axis. Both bounds start from the first vertex, not from 0, so
// vertices at x 10 and 15 give 5 and not 15.
static float Extent(modelId id, float modelVertex::*axis) {
  model* m = Find(id);
  if (!m || m->vertices.empty()) return 0;
  float lo = m->vertices[0].*axis, hi = lo;
  for (const modelVertex& v : m->vertices) {
    lo = std::min(lo, v.*axis);
    hi = std::max(hi, v.*axis);
  }
  return hi - lo;
}

// Measured on the stored vertices, without position or rotation. When it returns false the four
// outputs are left as they were.
bool ModelGetExtents(modelId id, float& left, float& top, float& right, float& bottom) {
  model* m = Find(id);
  if (!m || m->vertices.empty()) return false;
  left = right = m->vertices[0].x;
  top = bottom = m->vertices[0].y;
  for (const modelVertex& v : m->vertices) {
    left = std::min(left, v.x);
    right = std::max(right, v.x);
    top = std::min(top, v.y);
    bottom = std::max(bottom, v.y);
  }
  return true;
}

float ModelGetWidth(modelId id) { return Extent(id, &modelVertex::x); }
float ModelGetHeight(modelId id) { return Extent(id, &modelVertex::y); }

void ModelScale(modelId id, float factor) {
  model* m = Find(id);
  if (!m) return;
  for (modelVertex& v : m->vertices) v = {v.x * factor, v.y * factor, v.z * factor};
  // The list still holds the old size, so the mark is cleared and the next draw uses the vertices
  // at once. Compare ModelSetVertex, where the old list stays in use.
  m->compiled = false;
}

void ModelTranslateVertices(modelId id, float dx, float dy, float dz) {
  model* m = Find(id);
  if (!m) return;
  for (modelVertex& v : m->vertices) v = {v.x + dx, v.y + dy, v.z + dz};
  m->compiled = false;
}

void ModelSaveVertices(modelId id) {
  if (model* m = Find(id)) m->savedVertices = m->vertices;
}

bool ModelRestoreVertices(modelId id) {
  model* m = Find(id);
  // Equal counts are the only test, so a model without vertices and without a snapshot also
  // succeeds. The snapshot is copied, not moved, and can be restored again.
  if (!m || m->savedVertices.size() != m->vertices.size()) return false;
  m->vertices = m->savedVertices;
  m->compiled = false;
  return true;
}

void ModelOffsetTexCoords(modelId id, float du, float dv) {
  model* m = Find(id);
  if (!m) return;
  for (modelTexCoord& t : m->texCoords) t = {t.u + du, t.v + dv};
  // A compiled model shows the shifted coordinates only after the next ModelCompile.
  m->editedSinceCompile = true;
}

namespace {

// True when every triangle of the model is textured from a picture without
// an alpha channel, sampled at the nearest texel, in an opaque colour: then
// each pixel it covers is replaced, and blending (which reads the pixel
// under it first) gives exactly what drawing without it gives. Filtered
// textures are left out: their edges mix in the transparent border.
bool Opaque(const model& m) {
  if (m.colour[3] != 255 || m.polygons.empty()) return false;
  textureId checked = -1;
  for (const modelPolygon& p : m.polygons) {
    if (p.textures.empty()) return false;
    const textureId id = p.textures.front().texture;
    // Tiles of one picture follow each other with the same texture id, so the lookup is done once
    // per run of equal ids.
    if (id == checked) continue;
    const texture* t = FindTex(id);
    if (!t || t->bits != 24 || t->filter) return false;
    checked = id;
  }
  return true;
}

}  // namespace

// The owning display must already be current; this function does not switch to it.
void ModelDraw(modelId id) {
  model* m = Find(id);
  if (!m) return;
  // Blending is on wherever the game draws; an opaque picture is drawn
  // without it, which spares the renderer reading back every pixel it covers.
  const bool opaque = Opaque(*m);
  if (opaque) glDisable(GL_BLEND);
  glPushMatrix();
  // GL applies the last transform to the vertices first: the model turns about its own origin and
  // is then moved into place.
  glTranslatef(m->position.x, m->position.y, m->position.z);
  if (m->rotation != 0) glRotatef(m->rotation, 0, 0, 1);
  glColor4ub(m->colour[0], m->colour[1], m->colour[2], m->colour[3]);
  if (m->type == 2 && m->compiled && m->listAllocated)
    glCallList(m->displayList);
  else
    EmitTriangles(*m);
  glPopMatrix();
  // Blending is switched on again without asking for its earlier state, so callers are expected to
  // have it enabled.
  if (opaque) glEnable(GL_BLEND);
}

namespace {

// What a batch of placed models last left in GL: an open glBegin, the bound
// tile, texturing and the current colour. Unknown at the start of a batch and
// after a model drawn on its own.
struct placedBatch {
  bool open = false;
  bool texturing = false;
  bool boundKnown = false;
  GLuint bound = 0;
  bool colourKnown = false;
  std::array<uint8_t, 4> colour{};
  // The last lookup is remembered, so a row of letters from one font texture searches the list
  // once. The pointer holds only while no texture is added or removed, so a batch must not outlive
  // such a change.
  textureId lastId = -1;
  const texture* last = nullptr;

  void Close() {
    if (open) glEnd();
    open = false;
  }
  // Called before a model is drawn on its own. Closing comes first, and the cleared marks make the
  // next batched triangle set tile, texturing and colour again.
  void Forget() {
    Close();
    texturing = boundKnown = colourKnown = false;
  }
  const texture* Texture(textureId id) {
    if (id != lastId) {
      last = FindTex(id);
      lastId = id;
    }
    return last;
  }
};

// A model goes into a batch when translating its own triangles gives what
// ModelDraw draws: no rotation, every triangle textured from a known tile,
// every index inside its list, and a display list (if one is drawn) that
// still holds the current lists.
bool Batchable(const model& m, placedBatch& b) {
  if (m.rotation != 0 || m.polygons.empty()) return false;
  // ModelDraw would show the old list here, while a batch would read the edited vertices, and the
  // two pictures would differ.
  if (m.type == 2 && m.compiled && m.listAllocated && m.editedSinceCompile) return false;
  for (const modelPolygon& p : m.polygons) {
    if (p.textures.empty()) return false;
    const modelTexturePair& pair = p.textures.front();
    const texture* t = b.Texture(pair.texture);
    if (!t || pair.tile < 0 || size_t(pair.tile) >= t->tiles.size()) return false;
    for (const modelCorner& c : p.corners)
      if (c.vertex < 0 || size_t(c.vertex) >= m.vertices.size() || c.texCoord < 0 ||
          size_t(c.texCoord) >= m.texCoords.size())
        return false;
  }
  return true;
}

// Emits the model's triangles moved to a position (a model may appear several
// times in one batch, as a letter does in a text).
void EmitPlaced(const model& m, const modelVertex& at, placedBatch& b) {
  for (const modelPolygon& p : m.polygons) {
    const modelTexturePair& pair = p.textures.front();
    GLuint name = b.Texture(pair.texture)->tiles[size_t(pair.tile)].glName;
    // Tile and texturing changes need the run closed, as neither is allowed inside glBegin. The
    // colour below may change inside it, so differently coloured letters of one tile share a run.
    if (!b.boundKnown || name != b.bound) {
      b.Close();
      glBindTexture(GL_TEXTURE_2D, name);
      b.bound = name;
      b.boundKnown = true;
    }
    if (!b.texturing) {
      b.Close();
      glEnable(GL_TEXTURE_2D);
      b.texturing = true;
    }
    if (!b.open) glBegin(GL_TRIANGLES);
    b.open = true;
    if (!b.colourKnown || b.colour != m.colour) {
      glColor4ub(m.colour[0], m.colour[1], m.colour[2], m.colour[3]);
      b.colour = m.colour;
      b.colourKnown = true;
    }
    for (const modelCorner& c : p.corners) {
      const modelTexCoord& t = m.texCoords[size_t(c.texCoord)];
      const modelVertex& v = m.vertices[size_t(c.vertex)];
      glTexCoord2f(t.u, t.v);
      glVertex3f(v.x + at.x, v.y + at.y, v.z + at.z);
    }
  }
}

// The GL name of the one tile every triangle of a batchable model uses, or
// nothing when it uses several.
std::optional<GLuint> SingleTile(const model& m, placedBatch& b) {
  // Batchable must have accepted the model first, since the texture and tile are used here without
  // a check.
  std::optional<GLuint> name;
  for (const modelPolygon& p : m.polygons) {
    const modelTexturePair& pair = p.textures.front();
    GLuint n = b.Texture(pair.texture)->tiles[size_t(pair.tile)].glName;
    if (name && *name != n) return std::nullopt;
    name = n;
  }
  return name;
}

// Draws models whose triangles do not overlap grouped by tile: one begin/end
// per tile. Blending gives the same pixels in any order when no pixel is
// covered twice. False (nothing drawn) when a model cannot join a batch or
// uses several tiles; then the models go in order.
bool DrawGroupedByTile(std::span<const modelPlacement> placements) {
  placedBatch batch;
  struct entry {
    GLuint tile;
    model* m;
    modelVertex at;
  };
  std::vector<entry> entries;
  entries.reserve(placements.size());
  for (const modelPlacement& placed : placements) {
    model* m = Find(placed.id);
    if (!m) continue;
    if (!Batchable(*m, batch)) return false;
    std::optional<GLuint> tile = SingleTile(*m, batch);
    if (!tile) return false;
    entries.push_back({*tile, m, placed.position});
  }
  // With no known model there is nothing to draw, which counts as done; false would make the
  // caller walk the list again.
  if (entries.empty()) return true;
  // Positions are written only after each model has passed, so a false return leaves them
  // untouched for the ordered drawing.
  for (const modelPlacement& placed : placements)
    if (model* m = Find(placed.id)) m->position = placed.position;
  // Copied before the sort, because the state to leave behind belongs to the last placement as
  // given.
  const entry last = entries.back();
  // Placements on tiles 7, 3, 7 become 3, 7, 7 and need two begin/end pairs instead of three. The
  // stable sort keeps models on one tile in their given order.
  std::stable_sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) { return a.tile < b.tile; });
  for (const entry& e : entries) EmitPlaced(*e.m, e.at, batch);
  batch.Close();
  // Leave the tile and colour bound that drawing in order would leave.
  if (batch.bound != last.tile) glBindTexture(GL_TEXTURE_2D, last.tile);
  if (batch.colour != last.m->colour) glColor4ub(last.m->colour[0], last.m->colour[1], last.m->colour[2], last.m->colour[3]);
  return true;
}

}  // namespace

// Pass disjoint only when no triangles overlap, since grouping changes the drawing order. Unknown
// ids are skipped, and each drawn model keeps its placed position afterwards.
void ModelDrawPlaced(std::span<const modelPlacement> placements, bool disjoint) {
  if (disjoint && DrawGroupedByTile(placements)) return;
  placedBatch batch;
  for (const modelPlacement& placed : placements) {
    model* m = Find(placed.id);
    if (!m) continue;
    // Set before either branch, because ModelDraw reads the position from the model.
    m->position = placed.position;
    if (Batchable(*m, batch)) {
      EmitPlaced(*m, m->position, batch);
    } else {
      // ModelDraw pushes the matrix and may change blending, which is not allowed inside an open
      // glBegin, and it changes the state the batch remembers.
      batch.Forget();
      ModelDraw(placed.id);
    }
  }
  batch.Close();
}

void ModelDelete(modelId id) {
  modelRef r = FindModel(id);
  if (!r.m) return;
  if (r.m->listAllocated && GraphicsDisplayMakeCurrent(r.owner->id)) DeleteList(*r.m);
  // Each texture is collected once, because a model holds one reference per texture however many
  // polygons use it: an image model of two tiles has four triangles and releases once.
  std::vector<textureId> used;
  for (modelPolygon& p : r.m->polygons) {
    for (const modelTexturePair& pair : p.textures)
      if (std::find(used.begin(), used.end(), pair.texture) == used.end()) used.push_back(pair.texture);
    p.textures.clear();
  }
  // From here r.m no longer points at this model, which is why the textures were gathered first.
  std::erase_if(r.owner->models, [&](const model& m) { return m.id == id; });
  for (textureId t : used) ModelTextureRelease(t);
}

void ModelAssetsRelease() {
  for (display& d : g.displays) {
    if (!GraphicsDisplayMakeCurrent(d.id)) continue;
    for (texture& t : d.textures)
      for (textureTile& tile : t.tiles)
        if (tile.glName) {
          glDeleteTextures(1, &tile.glName);
          // A zero name keeps later releases from deleting a number that GL may since have given
          // to another texture.
          tile.glName = 0;
        }
    for (model& m : d.models)
      if (m.type == 2) DeleteList(m);
  }
}

void ModelAssetsRecompile() {
  for (size_t di = 0; di < g.displays.size(); ++di) {
    displayId id = g.displays[di].id;
    if (!GraphicsDisplayMakeCurrent(id)) {
      LogError("ModelAssetsRecompile - Could not make display " + std::to_string(id) + " current.");
      continue;
    }
    // The ids are copied and looked up one at a time, because the callbacks run in this loop could
    // change the texture list.
    std::vector<textureId> textures;
    for (const texture& t : g.displays[di].textures) textures.push_back(t.id);
    for (textureId tid : textures) {
      texture* t = FindTex(tid);
      if (!t) continue;
      // Textures named after a font file go to the font module's callback, which gets the display
      // and texture ids and does the whole rebuild.
      if (UpperExtension(t->name) == ".FOT") {
        if (!g.fontRebuilder || !g.fontRebuilder(id, tid)) LogError("ModelAssetsRecompile - Could not reread font file.");
        continue;
      }
      // The tiles get new names without deleting the old ones, so ModelAssetsRelease belongs
      // before this call when the old context still exists.
      for (size_t i = 0; i < t->tiles.size(); ++i) ModelTextureRenewTile(tid, int32_t(i));
      RebuildImageTexture(*t);
    }
    display* d = FindDisplay(id);
    if (!d) continue;
    std::vector<modelId> models;
    for (const model& m : d->models)
      if (m.type == 2) models.push_back(m.id);
    // Models come after the textures because a display list records the tile names it binds; a
    // list built earlier would bind the old names.
    for (modelId mid : models) {
      if (model* m = Find(mid)) DeleteList(*m);
      ModelCompile(mid);
    }
  }
}

modelVertex ModelNewVertex() { return {}; }
modelTexCoord ModelNewTexCoord() { return {}; }
modelPolygon ModelNewPolygon() { return {}; }

uint8_t ModelGetType(modelId id) {
  model* m = Find(id);
  return m ? m->type : 0;
}

int32_t ModelVertexCount(modelId id) {
  model* m = Find(id);
  return m ? int32_t(m->vertices.size()) : 0;
}

int32_t ModelPolygonCount(modelId id) {
  model* m = Find(id);
  return m ? int32_t(m->polygons.size()) : 0;
}

// Stays true after edits that only set editedSinceCompile, so it does not say that the list
// matches the vertices.
bool ModelIsCompiled(modelId id) {
  model* m = Find(id);
  return m && m->compiled;
}

textureId ModelTextureOpen(displayId id, const std::string& fileName, bool tiled, bool wrap, bool filter) {
  display* d = FindDisplay(id);
  if (!d) return -1;
  int32_t at = ModelTextureFindByName(id, fileName);
  if (at >= 0) {
    // A texture already open under this name is shared, whatever its settings: the tiled, wrap and
    // filter arguments apply only to the first opening.
    d->textures[size_t(at)].references += 1;
    return d->textures[size_t(at)].id;
  }
  imageLink image;
  ImageLoad(fileName, image);
  // The name is set to the requested one so that the next ModelTextureOpen finds it and
  // ModelAssetsRecompile can load it again. A failed load passes on to ModelTextureExtract, which
  // logs it and returns -1.
  if (image) image->name = fileName;
  textureId result = ModelTextureExtract(id, image.get(), tiled, wrap, filter);
  ImageFree(image);
  return result;
}

textureId ModelTextureExtract(displayId id, const imageData* image, bool tiled, bool wrap, bool filter) {
  if (!FindDisplay(id)) return -1;
  if (!UsableImage(image)) {
    LogError("ModelTextureExtract - Unable to extract image \"" + (image ? image->name : std::string()) +
             "\" for model.");
    return -1;
  }
  int32_t w = image->width, h = image->height;
  textureId tid = ModelTextureNew(id);
  texture* t = FindTex(tid);
  t->name = image->name;
  t->width = w;
  t->height = h;
  t->bits = image->bitsPerPixel;
  t->filter = filter;
  // This first reference belongs to the caller.
  t->references = 1;
  t->tiled = tiled;
  // An untiled texture is one block of the picture's own size, without a border. Only this form
  // honours wrap, since repeating a bordered tile would repeat the border too.
  if (!tiled) {
    t->tileWidth = w;
    t->tileHeight = h;
    t->wrap = wrap;
    int32_t tile = ModelTextureAddTile(tid);
    t = FindTex(tid);
    if (tile >= 0) {
      t->tiles[size_t(tile)].width = w;
      t->tiles[size_t(tile)].height = h;
      UploadWhole(*t, *image);
    }
    return tid;
  }
  int32_t columns = (w + kTile - 1) / kTile, rows = (h + kTile - 1) / kTile;
  int32_t lastW = std::max(1, w - kTile * (columns - 1)), lastH = std::max(1, h - kTile * (rows - 1));
  t->tileWidth = 64;
  t->tileHeight = 64;
  t->wrap = false;
  std::vector<uint32_t> buffer;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < columns; ++j) {
      // Cuts start 62 apart while the blocks are 64 wide: for a width of 100, block 1 starts at x
      // = 62 and holds 38 picture columns, which is the width stored for it below.
      ModelTextureCutTile(*image, kTile * j, kTile * i, buffer, 64, 64);
      int32_t tile = ModelTextureAddTile(tid);
      t = FindTex(tid);
      if (tile < 0) continue;
      t->tiles[size_t(tile)].width = j == columns - 1 ? lastW : kTile;
      t->tiles[size_t(tile)].height = i == rows - 1 ? lastH : kTile;
      ModelTextureUploadTile(tid, tile, buffer);
    }
  }
  return tid;
}

// The new texture has no tiles, size or references; callers building one by hand set these before
// they upload or share it.
textureId ModelTextureNew(displayId id) {
  display* d = FindDisplay(id);
  if (!d) return -1;
  texture t;
  t.id = g.nextTexture++;
  d->textures.push_back(std::move(t));
  return d->textures.back().id;
}

int32_t ModelTextureAddTile(textureId id) {
  textureRef r = FindTexture(id);
  if (!r.t || !GraphicsDisplayMakeCurrent(r.owner->id)) return -1;
  textureTile tile;
  glGenTextures(1, &tile.glName);
  r.t->tiles.push_back(tile);
  return int32_t(r.t->tiles.size()) - 1;
}

void ModelTextureRenewTile(textureId id, int32_t tile) {
  textureRef r = FindTexture(id);
  if (!r.t || tile < 0 || size_t(tile) >= r.t->tiles.size() || !GraphicsDisplayMakeCurrent(r.owner->id)) return;
  // Overwrites the old name without deleting it, so the old GL object must be gone already or go
  // with its context.
  glGenTextures(1, &r.t->tiles[size_t(tile)].glName);
}

void ModelTextureUploadTile(textureId id, int32_t tile, const std::vector<uint32_t>& pixels) {
  textureRef r = FindTexture(id);
  if (!r.t || tile < 0 || size_t(tile) >= r.t->tiles.size() || !GraphicsDisplayMakeCurrent(r.owner->id)) return;
  const texture& t = *r.t;
  // The tile size must be set before uploading: it fixes both the GL size and the number of pixels
  // read, and a shorter buffer is ignored.
  size_t count = size_t(t.tileWidth) * size_t(t.tileHeight);
  if (pixels.size() < count) return;
  bool alpha = t.bits == 32;
  std::vector<uint8_t> bytes;
  bytes.reserve(count * (alpha ? 4 : 3));
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = pixels[i];
    // Pixels carry alpha in the top byte, then red, green and blue: 0x80FF4020 becomes FF 40 20,
    // followed by 80 when the texture has 32 bits.
    bytes.push_back(uint8_t(p >> 16));
    bytes.push_back(uint8_t(p >> 8));
    bytes.push_back(uint8_t(p));
    if (alpha) bytes.push_back(uint8_t(p >> 24));
  }
  glBindTexture(GL_TEXTURE_2D, t.tiles[size_t(tile)].glName);
  GLint filter = t.filter ? GL_LINEAR : GL_NEAREST;
  GLint wrap = t.wrap ? GL_REPEAT : GL_CLAMP;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // Only level 0 is uploaded, and GL's default minifying filter wants mipmaps; without this line
  // the texture would be incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Rows are packed without padding. A 3-pixel RGB row is 9 bytes, and the default alignment of 4
  // would make GL step 12 and skew the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum format = alpha ? GL_RGBA : GL_RGB;
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), t.tileWidth, t.tileHeight, 0, format, GL_UNSIGNED_BYTE,
               bytes.data());
}

void ModelTextureRelease(textureId id) {
  textureRef r = FindTexture(id);
  if (!r.t) return;
  // Going from 2 to 1 keeps the texture; going from 1 to 0 removes it. The record is erased even
  // when the display cannot be made current.
  if (--r.t->references >= 1) return;
  if (GraphicsDisplayMakeCurrent(r.owner->id))
    for (textureTile& tile : r.t->tiles)
      if (tile.glName) glDeleteTextures(1, &tile.glName);
  r.owner->textures.erase(r.owner->textures.begin() + long(r.index));
}

void ModelTextureAddRef(textureId id) {
  if (texture* t = FindTex(id)) t->references += 1;
}

// Compares without regard to case and returns a position in the display's list, not a texture id.
// Positions shift when an earlier texture is removed, so use the result at once.
int32_t ModelTextureFindByName(displayId id, const std::string& name) {
  display* d = FindDisplay(id);
  if (!d) return -1;
  std::string upper = UtilUpperCase(name);
  for (size_t i = 0; i < d->textures.size(); ++i)
    if (UtilUpperCase(d->textures[i].name) == upper) return int32_t(i);
  return -1;
}

void ModelTextureGetSize(textureId id, int32_t& width, int32_t& height) {
  texture* t = FindTex(id);
  width = t ? t->width : 0;
  height = t ? t->height : 0;
}

void ModelTextureSetName(textureId id, const std::string& name) {
  if (texture* t = FindTex(id)) t->name = name;
}
// The bit depth picks RGB or RGBA at upload and takes part in the opacity test of ModelDraw. Set
// it, the filter and the wrap before uploading, because tiles already uploaded are not changed.
void ModelTextureSetBits(textureId id, uint8_t bits) {
  if (texture* t = FindTex(id)) t->bits = bits;
}
void ModelTextureSetFilter(textureId id, bool filter) {
  if (texture* t = FindTex(id)) t->filter = filter;
}
void ModelTextureSetWrap(textureId id, bool wrap) {
  if (texture* t = FindTex(id)) t->wrap = wrap;
}
void ModelTextureSetTileSize(textureId id, int32_t tileWidth, int32_t tileHeight) {
  if (texture* t = FindTex(id)) {
    t->tileWidth = tileWidth;
    t->tileHeight = tileHeight;
  }
}
void ModelTextureSetRegenerator(textureId id, textureRegenerator regenerator) {
  if (texture* t = FindTex(id)) {
    t->regenerator = std::move(regenerator);
    // Passing an empty function clears the mark, and rebuilding goes back to loading the file by
    // name.
    t->hasRegenerator = bool(t->regenerator);
  }
}

// Note that the height comes before the width in the last two arguments. The buffer is sized and
// zeroed first, so a start outside the picture gives a blank tile.
void ModelTextureCutTile(const imageData& image, int32_t x, int32_t y, std::vector<uint32_t>& buffer,
                         int32_t tileHeight, int32_t tileWidth) {
  buffer.assign(size_t(std::max(0, tileWidth)) * size_t(std::max(0, tileHeight)), 0);
  int32_t w = image.width, h = image.height;
  if (w <= 0 || h <= 0 || tileWidth < 3 || tileHeight < 3 || x < 0 || y < 0 || x >= w || y >= h ||
      image.pixels.size() < size_t(w) * size_t(h))
    return;
  // Two texels are kept for the border: for a 64-wide tile at x = 62 in a picture 100 wide, the
  // last column is min(123, 99) = 99 and bw is 38.
  int32_t xe = std::min(x + tileWidth - 3, w - 1), ye = std::min(y + tileHeight - 3, h - 1);
  int32_t bw = xe - x + 1, bh = ye - y + 1;
  auto at = [&](int32_t col, int32_t row) -> uint32_t& { return buffer[size_t(row) * size_t(tileWidth) + size_t(col)]; };
  for (int32_t r = 0; r < bh; ++r)
    for (int32_t c = 0; c < bw; ++c) at(1 + c, 1 + r) = image.pixels[size_t(y + r) * size_t(w) + size_t(x + c)];
  // The border repeats the nearest picture texel, so a filtered sample at the picture's edge mixes
  // two equal texels instead of a blank one.
  for (int32_t c = 1; c <= bw; ++c) {
    at(c, 0) = at(c, 1);
    at(c, bh + 1) = at(c, bh);
  }
  for (int32_t r = 1; r <= bh; ++r) {
    at(0, r) = at(1, r);
    at(bw + 1, r) = at(bw, r);
  }
  // The corners copy from the border rows, so those must be filled by now.
  at(0, 0) = at(1, 0);
  at(bw + 1, 0) = at(bw, 0);
  at(0, bh + 1) = at(1, bh + 1);
  at(bw + 1, bh + 1) = at(bw, bh + 1);
}

textureId ModelTextureIdAt(displayId id, int32_t index) {
  display* d = FindDisplay(id);
  if (!d || index < 0 || size_t(index) >= d->textures.size()) return -1;
  return d->textures[size_t(index)].id;
}

int32_t ModelTextureReferences(textureId id) {
  texture* t = FindTex(id);
  return t ? t->references : 0;
}

int32_t ModelTextureTileCount(textureId id) {
  texture* t = FindTex(id);
  return t ? int32_t(t->tiles.size()) : 0;
}
