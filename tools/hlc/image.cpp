// hlc image: shows what the engine's image loader makes of a file, and writes
// a decoded frame as PPM or PAM for other tools to compare or view. A JPEG's
// first frame is written while it is decoded, a band of rows at a time, so
// a large picture is never held whole; other formats are decoded into a
// frame and written from it.
//
// A frame the game will not show as drawn comes with the decoder's reason
// (imageRefusal): info names it and exits with status 1, convert refuses
// the frame.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/rynUtilities.h"
#include "hlcCommand.h"
#include "image/rynImage.h"
#include "image/rynImageJPG.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) { return HlcFail("image", message); }

// The refusal of a frame that will not show as drawn.
int Refuse(int frame, const std::string& file, imageRefusal reason) {
  return Fail("frame " + std::to_string(frame) + " of \"" + file + "\" will not show: " + ImageRefusalText(reason));
}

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
  for (const imageData* f = image.get(); f; f = f->next.get(), ++n) {
    std::printf("frame %d: %dx%d %d-bit%s", n, f->width, f->height, int(f->bitsPerPixel), f->failed ? " failed" : "");
    if (f->refusal != imageRefusal::none) std::printf(": %s", ImageRefusalText(f->refusal));
    std::printf("\n");
  }
  return ImageRefusedFrame(image.get()) ? 1 : 0;
}

// Writes PPM or PAM from pixels handed over in pieces of whole rows; the
// bytes of one piece at a time are formed in a buffer that is reused.
static_assert(std::endian::native == std::endian::little, "pixel bytes are formed in little-endian words");
class pixelWriter {
 public:
  pixelWriter(const std::string& out, bool alpha) : out_(out), alpha_(alpha) {}

  // Creates the file and writes the header; false when it cannot.
  bool Open(int32_t width, int32_t height) {
    file_.reset(std::fopen(out_.c_str(), "wb"));
    if (!file_) return Failed();
    if (alpha_)
      std::fprintf(file_.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width,
                   height);
    else
      std::fprintf(file_.get(), "P6\n%d %d\n255\n", width, height);
    return true;
  }

  bool Write(std::span<const uint32_t> pixels) {
    if (!file_ || failed_) return false;
    const size_t depth = alpha_ ? 4 : 3;
    // Each pixel is stored as four bytes R, G, B and alpha (or a byte the
    // next pixel overwrites), so one spare byte follows the last pixel.
    bytes_.resize(pixels.size() * depth + 1);
    uint8_t* b = bytes_.data();
    for (const uint32_t p : pixels) {
      const uint32_t rgb = __builtin_bswap32(p) >> 8;  // R, G, B, 0 in memory
      const uint32_t bytes = alpha_ ? rgb | (p & 0xFF000000u) : rgb;
      std::memcpy(b, &bytes, 4);
      b += depth;
    }
    const size_t size = pixels.size() * depth;
    if (std::fwrite(bytes_.data(), 1, size, file_.get()) != size) return Failed();
    return true;
  }

  // Finishes the file; false when anything could not be written.
  bool Close() {
    if (!file_) return false;
    const bool ok = !failed_ && std::fflush(file_.get()) == 0;
    return std::fclose(file_.release()) == 0 && ok;
  }

 private:
  bool Failed() {
    failed_ = true;
    return false;
  }
  std::string out_;
  bool alpha_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  std::vector<uint8_t> bytes_;
  bool failed_ = false;
};

// Rows handed to the writer at a time when writing a whole frame.
constexpr size_t kWriteRows = 16;

bool WriteFrame(const imageData& frame, const std::string& out, bool alpha) {
  pixelWriter w(out, alpha);
  if (!w.Open(frame.width, frame.height)) return false;
  const size_t width = size_t(frame.width);
  for (size_t row = 0; row < size_t(frame.height); row += kWriteRows) {
    const size_t rows = std::min(kWriteRows, size_t(frame.height) - row);
    if (!w.Write(std::span<const uint32_t>(frame.pixels).subspan(row * width, rows * width))) break;
  }
  return w.Close();
}

// Converts a JPEG's only frame while decoding it; the same checks and
// messages as the general path.
int ConvertJpeg(const std::string& file, const std::string& out, bool alpha) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Fail("no such file \"" + file + "\"");
  fs::path path = fs::absolute(file, ec);
  HlcEngineStart(path.parent_path().string() + "/", {}, kModulesFiles);
  std::optional<std::vector<uint8_t>> bytes = ImageReadFile(path.filename().string());
  HlcEngineStop();
  if (!bytes) return Refuse(1, file, imageRefusal::notOpened);
  pixelWriter w(out, alpha);
  bool begun = false;
  jpegRowOutput rows{[&](int32_t width, int32_t height) { return begun = true, w.Open(width, height); },
                     [&](std::span<const uint32_t> pixels) { return w.Write(pixels); }};
  imageRefusal refusal = ImageDecodeJPEGRows(*bytes, rows);
  const bool written = begun && w.Close();
  if (refusal != imageRefusal::none) {
    // The reason may come after rows were written: no part of the picture is left.
    if (begun) fs::remove(out, ec);
    return Refuse(1, file, refusal);
  }
  if (!begun) return Fail("frame 1 has no pixels");
  if (!written) return Fail("cannot write \"" + out + "\"");
  return 0;
}

int Convert(const hlcArgs& args, int wanted) {
  const std::string& out = args[2];
  std::string ext = UtilUpperCase(fs::path(out).extension().string());
  if (ext != ".PPM" && ext != ".PAM") return Fail("OUT must end in .ppm or .pam");
  if (wanted == 1 && UtilUpperCase(fs::path(args[1]).extension().string()) == ".JPG")
    return ConvertJpeg(args[1], out, ext == ".PAM");
  imageLink image;
  if (int status = Load(args[1], image)) return status;
  const imageData* frame = image.get();
  for (int n = 1; frame && n < wanted; ++n) frame = frame->next.get();
  if (!frame) return Fail("\"" + args[1] + "\" has no frame " + std::to_string(wanted));
  if (frame->refusal != imageRefusal::none) return Refuse(wanted, args[1], frame->refusal);
  if (frame->width <= 0 || frame->height <= 0) return Fail("frame " + std::to_string(wanted) + " has no pixels");
  if (!WriteFrame(*frame, out, ext == ".PAM")) return Fail("cannot write \"" + out + "\"");
  return 0;
}

struct imageArgs {
  std::string file;
  std::string out;
  int frame = 1;
};
imageArgs gArgs;

void DefineImage(CLI::App& image) {
  CLI::App* info = HlcSubcommand(image, "info", "describe every frame of an image",
                                 "Prints one line per frame: \"frame <n>: <width>x<height> <bits>-bit\", followed\n"
                                 "by \" failed\" for a failure placeholder and by \": <reason>\" for a frame the game\n"
                                 "will not show as drawn (a progressive JPEG, an RLE-compressed bitmap, a file\n"
                                 "cut short, ...); the exit status is 1 when there is such a frame.\n"
                                 "FILE is read the way the engine reads game files; its extension chooses the\n"
                                 "decoder (.ani .bmp .cur .gif .ico .jpg .pcx .tga).");
  HlcArgument(info, "FILE", gArgs.file, "the image");
  HlcWork(info, [] { return Info({"info", gArgs.file}); });
  CLI::App* convert = HlcSubcommand(image, "convert", "write a frame as PPM or PAM",
                                    "Writes frame N (default 1) as binary PPM when OUT ends in .ppm, or as PAM with\n"
                                    "TUPLTYPE RGB_ALPHA when it ends in .pam (the decoded alpha byte as it is, 0\n"
                                    "where the format has none). A frame the game will not show as drawn is\n"
                                    "refused with the reason, and no OUT is left.\n"
                                    "FILE is read the way the engine reads game files; its extension chooses the\n"
                                    "decoder (.ani .bmp .cur .gif .ico .jpg .pcx .tga).");
  HlcArgument(convert, "FILE", gArgs.file, "the image");
  HlcArgument(convert, "OUT", gArgs.out, "the picture to write (.ppm or .pam)");
  convert->add_option("--frame", gArgs.frame, "the frame to write, from 1")
      ->type_name("N")
      ->check(CLI::Range(1, INT_MAX).description(""));
  HlcWork(convert, [] { return Convert({"convert", gArgs.file, gArgs.out}, gArgs.frame); });
}

const hlcRegistration kReg{{"image", "show and convert images as the engine decodes them", DefineImage}};

}  // namespace
