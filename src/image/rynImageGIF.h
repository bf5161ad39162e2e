// GIF decoder: the first image of a GIF87a or GIF89a file.
//
// The image is decoded as covering the logical screen from its top-left
// corner, with its local colour table when it has one, else the global one,
// in plain or interlaced row order. A graphic control extension's transparent
// index makes the frame 32 bits deep: every other pixel gets alpha 0xFF and
// the transparent ones keep alpha 0. Index data beyond the last row is
// dropped; further images (animation) are not read. LZW follows the standard
// throughout, including two-colour images.
//
// A bad signature, an unknown block or a header that cannot be read gives the
// failure placeholder; damaged LZW data stops decoding with the pixels
// decoded so far. The frame is sized only when the file holds enough data to
// fill it. Nothing is logged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct imageData;

void ImageGIFStart();
void ImageGIFStop();

// Reads the file through the data-file module and decodes it into the frame;
// a file that cannot be opened leaves the frame unchanged.
void ImageLoadGIF(const std::string& fileName, imageData* frame);
// Decodes a GIF file held in memory into the frame.
void ImageDecodeGIF(std::span<const uint8_t> bytes, imageData& frame);
