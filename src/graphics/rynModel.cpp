/*
 * Keeps the triangle models of the displays in one shared table, together with the textures they
 * use, and draws them through OpenGL. A model is filled through the setters or built from a
 * picture, then compiled into a display list; drawing replays that list or, failing one, sends the
 * triangles directly. Edits either mark the list as outdated or drop it from use, and the batched
 * path reads those marks to decide what it may draw itself. Displays must be added before models
 * can be made on them. When rendering contexts are rebuilt, the GL objects are released first and
 * afterwards recreated from the records, textures before lists.
 */
#include "graphics/rynModel.h"

#include <GL/gl.h>

#include <algorithm>
#include <optional>
#include <set>

#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynGraphics.h"
#include "graphics/rynModelMS3D.h"
#include "graphics/rynModelTable.h"

namespace {

modelState g;

struct modelRef {
  display* owner = nullptr;
  model* m = nullptr;
};

// The binary search needs the models of a display in ascending id order. ModelNew keeps it by
// appending ids from a growing counter, and deletion keeps the order of the rest; inserting
// anywhere but at the end would make models unfindable. The pointers lead into the table itself,
// so look the id up again after adding or deleting models.
modelRef FindModel(modelId id) {
  for (display& d : g.displays) {
    auto it =
        std::lower_bound(d.models.begin(), d.models.end(), id, [](const model& m, modelId v) { return m.id < v; });
    if (it != d.models.end() && it->id == id) return {&d, &*it};
  }
  return {};
}

model* Find(modelId id) { return FindModel(id).m; }

// The result includes the dot: "hero.ms3d" gives ".MS3D". A dot that comes before the last slash
// belongs to a folder, so "maps.v2/hero" gives an empty string.
std::string UpperExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of("\\/");
  size_t dot = fileName.rfind('.');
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
  // Binding a texture and switching texturing are not allowed between glBegin and glEnd, so an
  // open group has to end before either.
  auto close = [&] {
    if (open) glEnd();
    open = false;
  };
  for (const modelPolygon& p : m.polygons) {
    bool textured = !p.textures.empty();
    if (textured) {
      const modelTexturePair& pair = p.textures.front();
      // The pair is remembered only when its texture is found; with an unknown texture the
      // previous binding stays and the next triangle looks again. Untextured triangles leave the
      // binding alone, so returning to the same pair needs no new bind.
      if (pair.texture != boundTexture || pair.tile != boundTile) {
        if (texture* t = ModelFindTex(pair.texture)) {
          close();
          if (pair.tile >= 0 && size_t(pair.tile) < t->tiles.size())
            glBindTexture(GL_TEXTURE_2D, t->tiles[size_t(pair.tile)].glName);
          boundTexture = pair.texture;
          boundTile = pair.tile;
        }
      }
    }
    // The first triangle sets texturing in either case, because the state left by earlier drawing
    // is unknown. A compiled list depends on this too, as it may be replayed in whatever state is
    // current.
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

// The context of the owning display must be current. Clearing both flags makes ModelDraw send the
// triangles directly and makes the next ModelCompile ask for a new list name.
void DeleteList(model& m) {
  if (!m.listAllocated) return;
  glDeleteLists(m.displayList, 1);
  m.listAllocated = false;
  m.compiled = false;
}

// Builds the image model over a tiled texture (see the header comment).
modelId BuildImageModel(displayId display, textureId tex, int32_t w, int32_t h) {
  // Rounds up: a width of 2 * kModelTile + 1 gives 3 columns with a last one 1 pixel wide, and
  // exactly 2 * kModelTile gives 2 full columns. A width or height of 0 gives no columns or rows,
  // hence a model without triangles.
  int32_t columns = (w + kModelTile - 1) / kModelTile, rows = (h + kModelTile - 1) / kModelTile;
  int32_t lastW = std::max(1, w - kModelTile * (columns - 1)), lastH = std::max(1, h - kModelTile * (rows - 1));
  modelId id = ModelNew(display, 2);
  if (id == 0) return 0;
  model* m = Find(id);
  int32_t k = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c, ++k) {
      bool lastColumn = c == columns - 1, lastRow = r == rows - 1;
      float x0 = float(kModelTile * c), y0 = float(kModelTile * r);
      float tw = float(lastColumn ? lastW : kModelTile), th = float(lastRow ? lastH : kModelTile);
      // Coordinates count in 64ths of a tile and start at 1/64, leaving out the border texel. A
      // last column 10 pixels wide therefore runs from 1/64 to 11/64, one texel for each pixel.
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
      // Each quad adds four vertices and four texture coordinates, so both lists share the same
      // indices. Quad 1 has base 4 and gives the triangles 4, 5, 6 and 6, 5, 7, which share the
      // edge 5-6 and have the same winding.
      int32_t base = 4 * k;
      for (auto corners : {std::array<int32_t, 3>{base, base + 1, base + 2}, {base + 2, base + 1, base + 3}}) {
        modelPolygon p;
        // Quad k shows tile k, so the texture must hold its tiles row by row: in a picture 3
        // columns wide, row 1, column 2 is tile 5.
        p.textures.push_back({tex, k});
        for (int i = 0; i < 3; ++i) p.corners[size_t(i)] = {corners[size_t(i)], 0, corners[size_t(i)]};
        m->polygons.push_back(p);
      }
    }
  }
  ModelCompile(id);
  return id;
}

}  // namespace

// --- What the textures share.

modelState& ModelTable() { return g; }

display* ModelFindDisplay(displayId id) {
  for (display& d : g.displays)
    if (d.id == id) return &d;
  return nullptr;
}

textureRef ModelFindTexture(textureId id) {
  for (display& d : g.displays)
    for (size_t i = 0; i < d.textures.size(); ++i)
      if (d.textures[i].id == id) return {&d, i, &d.textures[i]};
  return {};
}

texture* ModelFindTex(textureId id) { return ModelFindTexture(id).t; }

// --- Models.

void ModelStart() {
  LogVersion("rynModel - Version Alpha.0");
  auto rebuilder = g.fontRebuilder;
  g = modelState{};
  g.fontRebuilder = rebuilder;
}

// Makes no GL calls. Lists and texture names that should be deleted have to go earlier, through
// ModelDisplayRemove or ModelAssetsRelease, while their contexts still exist.
void ModelStop() {
  auto rebuilder = g.fontRebuilder;
  g = modelState{};
  g.fontRebuilder = rebuilder;
}

void ModelSetFontRebuilder(fontTextureRebuilder rebuilder) { g.fontRebuilder = std::move(rebuilder); }

// Adding a known display again changes nothing, so its models and textures stay.
void ModelDisplayAdd(displayId id) {
  if (ModelFindDisplay(id)) return;
  display d;
  d.id = id;
  g.displays.push_back(std::move(d));
}

// Call this while the display can still be made current; otherwise the entry is dropped without
// deleting its GL names.
void ModelDisplayRemove(displayId id) {
  display* d = ModelFindDisplay(id);
  if (!d) return;
  // Models go first because ModelDelete also releases their textures; the loop after this deletes
  // the tiles of textures that remain. The display is looked up afresh after each deletion instead
  // of trusting the old pointer.
  while (!d->models.empty()) {
    ModelDelete(d->models.front().id);
    d = ModelFindDisplay(id);
  }
  bool current = GraphicsDisplayMakeCurrent(id);
  for (texture& t : d->textures)
    for (textureTile& tile : t.tiles)
      if (current && tile.glName) glDeleteTextures(1, &tile.glName);
  std::erase_if(g.displays, [&](const display& x) { return x.id == id; });
}

bool ModelDisplayKnown(displayId id) { return ModelFindDisplay(id) != nullptr; }

// Type 2 models can be compiled into a display list, type 1 models are sent triangle by triangle
// on each draw. An unknown display or another type gives 0, which is no model's id.
modelId ModelNew(displayId id, uint8_t type) {
  display* d = ModelFindDisplay(id);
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

// Failures found here give -1, unlike ModelNew, which gives 0. The MS3D test ignores case because
// the extension is upper-cased first.
modelId ModelOpen(displayId display, const std::string& fileName, bool filter) {
  std::string ext = UpperExtension(fileName);
  if (ext == ".MS3D") return ModelOpenMS3D(display, fileName);
  if (ImageIsSupported(fileName)) return ModelOpenImage(display, fileName, filter);
  LogError("Unrecognized model extension for \"" + fileName + "\".");
  return -1;
}

modelId ModelOpenImage(displayId id, const std::string& fileName, bool filter) {
  // Checked before the texture is opened, so no texture is loaded for a display that cannot take
  // the model.
  if (!ModelFindDisplay(id)) {
    LogError("ModelOpenImage - Invalid display ID \"" + std::to_string(id) + "\".");
    return -1;
  }
  textureId tex = ModelTextureOpen(id, fileName, true, false, filter);
  if (tex == -1) return -1;
  texture* t = ModelFindTex(tex);
  modelId m = BuildImageModel(id, tex, t->width, t->height);
  ModelSetName(m, fileName);
  return m;
}

// The regenerator is attached to the texture, not to the model, and before the model is built. The
// model takes its name from the image.
modelId ModelOpenImage(displayId id, const imageData* image, textureRegenerator regenerator, bool filter) {
  if (!image) return -1;
  if (!ModelFindDisplay(id)) {
    LogError("ModelOpenImage - Invalid display ID \"" + std::to_string(id) + "\".");
    return -1;
  }
  textureId tex = ModelTextureExtract(id, image, true, false, filter);
  if (tex == -1) return -1;
  ModelTextureSetRegenerator(tex, std::move(regenerator));
  texture* t = ModelFindTex(tex);
  modelId m = BuildImageModel(id, tex, t->width, t->height);
  ModelSetName(m, image->name);
  return m;
}

// Writing past the end grows the list with default vertices: index 5 in a model of 2 vertices
// gives 6, with 2 to 4 at their defaults. A compiled list is not dropped, so ModelDraw keeps
// showing the old shape until ModelCompile runs.
void ModelSetVertex(modelId id, int32_t index, modelVertex vertex) {
  model* m = Find(id);
  if (!m || index < 0) return;
  if (size_t(index) >= m->vertices.size()) m->vertices.resize(size_t(index) + 1);
  m->vertices[size_t(index)] = vertex;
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

// Set the vertices first: a polygon that names a vertex outside the list is ignored without a
// message. Texture coordinate indices are not checked here; the drawing code tests them.
void ModelSetPolygon(modelId id, int32_t index, const modelPolygon& polygon) {
  model* m = Find(id);
  if (!m || index < 0) return;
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

// Position, rotation and colour are not part of the list, since ModelDraw applies them on each
// draw; changing them needs no new compile. Vertices, texture coordinates and tile bindings are
// recorded, so a change to those shows only after compiling again.
void ModelCompile(modelId id) {
  if (ParamPresent("-nocompile")) return;
  modelRef r = FindModel(id);
  if (!r.m || r.m->type != 2 || !GraphicsDisplayMakeCurrent(r.owner->id)) return;
  model& m = *r.m;
  // A list name is kept across compiles; glNewList replaces the contents under the same name.
  if (!m.listAllocated) {
    m.displayList = glGenLists(1);
    m.listAllocated = true;
  }
  m.compiled = false;
  // Clears errors left by earlier GL calls, so that the checks below report only what this compile
  // caused.
  while (glGetError() != GL_NO_ERROR) {
  }
  // GL_COMPILE records without drawing, so the picture on the display is unchanged.
  glNewList(m.displayList, GL_COMPILE);
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) {
    EmitTriangles(m);
    glEndList();
    error = glGetError();
  }
  if (error != GL_NO_ERROR) {
    LogError("ModelCompile - Unable to compile model \"" + m.name + "\".  Rendering uncompiled instead.  " +
             GraphicsErrorText(uint32_t(error)));
    // As type 1 the model is drawn directly from now on, and later calls to ModelCompile return
    // early instead of failing and logging again.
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

// Degrees add up over calls and are not wrapped at 360. Any value other than 0 also keeps the
// model out of batches.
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

// Gives 0 for an unknown model, which no display uses, as display ids start at 1.
displayId ModelGetDisplay(modelId id) {
  modelRef r = FindModel(id);
  return r.owner ? r.owner->id : 0;
}

// Takes the axis as a member pointer, so width and height share one loop. Values of -5, 3 and 10
// give 15. Vertices that no triangle uses count too, while position and rotation do not.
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

// On false the four outputs are left untouched. Top is the smallest y and bottom the largest, in
// the model's own coordinates before position and rotation.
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

// Scales about the model's origin, z included: (10, 20, -5) by 2 becomes (20, 40, -10). Unlike the
// setters it clears the compiled flag, so the new shape shows at once, sent directly until the
// next ModelCompile.
void ModelScale(modelId id, float factor) {
  model* m = Find(id);
  if (!m) return;
  for (modelVertex& v : m->vertices) v = {v.x * factor, v.y * factor, v.z * factor};
  m->compiled = false;
}

// Shifts the vertices and leaves the position as it was. Rotation turns about the model's origin,
// so this also changes the point the shape turns around.
void ModelTranslateVertices(modelId id, float dx, float dy, float dz) {
  model* m = Find(id);
  if (!m) return;
  for (modelVertex& v : m->vertices) v = {v.x + dx, v.y + dy, v.z + dz};
  m->compiled = false;
}

// There is one saved copy per model; saving again replaces it.
void ModelSaveVertices(modelId id) {
  if (model* m = Find(id)) m->savedVertices = m->vertices;
}

// Fails when the number of vertices has changed since the save, or when nothing was saved for a
// model that has vertices. The copy is kept, so a shape can be scaled repeatedly from the same
// base without rounding errors building up.
bool ModelRestoreVertices(modelId id) {
  model* m = Find(id);
  if (!m || m->savedVertices.size() != m->vertices.size()) return false;
  m->vertices = m->savedVertices;
  m->compiled = false;
  return true;
}

// Marks the model as edited but keeps its list in use: a compiled model shows the shift in
// ModelDraw only after ModelCompile.
void ModelOffsetTexCoords(modelId id, float du, float dv) {
  model* m = Find(id);
  if (!m) return;
  for (modelTexCoord& t : m->texCoords) t = {t.u + du, t.v + dv};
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
    // Skips the lookup while the texture stays the same; for a model built from a picture it runs
    // once, however many tiles there are.
    if (id == checked) continue;
    const texture* t = ModelFindTex(id);
    if (!t || t->bits != 24 || t->filter) return false;
    checked = id;
  }
  return true;
}

}  // namespace

void ModelDraw(modelId id) {
  model* m = Find(id);
  if (!m) return;
  // Blending is on wherever the game draws; an opaque picture is drawn
  // without it, which spares the renderer reading back every pixel it covers.
  const bool opaque = Opaque(*m);
  if (opaque) glDisable(GL_BLEND);
  // The last transform applies to the vertices first, so the model turns about its own origin and
  // is then moved to its position.
  glPushMatrix();
  glTranslatef(m->position.x, m->position.y, m->position.z);
  if (m->rotation != 0) glRotatef(m->rotation, 0, 0, 1);
  glColor4ub(m->colour[0], m->colour[1], m->colour[2], m->colour[3]);
  // The list is replayed even when the model was edited after compiling; only a cleared compiled
  // flag leads to the direct path.
  if (m->type == 2 && m->compiled && m->listAllocated)
    glCallList(m->displayList);
  else
    EmitTriangles(*m);
  glPopMatrix();
  // Blending is switched on rather than restored to its earlier state, so callers are expected to
  // draw with it on.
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
  // Remembers the last texture looked up, a miss included, since models in a batch often share
  // one. The pointer holds only while the texture table stays unchanged, so a batch must not
  // outlive the drawing call.
  textureId lastId = -1;
  const texture* last = nullptr;

  void Close() {
    if (open) glEnd();
    open = false;
  }
  // Closing comes first because ModelDraw changes the matrix and other state, which GL forbids
  // inside glBegin. The texture lookup is kept, as drawing a model does not alter the table.
  void Forget() {
    Close();
    texturing = boundKnown = colourKnown = false;
  }
  const texture* Texture(textureId id) {
    if (id != lastId) {
      last = ModelFindTex(id);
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
  // ModelDraw would replay the old list here, while a batch would send the edited triangles, so
  // the two pictures could differ. After ModelScale the compiled flag is clear and both send the
  // current vertices.
  if (m.type == 2 && m.compiled && m.listAllocated && m.editedSinceCompile) return false;
  for (const modelPolygon& p : m.polygons) {
    if (p.textures.empty()) return false;
    const modelTexturePair& pair = p.textures.front();
    const texture* t = b.Texture(pair.texture);
    if (!t || pair.tile < 0 || size_t(pair.tile) >= t->tiles.size()) return false;
    // These checks let EmitPlaced and SingleTile index the lists without testing again; call them
    // only for models that passed.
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
    // A colour may change inside glBegin, so differently coloured models on the same tile still
    // share one group.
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
  std::optional<GLuint> name;
  for (const modelPolygon& p : m.polygons) {
    const modelTexturePair& pair = p.textures.front();
    GLuint n = b.Texture(pair.texture)->tiles[size_t(pair.tile)].glName;
    // Compares GL names instead of tile numbers, since the name is what decides whether a new bind
    // is needed.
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
    // Returns before any GL call and before any position is stored, so the caller can start over
    // with the ordered path.
    if (!Batchable(*m, batch)) return false;
    std::optional<GLuint> tile = SingleTile(*m, batch);
    if (!tile) return false;
    entries.push_back({*tile, m, placed.position});
  }
  if (entries.empty()) return true;
  // Stores the positions as the ordered path does: a model placed several times ends up at its
  // last placement.
  for (const modelPlacement& placed : placements)
    if (model* m = Find(placed.id)) m->position = placed.position;
  // Copied before sorting, because afterwards the last entry need not be the last one placed.
  const entry last = entries.back();
  // Tiles 7, 3, 7 become 3, 7, 7 and need two groups instead of three. The stable sort keeps the
  // placement order within a tile.
  std::stable_sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) { return a.tile < b.tile; });
  for (const entry& e : entries) EmitPlaced(*e.m, e.at, batch);
  batch.Close();
  // Leave the tile and colour bound that drawing in order would leave.
  if (batch.bound != last.tile) glBindTexture(GL_TEXTURE_2D, last.tile);
  if (batch.colour != last.m->colour)
    glColor4ub(last.m->colour[0], last.m->colour[1], last.m->colour[2], last.m->colour[3]);
  return true;
}

}  // namespace

// Pass disjoint only when no two triangles cover the same pixel, since grouping changes the
// drawing order. Unknown ids are skipped, and the given positions replace those stored in the
// models.
void ModelDrawPlaced(std::span<const modelPlacement> placements, bool disjoint) {
  if (disjoint && DrawGroupedByTile(placements)) return;
  placedBatch batch;
  for (const modelPlacement& placed : placements) {
    model* m = Find(placed.id);
    if (!m) continue;
    m->position = placed.position;
    if (Batchable(*m, batch)) {
      EmitPlaced(*m, m->position, batch);
    } else {
      batch.Forget();
      ModelDraw(placed.id);
    }
  }
  // Ends the last group; GL calls made by the caller would otherwise fall inside an open glBegin.
  batch.Close();
}

// Collects the textures without repeats, so each is released once: two triangles on texture 4 and
// one on 9 give two releases. The releases come after the model has left the table, when its
// pointer is no longer usable.
void ModelDelete(modelId id) {
  modelRef r = FindModel(id);
  if (!r.m) return;
  if (r.m->listAllocated && GraphicsDisplayMakeCurrent(r.owner->id)) DeleteList(*r.m);
  std::vector<textureId> used;
  for (modelPolygon& p : r.m->polygons) {
    for (const modelTexturePair& pair : p.textures)
      if (std::find(used.begin(), used.end(), pair.texture) == used.end()) used.push_back(pair.texture);
    p.textures.clear();
  }
  std::erase_if(r.owner->models, [&](const model& m) { return m.id == id; });
  for (textureId t : used) ModelTextureRelease(t);
}

// Run this while the old contexts still exist. Only the GL objects go; the texture and model
// records stay, with names set to 0 and lists marked as gone, for ModelAssetsRecompile to work
// from.
void ModelAssetsRelease() {
  for (display& d : g.displays) {
    if (!GraphicsDisplayMakeCurrent(d.id)) continue;
    for (texture& t : d.textures)
      for (textureTile& tile : t.tiles)
        if (tile.glName) {
          glDeleteTextures(1, &tile.glName);
          tile.glName = 0;
        }
    for (model& m : d.models)
      if (m.type == 2) DeleteList(m);
  }
}

// Textures are renewed before models are compiled because a display list records the tile names
// bound in it; lists made earlier would refer to the old names.
void ModelAssetsRecompile() {
  for (size_t di = 0; di < g.displays.size(); ++di) {
    displayId id = g.displays[di].id;
    if (!GraphicsDisplayMakeCurrent(id)) {
      LogError("ModelAssetsRecompile - Could not make display " + std::to_string(id) + " current.");
      continue;
    }
    // Ids are copied and each is looked up again, so the loop holds no iterator into the texture
    // list while the font rebuilder, which comes from outside, runs.
    std::vector<textureId> textures;
    for (const texture& t : g.displays[di].textures) textures.push_back(t.id);
    for (textureId tid : textures) {
      texture* t = ModelFindTex(tid);
      if (!t) continue;
      // Font textures are left entirely to the registered rebuilder; without one, the failure is
      // logged and the next texture follows.
      if (UpperExtension(t->name) == ".FOT") {
        if (!g.fontRebuilder || !g.fontRebuilder(id, tid))
          LogError("ModelAssetsRecompile - Could not reread font file.");
        continue;
      }
      for (size_t i = 0; i < t->tiles.size(); ++i) ModelTextureRenewTile(tid, int32_t(i));
      TextureRebuildImage(*t);
    }
    display* d = ModelFindDisplay(id);
    if (!d) continue;
    std::vector<modelId> models;
    for (const model& m : d->models)
      if (m.type == 2) models.push_back(m.id);
    for (modelId mid : models) {
      // Dropping the old list first makes ModelCompile request a fresh name. If compiling is
      // switched off, the cleared flags let the model be drawn directly.
      if (model* m = Find(mid)) DeleteList(*m);
      ModelCompile(mid);
    }
  }
}

modelVertex ModelNewVertex() { return {}; }
modelTexCoord ModelNewTexCoord() { return {}; }
modelPolygon ModelNewPolygon() { return {}; }

// Gives 0 for an unknown model. A model created as type 2 reports 1 once a compile has failed.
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

// Tells whether ModelDraw may use the list, not whether the list is up to date: it stays true
// after ModelSetVertex and turns false after ModelScale.
bool ModelIsCompiled(modelId id) {
  model* m = Find(id);
  return m && m->compiled;
}
