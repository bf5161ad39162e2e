// JPEG decoder: baseline sequential DCT files with Huffman coding (JFIF).
//
// The decoder handles one scan of 8-bit samples: three interleaved components
// (Y, Cb, Cr) with sampling factors of 1 or 2 (4:4:4, 4:2:2, 4:2:0 and the
// like), or a single greyscale component, which is shown as grey. Chroma is
// upsampled by repetition and converted with the JFIF equations, rounded to
// the nearest value. Restart intervals, byte stuffing and 8- or 16-bit
// quantisation tables are handled; the inverse DCT is the accurate integer
// Loeffler-Ligtenberg-Moschytz transform, and Huffman codes are looked up nine
// bits at a time.
//
// Samples are decoded one MCU row at a time into small per-component planes,
// and each finished MCU row is turned into pixels in one pass that repeats
// the chroma samples and converts the colours together, either straight
// into the frame or, for a reader that wants rows (the toolkit writing a
// file), into a band of rows handed over and then reused: no full-picture
// buffer besides the frame itself.
//
// Other frame types (progressive, extended, lossless, hierarchical,
// arithmetic coding) and files of other component counts yield no pixels:
// the frame stays 0 x 0. An error inside the compressed data stops decoding
// there; the pixels decoded so far stay, the rest stay 0, and the frame is
// not marked failed. The frame is sized only when the file holds enough data
// to fill it. Nothing is logged. Whenever the picture is not decoded whole,
// the frame's refusal tells why (a skipped frame type outweighs what went
// wrong after it).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct imageData;
enum class imageRefusal : uint8_t;

void ImageJPGStart();
void ImageJPGStop();

// Reads the file through the data-file module and decodes it into the frame;
// a file that cannot be opened leaves the frame unchanged.
void ImageLoadJPEG(const std::string& fileName, imageData* frame);
// Decodes a JPEG file held in memory into the frame.
void ImageDecodeJPEG(std::span<const uint8_t> bytes, imageData& frame);

// A reader of a picture decoded row by row.
struct jpegRowOutput {
  // Called once with the picture's size, after the same size checks as for a
  // frame; false stops decoding.
  std::function<bool(int32_t width, int32_t height)> begin;
  // Called with the next whole rows, top first (width values each, as in
  // imageData::pixels); every row is handed over once, and rows the data does
  // not reach come as 0. False stops decoding.
  std::function<bool(std::span<const uint32_t> rows)> rows;
};
// Decodes like ImageDecodeJPEG without keeping the picture and returns what
// the frame's refusal would be. `begin` is not called when the file yields
// no pixels (the frame would stay 0 x 0).
imageRefusal ImageDecodeJPEGRows(std::span<const uint8_t> bytes, const jpegRowOutput& output);
