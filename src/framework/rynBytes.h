// Bytes: the one bounds-checked little-endian reader and writer that every
// binary format of the engine is parsed and built with.
//
// byteReader walks a span of bytes. A read that needs more bytes than are
// left fails: it returns zero (or empty), leaves the position where it was,
// and clears ok(), which stays cleared. Parsers check a count read from a
// file against Left() before allocating anything for it.
//
// byteWriter appends little-endian values to a growing buffer and can patch
// a 32-bit value written earlier (size fields written before their content).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class byteReader {
 public:
  byteReader() = default;
  explicit byteReader(std::span<const uint8_t> data) : data_(data) {}
  byteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data), size) {}

  bool ok() const { return ok_; }
  size_t Position() const { return pos_; }
  size_t Size() const { return data_.size(); }
  size_t Left() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  // Moves to an absolute position; false (and not ok) beyond the end.
  bool Seek(size_t position);
  bool Skip(size_t count);

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int16_t I16() { return int16_t(U16()); }
  int32_t I32() { return int32_t(U32()); }
  float F32();
  // Copies count bytes; false (destination untouched) when fewer are left.
  bool Read(void* destination, size_t count);
  // A view of the next count bytes, or an empty span when fewer are left.
  std::span<const uint8_t> Bytes(size_t count);
  // count bytes as 8-bit text, or empty when fewer are left.
  std::string Text(size_t count);

 private:
  bool Take(size_t count);
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

class byteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I16(int16_t v) { U16(uint16_t(v)); }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void F32(float v);
  void Bytes(std::span<const uint8_t> data);
  void Text(const std::string& text);
  // Overwrites 4 bytes at an earlier position (which must be in the buffer).
  void PatchU32(size_t position, uint32_t v);
  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Data() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  std::string AsString() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<uint8_t> bytes_;
};
