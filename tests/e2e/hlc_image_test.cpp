// "hlc image info" and "hlc image convert" on small files written here, and
// on a picture of each kind the game will not show as drawn.
#include <gtest/gtest.h>

#include <string>

#include "e2e/RefusedPictures.h"
#include "framework/rynBytes.h"
#include "support/TestSupport.h"

namespace {

void InfoHeader(byteWriter& w, int32_t width, int32_t height, uint16_t bits) {
  w.U32(40);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(bits);
  for (int i = 0; i < 6; ++i) w.U32(0);
}

// A 2 x 1 bitmap of 24 bits: (1, 2, 3) then (4, 5, 6) as red, green, blue.
std::string Bitmap() {
  byteWriter w;
  w.U16(0x4D42);
  w.U32(0);
  w.U32(0);
  w.U32(54);
  InfoHeader(w, 2, 1, 24);
  w.Bytes(std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 0, 0});
  return w.AsString();
}

// An icon with a 1 x 1 picture of 24 bits and one stored as PNG.
std::string Icon() {
  byteWriter w;
  w.U16(0);
  w.U16(1);
  w.U16(2);
  for (uint32_t offset : {38u, 38u + 48u}) {
    for (int i = 0; i < 12; ++i) w.U8(0);
    w.U32(offset);
  }
  InfoHeader(w, 1, 2, 24);
  w.Bytes(std::vector<uint8_t>{9, 8, 7, 0, 0, 0, 0, 0});
  w.Text(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'));
  return w.AsString();
}

// A 1 x 2 Targa of 32 bits with alpha, stored from the top-left corner.
std::string Targa() {
  byteWriter w;
  w.Bytes(std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 32, 0x28});
  w.Bytes(std::vector<uint8_t>{1, 2, 3, 0x80, 4, 5, 6, 0xFF});
  return w.AsString();
}

class HlcImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(dir_.path() / "pic.bmp", Bitmap());
    test::WriteFile(dir_.path() / "two.ICO", Icon());
    test::WriteFile(dir_.path() / "alpha.tga", Targa());
    test::WriteFile(dir_.path() / "pic.png", "not ours");
  }
  test::runResult Hlc(std::vector<std::string> args) {
    args.insert(args.begin(), {test::HlcPath(), "image"});
    return test::Run(args);
  }
  std::string Path(const std::string& name) { return (dir_.path() / name).string(); }
  test::TempDir dir_;
};

TEST_F(HlcImageTest, InfoListsFramesAndPlaceholders) {
  test::runResult r = Hlc({"info", Path("pic.bmp")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "frame 1: 2x1 24-bit\n");
  // The picture stored as PNG will not show: the reason follows its frame.
  r = Hlc({"info", Path("two.ICO")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "frame 1: 1x1 24-bit\nframe 2: 16x16 32-bit failed: PNG picture inside an icon\n");
}

TEST_F(HlcImageTest, ConvertWritesPpmAndPam) {
  test::runResult r = Hlc({"convert", Path("pic.bmp"), Path("out.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(Path("out.ppm")), std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06"));
  r = Hlc({"convert", Path("alpha.tga"), Path("out.pam")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(Path("out.pam")),
            std::string("P7\nWIDTH 1\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                        "\x03\x02\x01\x80\x06\x05\x04\xFF"));
  // Formats without alpha write 0.
  r = Hlc({"convert", Path("pic.bmp"), Path("out2.PAM")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(test::ReadFile(Path("out2.PAM")).ends_with(std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8)));
  // The icon's first frame converts though its second will not show.
  r = Hlc({"convert", Path("two.ICO"), Path("frame1.ppm"), "--frame", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(Path("frame1.ppm")), std::string("P6\n1 1\n255\n\x07\x08\x09"));
}

// Each picture the game will not show as drawn: info names the decoder's
// reason and fails, convert refuses it with the reason and leaves no file.
// A JPEG is converted while it is decoded, so one cut short is found out
// after rows were written.
TEST_F(HlcImageTest, PicturesTheGameWillNotShowAreRefusedWithTheReason) {
  for (const test::refusedPicture& p : test::MakeRefusedPictures(dir_.path())) {
    test::runResult r = Hlc({"info", Path(p.file)});
    EXPECT_EQ(r.status, 1) << p.file << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(": " + p.reason + "\n"), std::string::npos) << p.file << "\n" << r.out << r.err;
    const std::string out = Path(p.file + ".ppm");
    r = Hlc({"convert", Path(p.file), out});
    EXPECT_EQ(r.status, 1) << p.file;
    EXPECT_EQ(r.err, "hlc image: frame 1 of \"" + Path(p.file) + "\" will not show: " + p.reason + "\n") << p.file;
    EXPECT_FALSE(std::filesystem::exists(out)) << p.file;
  }
}

// A command that plays nothing starts no sound: on a machine without a sound
// card (OpenAL sent to ALSA here, which finds none) it prints nothing.
TEST_F(HlcImageTest, AConversionLeavesTheSoundDeviceAlone) {
  for (std::vector<std::string> args : {std::vector<std::string>{"convert", Path("pic.bmp"), Path("quiet.ppm")},
                                        std::vector<std::string>{"info", Path("pic.bmp")}}) {
    args.insert(args.begin(), {test::HlcPath(), "image"});
    test::runResult r = test::Run(args, 60, {"ALSOFT_DRIVERS=alsa"});
    EXPECT_EQ(r.status, 0) << args[2];
    EXPECT_EQ(r.err, "") << args[2];
  }
}

// The file commands load none of the media libraries (SDL2 alone brings some
// fifty more): the dynamic loader's own trace names every file it opens.
TEST_F(HlcImageTest, FileCommandsLoadNoMediaLibrary) {
  test::runResult r =
      test::Run({test::HlcPath(), "image", "convert", Path("pic.bmp"), Path("traced.ppm")}, 60, {"LD_DEBUG=files"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.err.find("file="), std::string::npos) << "the loader wrote no trace";
  for (const char* library : {"libSDL2", "libopenal", "libvorbisfile", "libX11", "libXext", "libfreetype", "libGL"})
    EXPECT_EQ(r.err.find(std::string("file=") + library), std::string::npos) << library;
}

TEST_F(HlcImageTest, ErrorsExitWithStatusOne) {
  struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"missing file", {"info", Path("none.bmp")}},
      {"unsupported extension", {"info", Path("pic.png")}},
      {"no such frame", {"convert", Path("pic.bmp"), Path("x.ppm"), "--frame", "2"}},
      {"unknown output type", {"convert", Path("pic.bmp"), Path("x.png")}},
      {"missing convert file", {"convert", Path("none.tga"), Path("x.ppm")}},
  };
  for (auto& c : cases) {
    test::runResult r = Hlc(c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_TRUE(r.err.starts_with("hlc image: ")) << c.what << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.what;
  }
}

TEST_F(HlcImageTest, UsageErrorsExitWithStatusTwo) {
  struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"bad frame number", {"convert", Path("pic.bmp"), Path("x.ppm"), "--frame", "two"}},
      {"frame 0", {"convert", Path("pic.bmp"), Path("x.ppm"), "--frame", "0"}},
      {"unknown subcommand", {"show", Path("pic.bmp")}},
  };
  for (auto& c : cases) {
    test::runResult r = Hlc(c.args);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_TRUE(r.err.starts_with("hlc image")) << c.what << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.what;
  }
}

}  // namespace
