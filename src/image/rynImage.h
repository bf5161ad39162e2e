// Images: an image file becomes a chain of in-memory frames (imageData).
//
// A frame holds 32-bit pixels 0xAARRGGBB, row-major with the top row first,
// and a 256-entry palette of 0x00RRGGBB values as the file declared it. The
// first frame stands for the whole image; further frames (icons with several
// pictures, animated cursors) hang off its next link and the chain owns them.
//
// ImageLoad picks the decoder by the file's upper-cased extension and reads
// the file through the data-file module, so images may be loose files or
// archive entries. The loaders never log: a file that cannot be opened leaves
// the image as it was, and a file that opens but cannot be decoded turns the
// frame being decoded into the failure placeholder (16 x 16 white, red border
// and diagonals), which consumers refuse. JPEG and GIF have modules of their
// own (rynImageJPG, rynImageGIF) that fill the first frame.
//
// Hostile files are expected: every decoder works on a bounds-checked view of
// the whole file, allocates a frame only when the file holds enough data to
// fill it, and never lets a chain grow beyond kImageMaxPixels pixels in all.
//
// A frame that will not show as its file was drawn (a placeholder, an empty
// or partly decoded frame, pixels read in a layout the file does not use)
// carries the reason in `refusal`, set by the decoder where it gives up or
// misreads. One reason per frame, the first one found; a reason about the
// file as a whole (an animation cut between its pictures) goes to the first
// frame. The reasons change nothing the engine does: they are for the
// toolkit, which tells authors why a picture will not show.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Why a frame will not show as drawn; ImageRefusalText names each.
enum class imageRefusal : uint8_t {
  none,
  // Any format.
  notOpened,
  noDecoder,
  notThisFormat,
  cut,
  damaged,
  noPicture,
  zeroSize,
  tooLarge,
  depth,
  // Windows bitmaps and icons.
  bitmapHeader,
  bitmapRle,
  bitmapCompression,
  bitmapMasks,
  iconPng,
  // PCX, Targa, GIF.
  pcxPalette,
  targaKind,
  targaFields,
  targaOrigin,
  gifPlacement,
  // JPEG.
  jpegProgressive,
  jpegArithmetic,
  jpegLossless,
  jpegHierarchical,
  jpegExtended,
  jpegPrecision,
  jpegCmyk,
  jpegSampling,
  jpegScans,
};

struct imageData {
  std::string name;                           // set by the caller after loading
  bool failed = false;                        // set only by ImageSetFailed
  imageRefusal refusal = imageRefusal::none;  // why the frame will not show as drawn
  int32_t width = 0;
  int32_t height = 0;
  uint8_t bitsPerPixel = 32;            // the depth the file declared; 32 keeps alpha in textures
  int32_t frameNumber = 1;              // 1-based position among the file's pictures
  std::vector<uint32_t> pixels;         // width * height values, 0xAARRGGBB, top row first
  std::array<uint32_t, 256> palette{};  // 0x00RRGGBB
  std::unique_ptr<imageData> next;
  imageData* previous = nullptr;

  imageData() = default;
  imageData(const imageData&) = delete;
  imageData& operator=(const imageData&) = delete;
  // Releases the frames after this one without recursing down the chain.
  ~imageData();
};

// The link to an image's first frame; empty when there is no image.
using imageLink = std::unique_ptr<imageData>;

// Largest number of pixels a decoder allocates for one image (all frames).
constexpr int64_t kImageMaxPixels = int64_t(1) << 26;

void ImageStart();
void ImageStop();

// Creates the first frame when the link is empty, otherwise appends a frame
// after the chain's last one; returns the new frame.
imageData* ImageNew(imageLink& image);
// Frees the whole chain; the link becomes empty.
void ImageFree(imageLink& image);
// Creates the first frame when needed and decodes the file into it by the
// extension (".ANI", ".BMP", ".CUR", ".GIF", ".ICO", ".JPG", ".PCX", ".TGA").
void ImageLoad(const std::string& fileName, imageLink& image);
// True for the nine extensions the loader accepts (".AVI" among them).
bool ImageIsSupported(const std::string& fileName);
// Copies name, failed flag and refusal, size, depth, pixels and palette;
// links stay.
void ImageCopy(imageData* destination, const imageData* source);
// Turns the frame into the failure placeholder.
void ImageSetFailed(imageData* frame);
// The same, recording why the decoder gave up (ImageSetRefusal).
void ImageSetFailed(imageData* frame, imageRefusal reason);
// Records why the frame will not show as drawn, unless it already has a
// reason: the first one found stands.
void ImageSetRefusal(imageData* frame, imageRefusal reason);
// A short text for authors ("progressive JPEG"); empty for none.
const char* ImageRefusalText(imageRefusal reason);
// The first frame of the chain that has a refusal, or none.
const imageData* ImageRefusedFrame(const imageData* first);

// The same as ImageLoad for a file already in memory; fileName only chooses
// the decoder. The toolkit's fuzz targets and benchmarks decode this way.
void ImageDecode(const std::string& fileName, std::span<const uint8_t> bytes, imageLink& image);

// Shared by the decoders.
// The upper-cased extension of a file name, from its last "." after the last
// folder separator (empty when there is none).
std::string ImageExtension(const std::string& fileName);
// The whole file read through the data-file module, or nothing when it
// cannot be opened.
std::optional<std::vector<uint8_t>> ImageReadFile(const std::string& fileName);
// Sizes the frame and allocates zeroed pixels when width and height are
// positive and the pixel count fits both kImageMaxPixels less what the rest
// of the chain already holds and `fillable` (the most pixels the file's
// remaining data could produce). False otherwise, with the frame untouched
// but for its refusal, which tells why (zeroSize, tooLarge or cut).
bool ImageAllocate(imageData& frame, int64_t width, int64_t height, int64_t fillable);
// The size test of ImageAllocate for a picture that is not kept in a chain
// (decoded row by row): both sides positive and the pixel count within
// kImageMaxPixels and `fillable`. ImageSizeRefusal gives the reason when it
// fails (none when it passes).
bool ImageSizeFits(int64_t width, int64_t height, int64_t fillable);
imageRefusal ImageSizeRefusal(int64_t width, int64_t height, int64_t fillable);
