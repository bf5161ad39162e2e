// hlc image: shows what the engine's image loader makes of a file, and writes
// a decoded frame as PPM or PAM for other tools to compare or view.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/rynUtilities.h"
#include "hlcCommand.h"
#include "image/rynImage.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "Usage: hlc image info FILE\n"
    "       hlc image convert FILE OUT [--frame N]\n"
    "\n"
    "info     prints one line per frame: \"frame <n>: <width>x<height> <bits>-bit\",\n"
    "         followed by \" failed\" for a failure placeholder.\n"
    "convert  writes frame N (default 1) as binary PPM when OUT ends in .ppm, or as\n"
    "         PAM with TUPLTYPE RGB_ALPHA when it ends in .pam (the decoded alpha\n"
    "         byte as it is, 0 where the format has none).\n"
    "\n"
    "FILE is read the way the engine reads game files; its extension chooses the\n"
    "decoder (.ani .bmp .cur .gif .ico .jpg .pcx .tga).\n";

int Fail(const std::string& message) { return HlcFail("image", message); }

// Loads a file with the engine running on the file's folder; the image is
// empty when the file does not exist or is not a supported image.
int Load(const std::string& file, imageLink& image) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Fail("no such file \"" + file + "\"");
  if (!ImageIsSupported(file)) return Fail("unsupported image type \"" + file + "\"");
  fs::path path = fs::absolute(file, ec);
  HlcEngineStart(path.parent_path().string() + "/", {}, kModulesFiles);
  ImageLoad(path.filename().string(), image);
  HlcEngineStop();
  return 0;
}

int Info(const hlcArgs& args) {
  if (args.size() != 2) return Fail("info needs one FILE");
  imageLink image;
  if (int status = Load(args[1], image)) return status;
  int n = 1;
  for (const imageData* f = image.get(); f; f = f->next.get(), ++n)
    std::printf("frame %d: %dx%d %d-bit%s\n", n, f->width, f->height, int(f->bitsPerPixel), f->failed ? " failed" : "");
  return 0;
}

bool WriteFrame(const imageData& frame, const std::string& out, bool alpha) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(out.c_str(), "wb"), std::fclose);
  if (!f) return false;
  if (alpha)
    std::fprintf(f.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", frame.width,
                 frame.height);
  else
    std::fprintf(f.get(), "P6\n%d %d\n255\n", frame.width, frame.height);
  std::string bytes;
  bytes.reserve(frame.pixels.size() * (alpha ? 4 : 3));
  for (uint32_t p : frame.pixels) {
    bytes += char(p >> 16);
    bytes += char(p >> 8);
    bytes += char(p);
    if (alpha) bytes += char(p >> 24);
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && std::fflush(f.get()) == 0;
}

int Convert(const hlcArgs& args) {
  if (args.size() != 3 && args.size() != 5) return Fail("convert needs FILE OUT [--frame N]");
  int wanted = 1;
  if (args.size() == 5) {
    if (args[3] != "--frame") return Fail("unknown option \"" + args[3] + "\"");
    try {
      size_t used = 0;
      wanted = std::stoi(args[4], &used);
      if (used != args[4].size()) wanted = 0;
    } catch (...) {
      wanted = 0;
    }
    if (wanted < 1) return Fail("--frame needs a number from 1");
  }
  const std::string& out = args[2];
  std::string ext = UtilUpperCase(fs::path(out).extension().string());
  if (ext != ".PPM" && ext != ".PAM") return Fail("OUT must end in .ppm or .pam");
  imageLink image;
  if (int status = Load(args[1], image)) return status;
  const imageData* frame = image.get();
  for (int n = 1; frame && n < wanted; ++n) frame = frame->next.get();
  if (!frame) return Fail("\"" + args[1] + "\" has no frame " + std::to_string(wanted));
  if (frame->width <= 0 || frame->height <= 0) return Fail("frame " + std::to_string(wanted) + " has no pixels");
  if (!WriteFrame(*frame, out, ext == ".PAM")) return Fail("cannot write \"" + out + "\"");
  return 0;
}

int RunImage(const hlcArgs& args) {
  if (args.empty()) return Fail("missing subcommand (info or convert)");
  if (args[0] == "info") return Info(args);
  if (args[0] == "convert") return Convert(args);
  return Fail("unknown subcommand \"" + args[0] + "\"");
}

const hlcRegistration kReg{{"image", "show and convert images as the engine decodes them", RunImage, kUsage}};

}  // namespace
