// Models and textures drawn in a real window under Xvfb and read back.
#include "graphics/rynModel.h"
#include "graphics/rynModelMS3D.h"

#include "DrawFixture.h"
#include "shell/GameMain.h"

namespace {

using ModelTest = test::DrawTest;

// With 62 picture pixels per tile, 200 columns need 4 tiles (3 reach only 186) and 130 rows need 3
// (2 reach only 124). Each tile is two triangles, 24 in all.
TEST_F(ModelTest, AnImageSpanningSeveralTilesDrawsEveryPixelInPlace) {
  test::WriteFile(dir.path() / "Art" / "Picture.bmp", test::Bmp24(200, 130, test::PatternPixel));
  modelId m = ModelOpen(display, "art\\picture.BMP");
  ASSERT_GT(m, 0);
  EXPECT_EQ(ModelPolygonCount(m), 4 * 3 * 2);  // 4 columns, 3 rows of tiles
  EXPECT_TRUE(ModelIsCompiled(m));
  ModelSetPosition(m, 30, 40, 0);
  BeginFrame();
  ModelDraw(m);
  std::vector<uint32_t> frame = ReadFrame();
  int wrong = 0;
  // The model sits at 30,40 in a window 800 pixels wide, so picture pixel x,y is read at row 40 +
  // y, column 30 + x. Every mismatch is counted, but just the first four are reported one by one.
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 200; ++x)
      if (frame[size_t((40 + y) * 800 + 30 + x)] != test::PatternPixel(x, y) && ++wrong < 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);
  // Nothing outside the picture.
  EXPECT_EQ(frame[size_t(39 * 800 + 30)], 0u);
  // Column 230 is 30 + 200, the first one right of the picture; row 170 in the next check is 40 +
  // 130, the first one below it.
  EXPECT_EQ(frame[size_t(40 * 800 + 230)], 0u);
  EXPECT_EQ(frame[size_t(170 * 800 + 30)], 0u);
  GraphicsRenderEnd(display);
}

// The widths sit on both sides of a tile boundary: 62 fills one tile, 63 opens a second that is 1
// pixel wide, and 125 is 62 + 62 + 1.
TEST_F(ModelTest, TilesFollowTheSixtyTwoPixelGrid) {
  struct {
    int width, height;
    int tiles;
    float lastColumnWidth;
  } cases[] = {{62, 62, 1, 62}, {63, 62, 2, 1}, {124, 62, 2, 62}, {125, 62, 3, 1}, {1, 1, 1, 1}};
  for (const auto& c : cases) {
    std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".bmp";
    test::WriteFile(dir.path() / name, test::Bmp24(c.width, c.height, test::PatternPixel));
    modelId m = ModelOpen(display, name);
    ASSERT_GT(m, 0) << name;
    EXPECT_EQ(ModelPolygonCount(m), 2 * c.tiles) << name;
    EXPECT_EQ(ModelVertexCount(m), 4 * c.tiles) << name;
    EXPECT_FLOAT_EQ(ModelGetWidth(m), float(c.width)) << name;
    // Each tile owns four vertices, and no case is taller than one tile, so the last four vertices
    // belong to the last column. Vertex 2 of a tile lies on its right edge and vertex 0 on its
    // left.
    int last = 4 * (c.tiles - 1);
    EXPECT_FLOAT_EQ(ModelGetVertex(m, last + 2).x - ModelGetVertex(m, last).x, c.lastColumnWidth) << name;
    EXPECT_EQ(ModelTextureTileCount(ModelGetPolygon(m, 0).textures[0].texture), c.tiles) << name;
  }
}

// A 64x64 tile is 62 picture pixels with a border of one on each side, so tile row r, column c
// holds picture pixel c - 1, r - 1. Where that falls outside the tile's own 62 pixels, the nearest
// one inside is repeated.
TEST_F(ModelTest, CutTileRepeatsTheEdgeAsABorder) {
  imageData image;
  image.width = 63;
  image.height = 62;
  image.pixels.resize(63 * 62);
  for (int y = 0; y < 62; ++y)
    for (int x = 0; x < 63; ++x) image.pixels[size_t(y * 63 + x)] = test::PatternPixel(x, y);
  std::vector<uint32_t> tile;
  ModelTextureCutTile(image, 0, 0, tile, 64, 64);
  ASSERT_EQ(tile.size(), 64u * 64u);
  EXPECT_EQ(tile[1 * 64 + 1], test::PatternPixel(0, 0));
  EXPECT_EQ(tile[0 * 64 + 5], test::PatternPixel(4, 0));    // top border row
  EXPECT_EQ(tile[63 * 64 + 5], test::PatternPixel(4, 61));  // bottom border row
  EXPECT_EQ(tile[7 * 64 + 0], test::PatternPixel(0, 6));    // left border column
  // The picture does have a column 62, but the border repeats column 61, the tile's own last one,
  // and takes nothing from its neighbour.
  EXPECT_EQ(tile[7 * 64 + 63], test::PatternPixel(61, 6));  // right border column
  EXPECT_EQ(tile[0], test::PatternPixel(0, 0));
  // The second tile holds the last column, one pixel wide, and zeros beyond.
  ModelTextureCutTile(image, 62, 0, tile, 64, 64);
  // Column 1 is picture column 62 and column 2 its repeated border. The vector still holds the
  // first tile at this point, so the zeros after them have to be written by the second cut.
  EXPECT_EQ(tile[3 * 64 + 1], test::PatternPixel(62, 2));
  EXPECT_EQ(tile[3 * 64 + 2], test::PatternPixel(62, 2));
  EXPECT_EQ(tile[3 * 64 + 3], 0u);
}

// Opening the same name in other letter case gives the same id and raises the count, even though
// the last flag differs. Each open needs its own release; at zero the name can no longer be found.
TEST_F(ModelTest, TexturesAreSharedByNameAndCounted) {
  test::WriteFile(dir.path() / "a.bmp", test::Bmp24(10, 10, test::PatternPixel));
  textureId first = ModelTextureOpen(display, "a.bmp", true, false, true);
  textureId second = ModelTextureOpen(display, "A.BMP", true, false, false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ModelTextureReferences(first), 2);
  ModelTextureRelease(first);
  EXPECT_EQ(ModelTextureReferences(first), 1);
  ModelTextureRelease(first);
  EXPECT_EQ(ModelTextureReferences(first), 0);
  EXPECT_EQ(ModelTextureFindByName(display, "a.bmp"), -1);
  // A model owns its texture: deleting the model releases it.
  modelId m = ModelOpen(display, "a.bmp");
  textureId t = ModelGetPolygon(m, 0).textures[0].texture;
  EXPECT_EQ(ModelTextureReferences(t), 1);
  ModelDelete(m);
  EXPECT_EQ(ModelTextureReferences(t), 0);
  EXPECT_EQ(ModelGetType(m), 0);
}

// Failure values differ: ModelNew gives 0, the open functions give -1. Real ids are above 0, so
// callers have to test for that and not just for non-zero.
TEST_F(ModelTest, BadIdsTypesAndGeometry) {
  EXPECT_EQ(ModelNew(display, 3), 0);
  EXPECT_EQ(LogErrors().back(), "Error: ModelNew - Invalid model type \"3\".  Model not created.");
  // An unknown display makes ModelNew fail silently, whereas ModelOpenImage logs an error for the
  // same id.
  size_t errors = LogErrors().size();
  EXPECT_EQ(ModelNew(999, 1), 0);
  EXPECT_EQ(LogErrors().size(), errors);
  EXPECT_EQ(ModelOpen(display, "thing.xyz"), -1);
  EXPECT_EQ(LogErrors().back(), "Error: Unrecognized model extension for \"thing.xyz\".");
  EXPECT_EQ(ModelOpenImage(999, "a.bmp", false), -1);
  EXPECT_EQ(LogErrors().back(), "Error: ModelOpenImage - Invalid display ID \"999\".");
  test::WriteFile(dir.path() / "broken.bmp", "BMnot really");
  EXPECT_EQ(ModelOpen(display, "broken.bmp"), -1);
  EXPECT_EQ(LogErrors().back(), "Error: ModelTextureExtract - Unable to extract image \"broken.bmp\" for model.");

  modelId m = ModelNew(display, 1);
  // Setting vertex 2 of an empty model grows it to three vertices. Polygons grow the same way:
  // setting number 1 below yields two of them.
  ModelSetVertex(m, 2, {1, 2, 3});
  EXPECT_EQ(ModelVertexCount(m), 3);
  modelPolygon p = ModelNewPolygon();
  p.corners[2].vertex = 3;  // equal to the vertex count: refused
  ModelSetPolygon(m, 0, p);
  EXPECT_EQ(ModelPolygonCount(m), 0);
  p.corners[2].vertex = 2;
  ModelSetPolygon(m, 1, p);
  EXPECT_EQ(ModelPolygonCount(m), 2);
  // Restoring needs an earlier save and reports false without one. After the save, y goes from 2
  // to 4 by scaling and back to 2.
  EXPECT_FALSE(ModelRestoreVertices(m));
  ModelSaveVertices(m);
  ModelScale(m, 2);
  EXPECT_FLOAT_EQ(ModelGetVertex(m, 2).y, 4);
  EXPECT_TRUE(ModelRestoreVertices(m));
  EXPECT_FLOAT_EQ(ModelGetVertex(m, 2).y, 2);
  EXPECT_FLOAT_EQ(ModelGetWidth(m), 1);
  EXPECT_FLOAT_EQ(ModelGetHeight(12345), 0);
  ModelDraw(12345);  // unknown ids do nothing
  ModelDelete(12345);
}

// A small MS3D mesh: header, vertices, triangles, no groups or materials.
std::string Ms3d(int vertices, int triangles, int version = 4) {
  byteWriter w;
  w.Text("MS3D000000");
  w.I32(version);
  w.U16(uint16_t(vertices));
  for (int i = 0; i < vertices; ++i) {
    w.U8(0);
    w.F32(float(i * 10));
    w.F32(float(i * 5));
    w.F32(0);
    w.U8(0);
    w.U8(1);
  }
  w.U16(uint16_t(triangles));
  for (int i = 0; i < triangles; ++i) {
    w.U16(0);
    w.U16(0), w.U16(1), w.U16(2);
    for (int f = 0; f < 15; ++f) w.F32(0);
    w.U8(0), w.U8(0);
  }
  w.U16(0);
  w.U16(0);
  return w.AsString();
}

TEST_F(ModelTest, MeshFilesAndTheirFailures) {
  test::WriteFile(dir.path() / "mesh.ms3d", Ms3d(3, 1));
  modelId m = ModelOpen(display, "mesh.ms3d");
  ASSERT_GT(m, 0);
  EXPECT_EQ(ModelVertexCount(m), 3);
  EXPECT_EQ(ModelPolygonCount(m), 1);
  EXPECT_FLOAT_EQ(ModelGetWidth(m), 20);

  // The good file is 16 + 45 + 2 + 70 + 4 = 137 bytes. A cut at 16 + 20 leaves one whole vertex
  // and 5 bytes of the next, reported as vertex 2 because the messages count from 1. Cutting 3
  // bytes off the end halves the mesh count, cutting 1 halves the material count.
  std::string good = Ms3d(3, 1);
  struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {good.substr(0, 12), "ModelOpenMS3D - Unable to read file header."},
      {"MS3D000001" + good.substr(10), "ModelOpenMS3D - Invalid file header."},
      {Ms3d(3, 1, 5), "ModelOpenMS3D - Unsupported file version 5."},
      {good.substr(0, 15), "ModelOpenMS3D - Unable to read vertex count."},
      {good.substr(0, 16 + 20), "ModelOpenMS3D - Unable to read vertex 2 data."},
      {good.substr(0, 16 + 45), "ModelOpenMS3D - Unable to read face count."},
      {good.substr(0, 16 + 45 + 2 + 69), "ModelOpenMS3D - Unable to read face 1 data."},
      {good.substr(0, good.size() - 3), "ModelOpenMS3D - Unable to read mesh count."},
      {good.substr(0, good.size() - 1), "ModelOpenMS3D - Unable to read material count."},
  };
  for (const auto& c : cases) {
    test::WriteFile(dir.path() / "bad.ms3d", c.bytes);
    EXPECT_EQ(ModelOpenMS3D(display, "bad.ms3d"), -1) << c.message;
    EXPECT_EQ(LogErrors().back(), "Error: " + c.message);
  }
  EXPECT_EQ(ModelOpenMS3D(display, "none.ms3d"), -1);
  EXPECT_EQ(LogErrors().back(), "Error: ModelOpenMS3D - Unable to open file \"none.ms3d\".");
}

// Three kinds of texture have to survive a display reset: one opened from a file, one made in
// memory that a callback fills again, and a single-tile one on a model built by hand.
TEST_F(ModelTest, ADisplaySwitchLeavesImagesAndRegeneratedTexturesAsTheyWere) {
  test::WriteFile(dir.path() / "p.bmp", test::Bmp24(150, 70, test::PatternPixel));
  modelId fromFile = ModelOpen(display, "p.bmp");
  imageLink memory;
  imageData* frame = ImageNew(memory);
  frame->name = "made in memory";
  frame->width = 70;
  frame->height = 65;
  frame->bitsPerPixel = 24;
  frame->pixels.assign(70 * 65, 0x00336699u);
  int regenerated = 0;
  modelId fromMemory = ModelOpenImage(
      display, frame,
      [&](textureId, imageData& image) {
        ++regenerated;
        image.width = 70;
        image.height = 65;
        image.bitsPerPixel = 24;
        image.pixels.assign(70 * 65, 0x00336699u);
      },
      false);
  // The source image is freed before anything is drawn, so from here on the callback is the
  // model's only supplier of pixels.
  ImageFree(memory);
  // A single-tile texture (no border) on a hand-built quad.
  test::WriteFile(dir.path() / "single.bmp", test::Bmp24(20, 10, test::PatternPixel));
  textureId single = ModelTextureOpen(display, "single.bmp", false, true, false);
  modelId quad = ModelNew(display, 2);
  // Corners run top left, bottom left, top right, bottom right. The triangles 0-1-2 and 2-1-3
  // share the diagonal between 1 and 2. At 20x10 the quad matches its picture pixel for pixel, so
  // window pixel 507,305 shows picture pixel 7,5.
  const modelVertex corners[] = {{0, 0, -5}, {0, 10, -5}, {20, 0, -5}, {20, 10, -5}};
  const modelTexCoord coords[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) ModelSetVertex(quad, i, corners[i]), ModelSetTexCoord(quad, i, coords[i]);
  for (int i = 0; i < 2; ++i) {
    modelPolygon p;
    p.textures.push_back({single, 0});
    p.corners = i == 0 ? std::array<modelCorner, 3>{{{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}}
                       : std::array<modelCorner, 3>{{{2, 0, 2}, {1, 0, 1}, {3, 0, 3}}};
    ModelSetPolygon(quad, i, p);
  }
  ModelCompile(quad);
  ModelSetPosition(fromMemory, 300, 10, 0);
  ModelSetPosition(quad, 500, 300, 0);
  auto draw = [&] {
    BeginFrame();
    ModelDraw(fromFile);
    ModelDraw(fromMemory);
    ModelDraw(quad);
    std::vector<uint32_t> frame = ReadFrame();
    GraphicsRenderEnd(display);
    return frame;
  };
  std::vector<uint32_t> before = draw();
  EXPECT_EQ(before[size_t(10 * 800 + 300)], 0x336699u);
  EXPECT_EQ(before[size_t(305 * 800 + 507)], test::PatternPixel(7, 5));
  GameDisplayReset(true);
  GameDisplayReset(false);
  // One call per reset: opening the model used the image it was given, and the four tiles of the
  // 70x65 picture do not each ask again.
  EXPECT_EQ(regenerated, 2);
  std::vector<uint32_t> after = draw();
  EXPECT_TRUE(before == after) << "the picture changed across the display switch";
  EXPECT_TRUE(ModelIsCompiled(fromFile));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(LogErrors().empty()) << LogErrors().front();
}

class UncompiledModelTest : public test::DrawTest {
 protected:
  // Set in the constructor, which gtest runs before SetUp, so the switch is in place before any
  // set-up code needs it.
  UncompiledModelTest() { switches = {"-nocompile"}; }
};

TEST_F(UncompiledModelTest, ModelsStillDrawWithoutDisplayLists) {
  test::WriteFile(dir.path() / "p.bmp", test::Bmp24(70, 70, test::PatternPixel));
  modelId m = ModelOpen(display, "p.bmp");
  EXPECT_FALSE(ModelIsCompiled(m));
  BeginFrame();
  ModelDraw(m);
  std::vector<uint32_t> frame = ReadFrame();
  // A 70x70 picture makes 2x2 tiles. Pixel 69,69 lies in the last one and 64,3 in the upper right
  // one, so tiles beyond the first are drawn too.
  EXPECT_EQ(frame[size_t(69 * 800 + 69)], test::PatternPixel(69, 69));
  EXPECT_EQ(frame[size_t(3 * 800 + 64)], test::PatternPixel(64, 3));
}

}  // namespace
