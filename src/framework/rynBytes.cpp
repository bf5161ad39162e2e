/*
 * Moves typed little-endian values in and out of byte sequences. The reading calls go through
 * Take, which only checks and never advances, so the position moves after the check has passed and
 * one failure makes the later reads fail as well; a parser can therefore read a run of fields and
 * test ok() once at the end. The writer appends the low byte first, the order in which the reader
 * puts values together again.
 */
#include "framework/rynBytes.h"

#include <cstring>

bool byteReader::Take(size_t count) {
  if (!ok_ || count > Left()) {
    ok_ = false;
    return false;
  }
  return true;
}

bool byteReader::Seek(size_t position) {
  if (!ok_ || position > data_.size()) {
    ok_ = false;
    return false;
  }
  pos_ = position;
  return true;
}

bool byteReader::Skip(size_t count) {
  if (!Take(count)) return false;
  pos_ += count;
  return true;
}

uint8_t byteReader::U8() {
  if (!Take(1)) return 0;
  return data_[pos_++];
}

uint16_t byteReader::U16() {
  if (!Take(2)) return 0;
  uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

// The bytes are widened to unsigned before shifting, since a byte of 128 or more shifted by 24
// would not fit a signed int.
uint32_t byteReader::U32() {
  if (!Take(4)) return 0;
  uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
               uint32_t(data_[pos_ + 3]) << 24;
  pos_ += 4;
  return v;
}

float byteReader::F32() {
  uint32_t bits = U32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool byteReader::Read(void* destination, size_t count) {
  if (!Take(count)) return false;
  if (count) std::memcpy(destination, data_.data() + pos_, count);
  pos_ += count;
  return true;
}

std::span<const uint8_t> byteReader::Bytes(size_t count) {
  if (!Take(count)) return {};
  auto view = data_.subspan(pos_, count);
  pos_ += count;
  return view;
}

std::string byteReader::Text(size_t count) {
  auto view = Bytes(count);
  return std::string(view.begin(), view.end());
}

void byteWriter::Bytes(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

void byteWriter::Text(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

void byteWriter::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v));
  bytes_.push_back(uint8_t(v >> 8));
}

void byteWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}

void byteWriter::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

// Never grows the buffer and does not check the position: all four bytes must have been written
// already.
void byteWriter::PatchU32(size_t position, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[position + size_t(i)] = uint8_t(v >> (8 * i));
}
