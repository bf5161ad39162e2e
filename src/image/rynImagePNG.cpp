/*
 * Turns 0xAARRGGBB pixels into the bytes of a PNG file held in memory. The encoder checks the
 * size, makes sure the library is loaded, repacks the pixels into byte rows and hands them to the
 * libpng calls in Write. libpng calls back into Append with finished bytes and into Fail on an
 * error, and both reach the same pngWrite record. The forwarding functions at the end must not run
 * before the library check has passed.
 */
#include "image/rynImagePNG.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/PlatformLibrary.h"

namespace {

platformLibrary pngLibrary{"libpng16.so.16"};

// What one encoding shares with libpng's callbacks: where the bytes go, and
// where an error jumps back to (libpng's error function must not return).
struct pngWrite {
  std::string bytes;
  std::string problem;
  std::jmp_buf failed;
};

void Append(png_structp png, png_bytep data, size_t length) {
  // The io pointer is the record given to png_set_write_fn; Fail gets the same record through the
  // error pointer set at creation.
  auto* w = static_cast<pngWrite*>(png_get_io_ptr(png));
  w->bytes.append(reinterpret_cast<const char*>(data), length);
}

// The bytes go to memory, so there is nothing to flush.
void Flush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* w = static_cast<pngWrite*>(png_get_error_ptr(png));
  // An empty problem later means that Fail never ran, so a missing message gets a text here.
  w->problem = message ? message : "libpng failed";
  std::longjmp(w->failed, 1);
}

void Warn(png_structp, png_const_charp) {}

// The libpng calls, apart so that nothing with a destructor lives between
// the jump's target and libpng: the rows are made by the caller.
bool Write(pngWrite& w, png_structp png, png_infop info, const std::vector<png_bytep>& rows, png_uint_32 width,
           bool alpha) {
  // Returns 0 when set and 1 when Fail jumps back. The jump is valid only while this call is
  // active, so the libpng calls below stay inside it.
  if (setjmp(w.failed)) return false;
  png_set_write_fn(png, &w, Append, Flush);
  png_set_IHDR(png, info, width, png_uint_32(rows.size()), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Without interlacing one pass over the rows, top first, is enough.
  for (png_bytep row : rows) png_write_row(png, row);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::optional<std::string> ImagePngEncode(std::span<const uint32_t> argb, int32_t width, int32_t height, bool alpha,
                                          std::string& problem) {
  // The signs are tested first, since a negative size cast to size_t would become huge. Surplus
  // pixels are ignored.
  if (width <= 0 || height <= 0 || argb.size() < size_t(width) * size_t(height)) {
    problem = "the picture has no pixels";
    return std::nullopt;
  }
  if (!PlatformLibraryLoaded(pngLibrary)) {
    problem = "libpng (libpng16.so.16) is not installed";
    return std::nullopt;
  }
  const size_t channels = alpha ? 4 : 3;
  std::vector<png_byte> pixels(size_t(width) * size_t(height) * channels);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < size_t(height); ++y) {
    // Rows are packed without padding: at width 5 in RGB, row 2 starts at byte 30. The pointers
    // stay valid only while pixels is not resized.
    png_bytep row = pixels.data() + y * size_t(width) * channels;
    rows[y] = row;
    for (size_t x = 0; x < size_t(width); ++x) {
      const uint32_t p = argb[y * size_t(width) + x];
      png_bytep at = row + x * channels;
      // 0x80FF4020 becomes FF 40 20, followed by 80 with alpha.
      at[0] = png_byte(p >> 16);
      at[1] = png_byte(p >> 8);
      at[2] = png_byte(p);
      if (alpha) at[3] = png_byte(p >> 24);
    }
  }
  pngWrite w;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, Fail, Warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written = info && Write(w, png, info, rows, png_uint_32(width), alpha);
  // Reached after success and after a jump alike, so the structures are released either way.
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!written) {
    problem = w.problem.empty() ? "libpng could not start" : w.problem;
    return std::nullopt;
  }
  // A member is not moved implicitly on return; without the move the whole file would be copied.
  return std::move(w.bytes);
}

// The libpng functions the writer calls, forwarding to the library; they
// are called only once it has been found.
// clang-format off
HL_LIBRARY_VALUE(pngLibrary, nullptr, png_structp, png_create_write_struct,
                 (png_const_charp version, png_voidp errorData, png_error_ptr error, png_error_ptr warning),
                 (version, errorData, error, warning))
HL_LIBRARY_VALUE(pngLibrary, nullptr, png_infop, png_create_info_struct, (png_const_structrp png), (png))
HL_LIBRARY_VOID(pngLibrary, png_destroy_write_struct, (png_structpp png, png_infopp info), (png, info))
HL_LIBRARY_VALUE(pngLibrary, nullptr, png_voidp, png_get_io_ptr, (png_const_structrp png), (png))
HL_LIBRARY_VALUE(pngLibrary, nullptr, png_voidp, png_get_error_ptr, (png_const_structrp png), (png))
HL_LIBRARY_VOID(pngLibrary, png_set_write_fn,
                (png_structrp png, png_voidp io, png_rw_ptr write, png_flush_ptr flush), (png, io, write, flush))
HL_LIBRARY_VOID(pngLibrary, png_set_IHDR,
                (png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height, int depth,
                 int colour, int interlace, int compression, int filter),
                (png, info, width, height, depth, colour, interlace, compression, filter))
HL_LIBRARY_VOID(pngLibrary, png_write_info, (png_structrp png, png_const_inforp info), (png, info))
HL_LIBRARY_VOID(pngLibrary, png_write_row, (png_structrp png, png_const_bytep row), (png, row))
HL_LIBRARY_VOID(pngLibrary, png_write_end, (png_structrp png, png_inforp info), (png, info))
// clang-format on
