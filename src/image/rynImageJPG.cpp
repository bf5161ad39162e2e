#include "image/rynImageJPG.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "framework/rynLog.h"
#include "image/rynImage.h"

// Loops written for the vectoriser get an AVX2 copy next to the baseline
// one where the compiler can make both; the loader picks one by processor.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__SANITIZE_ADDRESS__)
#if __has_attribute(target_clones)
#define HL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef HL_VECTOR_CLONES
#define HL_VECTOR_CLONES
#endif

namespace {

struct jpgState {
  bool started = false;
};
jpgState g;

// Position of the k-th coefficient of the zigzag sequence in row-major order.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The most pixels one byte of compressed data can produce: a greyscale block
// of 64 pixels costs at least two bits (a 1-bit DC code and a 1-bit end of
// block).
constexpr int64_t kPixelsPerByte = 256;

constexpr int kFastBits = 9;

struct huffmanTable {
  bool defined = false;
  // Codes of up to kFastBits bits, indexed by the next kFastBits bits of the
  // stream: (length << 8) | value, or 0 for a longer code.
  std::array<uint16_t, 1 << kFastBits> fast{};
  // For AC tables: a run/size code whose extra bits also fit in kFastBits,
  // with its coefficient already extended: (coefficient << 8) | (run << 4) |
  // total length; 0 when the slow path must decode it.
  std::array<int16_t, 1 << kFastBits> fastAc{};
  std::array<int32_t, 18> maxCode{};      // largest code of each length, -1 for none
  std::array<int32_t, 17> valueOffset{};  // value index minus code, per length
  std::array<uint8_t, 256> values{};
  int32_t count = 0;
};

struct quantTable {
  bool defined = false;
  std::array<uint16_t, 64> q{};  // row-major order
};

struct component {
  int32_t id = 0;
  int32_t h = 1, v = 1;            // sampling factors
  int32_t tq = 0;                  // quantisation table
  int32_t td = 0, ta = 0;          // Huffman tables of the scan
  int32_t pred = 0;                // DC prediction
  int32_t shiftX = 0, shiftY = 0;  // upsampling: pixel coordinate >> shift = sample
  std::vector<uint8_t> plane;      // one MCU row of samples
  int32_t stride = 0;
};

int32_t Extend(int32_t v, int32_t s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }

int16_t ClampCoefficient(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// Clears a block of coefficients with eight 16-byte stores. A memset of this
// size becomes `rep stos` under GCC, whose start-up cost was a fifth of the
// time spent decoding a block.
void ClearBlock(int16_t* block) {
  typedef int16_t coefficientLanes __attribute__((vector_size(16)));
  const coefficientLanes zero{};
  for (int k = 0; k < 8; ++k) std::memcpy(block + k * 8, &zero, sizeof zero);
}

// Builds the lookup tables of a canonical Huffman table; false when the
// code counts overflow the code space.
bool BuildHuffman(huffmanTable& t, const uint8_t counts[16], bool ac) {
  t.fast.fill(0);
  t.fastAc.fill(0);
  int32_t code = 0;
  int32_t k = 0;
  for (int32_t len = 1; len <= 16; ++len) {
    t.valueOffset[size_t(len)] = k - code;
    int32_t n = counts[len - 1];
    for (int32_t i = 0; i < n; ++i, ++code, ++k) {
      if (code >= (1 << len)) return false;
      if (len > kFastBits) continue;
      uint8_t value = t.values[size_t(k)];
      int32_t first = code << (kFastBits - len);
      int32_t span = 1 << (kFastBits - len);
      for (int32_t j = 0; j < span; ++j) {
        t.fast[size_t(first + j)] = uint16_t(len << 8 | value);
        int32_t run = value >> 4, size = value & 15;
        if (ac && size != 0 && len + size <= kFastBits) {
          int32_t extra = ((first + j) >> (kFastBits - len - size)) & ((1 << size) - 1);
          int32_t coefficient = Extend(extra, size);
          if (coefficient >= -128 && coefficient <= 127)
            t.fastAc[size_t(first + j)] = int16_t(coefficient * 256 + (run << 4) + len + size);
        }
      }
    }
    t.maxCode[size_t(len)] = n ? code - 1 : -1;
    code <<= 1;
  }
  t.maxCode[17] = 0x7FFFFFFF;
  t.count = k;
  return true;
}

// Entropy-coded data: bytes with 0xFF 0x00 standing for 0xFF, ended by any
// other marker. Past a marker (or the end of the file) the reader supplies
// zero bits and counts them, so that a decoder that needed them can tell.
class bitReader {
 public:
  bitReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

  void Fill() {
    while (bits_ <= 56) {
      uint32_t b = 0;
      if (!marker_ && p_ < end_) {
        b = *p_;
        if (b != 0xFF) {
          ++p_;
        } else if (p_ + 1 < end_ && p_[1] == 0x00) {
          p_ += 2;
        } else {
          marker_ = true;  // p_ stays on the marker
          b = 0;
          padded_ += 8;
        }
      } else {
        padded_ += 8;
      }
      buf_ |= uint64_t(b) << (56 - bits_);
      bits_ += 8;
    }
  }
  uint32_t Peek(int32_t n) {
    if (bits_ < n) Fill();
    return uint32_t(buf_ >> (64 - n));
  }
  void Consume(int32_t n) {
    buf_ <<= n;
    bits_ -= n;
  }
  int32_t Bits(int32_t n) {
    if (n == 0) return 0;
    uint32_t v = Peek(n);
    Consume(n);
    return int32_t(v);
  }
  // True once the decoder used bits that the data did not hold.
  bool Overrun() const { return bits_ < padded_; }
  // True when the reader has come to the end of the data with no marker
  // there: the file was cut rather than the data damaged.
  bool Ended() const { return end_ - p_ < 2; }

  int32_t Decode(const huffmanTable& t) {
    uint32_t peek = Peek(16);
    uint16_t e = t.fast[peek >> (16 - kFastBits)];
    if (e) {
      Consume(e >> 8);
      return e & 0xFF;
    }
    for (int32_t len = kFastBits + 1; len <= 16; ++len) {
      int32_t code = int32_t(peek >> (16 - len));
      if (code <= t.maxCode[size_t(len)]) {
        int32_t index = code + t.valueOffset[size_t(len)];
        if (index < 0 || index >= t.count) return -1;
        Consume(len);
        return t.values[size_t(index)];
      }
    }
    return -1;
  }

  // At a restart boundary: the rest of the current byte is padding, and a
  // restart marker must come next. Resets the reader past it.
  bool Restart() {
    if (bits_ - padded_ >= 8) return false;  // data left before the marker
    if (!marker_) {
      if (p_ + 1 >= end_ || p_[0] != 0xFF) return false;
      marker_ = true;
    }
    if (p_ + 1 >= end_ || p_[1] < 0xD0 || p_[1] > 0xD7) return false;
    p_ += 2;
    marker_ = false;
    buf_ = 0;
    bits_ = 0;
    padded_ = 0;
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t buf_ = 0;
  int32_t bits_ = 0;
  int32_t padded_ = 0;
  bool marker_ = false;
};

// ---------------------------------------------------------------------------
// Inverse DCT: the integer Loeffler-Ligtenberg-Moschytz transform with 13-bit
// constants and two extra bits kept between the passes. The sums are formed
// in 32-bit unsigned arithmetic, which wraps instead of overflowing: the
// result is the exact one whenever a value being descaled fits in 32 bits
// (always for coefficients of real 8-bit pictures), and damaged coefficients
// give wrong samples but never undefined behaviour.

using dctSum = uint32_t;

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr dctSum kFix0_298631336 = 2446;
constexpr dctSum kFix0_390180644 = 3196;
constexpr dctSum kFix0_541196100 = 4433;
constexpr dctSum kFix0_765366865 = 6270;
constexpr dctSum kFix0_899976223 = 7373;
constexpr dctSum kFix1_175875602 = 9633;
constexpr dctSum kFix1_501321110 = 12299;
constexpr dctSum kFix1_847759065 = 15137;
constexpr dctSum kFix1_961570560 = 16069;
constexpr dctSum kFix2_053119869 = 16819;
constexpr dctSum kFix2_562915447 = 20995;
constexpr dctSum kFix3_072711026 = 25172;

// The sum rounded and shifted down by n bits, as a signed value.
inline int32_t Descale(dctSum x, int n) { return int32_t(x + (dctSum(1) << (n - 1))) >> n; }

inline uint8_t Sample(int32_t v) { return uint8_t(std::clamp(v + 128, 0, 255)); }

inline dctSum Wrap(int32_t v) { return dctSum(v); }

// Eight sums side by side: the second pass transforms all eight rows of a
// block at once with the same code as one row, lane r holding row r.
typedef dctSum dctLanes __attribute__((vector_size(32)));
typedef int32_t dctSignedLanes __attribute__((vector_size(32)));

// One 8-point transform, even and odd parts, on single sums or on lanes; the
// results in o[] are still scaled up by the constants' 13 bits.
template <typename T>
struct idct8 {
  T o[8];
  // The inputs are passed by reference: wide vectors passed by value would
  // depend on the processor features the caller was compiled for.
  void Run(const T (&in)[8]) {
    const T &i0 = in[0], &i1 = in[1], &i2 = in[2], &i3 = in[3], &i4 = in[4], &i5 = in[5], &i6 = in[6], &i7 = in[7];
    T z1 = (i2 + i6) * kFix0_541196100;
    T tmp2 = z1 - i6 * kFix1_847759065;
    T tmp3 = z1 + i2 * kFix0_765366865;
    T tmp0 = (i0 + i4) << kConstBits;
    T tmp1 = (i0 - i4) << kConstBits;
    T tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    T tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    tmp0 = i7;
    tmp1 = i5;
    tmp2 = i3;
    tmp3 = i1;
    z1 = tmp0 + tmp3;
    T z2 = tmp1 + tmp2, z3 = tmp0 + tmp2, z4 = tmp1 + tmp3;
    T z5 = (z3 + z4) * kFix1_175875602;
    tmp0 *= kFix0_298631336;
    tmp1 *= kFix2_053119869;
    tmp2 *= kFix3_072711026;
    tmp3 *= kFix1_501321110;
    z1 *= 0u - kFix0_899976223;
    z2 *= 0u - kFix2_562915447;
    z3 = z3 * (0u - kFix1_961570560) + z5;
    z4 = z4 * (0u - kFix0_390180644) + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;
    o[0] = tmp10 + tmp3;
    o[7] = tmp10 - tmp3;
    o[1] = tmp11 + tmp2;
    o[6] = tmp11 - tmp2;
    o[2] = tmp12 + tmp1;
    o[5] = tmp12 - tmp1;
    o[3] = tmp13 + tmp0;
    o[4] = tmp13 - tmp0;
  }
};

// A block whose only coefficient is the DC one: every sample is the same.
void InverseDctFlat(int16_t dc, uint8_t* out, int32_t stride) {
  const uint8_t v = Sample(Descale(Wrap(dc) << kPass1Bits, kPass1Bits + 3));
  for (int r = 0; r < 8; ++r) std::memset(out + r * stride, v, 8);
}

// Both passes work on eight lanes at once: the first on the eight columns
// (lane c holds column c), the second on the eight rows, after the first
// pass's results were turned around (lane r holds row r).
HL_VECTOR_CLONES void InverseDct(const int16_t* in, uint8_t* out, int32_t stride) {
  typedef int16_t coefficientLanes __attribute__((vector_size(16)));
  dctLanes rows[8];
  for (int k = 0; k < 8; ++k) {
    coefficientLanes c;
    std::memcpy(&c, in + k * 8, sizeof c);
    rows[k] = dctLanes(__builtin_convertvector(c, dctSignedLanes));
  }
  idct8<dctLanes> columns;
  columns.Run(rows);
  constexpr int kShift1 = kConstBits - kPass1Bits;
  alignas(32) int32_t ws[64];  // row r, column c at ws[r * 8 + c]
  for (int r = 0; r < 8; ++r) {
    dctSignedLanes v = dctSignedLanes(columns.o[r] + (dctSum(1) << (kShift1 - 1))) >> kShift1;
    std::memcpy(ws + r * 8, &v, sizeof v);
  }
  alignas(32) int32_t turned[64];  // column c, row r at turned[c * 8 + r]
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 8; ++r) turned[c * 8 + r] = ws[r * 8 + c];
  std::memcpy(rows, turned, sizeof rows);
  idct8<dctLanes> t;
  t.Run(rows);
  constexpr int kShift2 = kConstBits + kPass1Bits + 3;
  alignas(32) int32_t res[64];  // column c, row r at res[c * 8 + r]
  for (int c = 0; c < 8; ++c) {
    dctSignedLanes v = dctSignedLanes(t.o[c] + (dctSum(1) << (kShift2 - 1))) >> kShift2;
    std::memcpy(res + c * 8, &v, sizeof v);
  }
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) out[r * stride + c] = Sample(res[c * 8 + r]);
}

// ---------------------------------------------------------------------------
// Colour conversion: R = Y + 1.402 (Cr - 128), G = Y - 0.34414 (Cb - 128) -
// 0.71414 (Cr - 128), B = Y + 1.772 (Cb - 128), rounded to the nearest
// integer with halves to even and clamped. The offsets are computed exactly in
// units of 1/100000. An entry e holds 2 * offset rounded half up, or
// 2 * offset rounded down plus 1 when the offset lies exactly halfway between
// two integers; Apply then picks the even one of the two. The entries are
// computed per chroma sample rather than looked up: a table by Cb and Cr
// would not stay in the processor's nearest caches.

// The entry for an offset of num / 100000, |num| < 2^25: shifted up by
// 512 units it is positive, so the quotient rounded down and the remainder
// come from one unsigned division, without branches (the sign of a chroma
// difference is not predictable) and in a form the vectoriser takes.
inline int16_t ColourEntry(int32_t num) {
  constexpr uint32_t den = 100000, bias = 512;
  const uint32_t shifted = uint32_t(num + int32_t(bias * den));
  const uint32_t q = shifted / den, rem = shifted - q * den;
  const int32_t f = int32_t(q) - int32_t(bias);
  return int16_t(f * 2 + int32_t(rem >= den / 2) + int32_t(rem > den / 2));
}

// The three offsets of chroma samples (Cb, Cr), written out for pairs of
// pixels that share them.
HL_VECTOR_CLONES void ChromaPairOffsets(const uint8_t* __restrict pb, const uint8_t* __restrict pr,
                                        int16_t* __restrict er, int16_t* __restrict eg, int16_t* __restrict eb,
                                        int32_t pairs) {
  for (int32_t i = 0; i < pairs; ++i) {
    const int32_t b = pb[i] - 128, r = pr[i] - 128;
    const int16_t red = ColourEntry(140200 * r), green = ColourEntry(-34414 * b - 71414 * r),
                  blue = ColourEntry(177200 * b);
    er[2 * i] = red, er[2 * i + 1] = red;
    eg[2 * i] = green, eg[2 * i + 1] = green;
    eb[2 * i] = blue, eb[2 * i + 1] = blue;
  }
}

// The same for one chroma sample per pixel position (`shift` 0) or any
// other repetition.
void ChromaOffsetsAt(const uint8_t* pb, int32_t shiftB, const uint8_t* pr, int32_t shiftR, int16_t* er, int16_t* eg,
                     int16_t* eb, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const int32_t b = pb[x >> shiftB] - 128, r = pr[x >> shiftR] - 128;
    er[x] = ColourEntry(140200 * r);
    eg[x] = ColourEntry(-34414 * b - 71414 * r);
    eb[x] = ColourEntry(177200 * b);
  }
}

// y plus the offset of entry e, clamped: the offset is x + 1/2
// (x = e >> 1) when e is odd, and the half goes to the even neighbour. Every
// value fits in 16 bits (|e| < 512), so the vector code works on 16-bit lanes.
inline uint16_t Apply(int16_t y, int16_t e) {
  int16_t v = int16_t(y + (e >> 1));
  v = int16_t(v + (e & v & 1));
  return uint16_t(std::clamp<int16_t>(v, 0, 255));
}

// One row of pixels from luma samples and the three offsets per pixel; a
// plain loop over arrays that the compiler turns into vector code.
HL_VECTOR_CLONES void ConvertPixels(const uint8_t* __restrict luma, const int16_t* __restrict er,
                                    const int16_t* __restrict eg, const int16_t* __restrict eb,
                                    uint32_t* __restrict out, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const int16_t l = luma[x];
    out[x] = uint32_t(Apply(l, er[x])) << 16 | uint32_t(Apply(l, eg[x])) << 8 | Apply(l, eb[x]);
  }
}

void GreyPixels(const uint8_t* __restrict in, uint32_t* __restrict out, int32_t n) {
  for (int32_t x = 0; x < n; ++x) out[x] = uint32_t(in[x]) * 0x010101u;
}

// ---------------------------------------------------------------------------
// The decoder.

bool IsFrameMarker(uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Why a frame header other than baseline (SOF0) yields no picture; the
// coding and the process weigh more than the sample precision.
imageRefusal SkippedFrameRefusal(uint8_t code, std::span<const uint8_t> segment) {
  using enum imageRefusal;
  if (code >= 0xC9) return jpegArithmetic;
  if (code == 0xC3 || code == 0xC7) return jpegLossless;
  if (code == 0xC5 || code == 0xC6) return jpegHierarchical;
  if (!segment.empty() && segment[0] != 8) return jpegPrecision;
  if (code == 0xC2) return jpegProgressive;
  return jpegExtended;
}

class jpegDecoder {
 public:
  // Decodes into the frame, or hands rows to `rows` when it is given (the
  // frame is then left alone).
  jpegDecoder(std::span<const uint8_t> bytes, imageData& frame, const jpegRowOutput* rows = nullptr)
      : data_(bytes), frame_(frame), rowOutput_(rows) {}

  // Decodes, then gives the row reader the rows the data did not reach.
  void RunAndFinish() {
    Run();
    if (!rowOutput_ || stopped_ || height_ <= 0) return;
    if (!began_ && !Begin()) return;
    band_.assign(size_t(width_), 0);
    for (; rowsDone_ < height_; ++rowsDone_)
      if (!rowOutput_->rows(band_)) return;
  }

  // Decodes, then settles why the picture will not show, if it will not.
  // Without an accepted frame header the kind of file tells most: not a
  // JPEG at all, or a frame type that is skipped, rather than what went
  // wrong after it (a progressive file redefines its Huffman tables).
  void Run() {
    using enum imageRefusal;
    ReadMarkers();
    if (width_ > 0) return;
    if (data_.size() < 2)
      refusal_ = cut;
    else if (data_[0] != 0xFF || data_[1] != 0xD8)
      refusal_ = notThisFormat;
    else if (skippedFrame_ != none)
      refusal_ = skippedFrame_;
  }

  // Why the picture will not show as drawn; none when it was decoded whole.
  imageRefusal Refusal() const { return refusal_; }

 private:
  void ReadMarkers() {
    using enum imageRefusal;
    size_t pos = 0;
    const size_t n = data_.size();
    for (;;) {
      while (pos < n && data_[pos] != 0xFF) ++pos;
      while (pos < n && data_[pos] == 0xFF) ++pos;  // fill bytes
      if (pos >= n) return (void)Refuse(cut);       // no scan came
      uint8_t code = data_[pos++];
      if (code == 0xD9) return (void)Refuse(noPicture);  // end of image before a scan
      if (code < 2 || (code >= 0xD0 && code <= 0xD8)) continue;
      if (pos + 2 > n) return (void)Refuse(cut);
      size_t length = size_t(data_[pos]) << 8 | data_[pos + 1];
      if (length < 2) return (void)Refuse(damaged);
      if (pos + length > n) Refuse(cut);  // the segment is read as far as it goes
      size_t end = std::min(pos + length, n);
      std::span<const uint8_t> segment = data_.subspan(pos + 2, end - pos - 2);
      pos = end;
      switch (code) {
        case 0xC0:
          if (!FrameHeader(segment, n - pos)) return;
          break;
        case 0xC4:
          if (!HuffmanTables(segment)) return;
          break;
        case 0xCC:  // arithmetic coding
          return (void)Refuse(jpegArithmetic);
        case 0xDB:
          if (!QuantTables(segment)) return;
          break;
        case 0xDD:
          if (segment.size() < 2) return (void)Refuse(damaged);
          restartInterval_ = int32_t(segment[0]) << 8 | segment[1];
          break;
        case 0xDA: Scan(segment, pos); return;  // only one scan is decoded
        default:
          // Other frame types, APPn, COM and the rest are skipped.
          if (IsFrameMarker(code) && skippedFrame_ == none) skippedFrame_ = SkippedFrameRefusal(code, segment);
          break;
      }
    }
  }

  // Keeps the first reason found; false, for the callers' returns.
  bool Refuse(imageRefusal reason) {
    if (refusal_ == imageRefusal::none) refusal_ = reason;
    return false;
  }

  // After the scan stopped inside the data: cut when the data ran out,
  // damaged when it did not.
  void RefuseScan(const bitReader& bits) { Refuse(bits.Ended() ? imageRefusal::cut : imageRefusal::damaged); }

  bool FrameHeader(std::span<const uint8_t> s, size_t bytesAfter) {
    using enum imageRefusal;
    if (s.size() < 6) return Refuse(damaged);
    int64_t height = int64_t(s[1]) << 8 | s[2];
    int64_t width = int64_t(s[3]) << 8 | s[4];
    size_t count = s[5];
    // Greyscale and YCbCr are decoded; other component counts are refused.
    if (count == 4) return Refuse(jpegCmyk);
    if ((count != 1 && count != 3) || s.size() < 6 + 3 * count) return Refuse(damaged);
    int64_t fillable = (int64_t(bytesAfter) + 1) * kPixelsPerByte;
    if (rowOutput_) {
      // The reader learns the size when the scan starts, so that only the
      // last frame header before it counts, as for a frame.
      if (began_) return Refuse(damaged);
      if (imageRefusal size = ImageSizeRefusal(width, height, fillable); size != none) return Refuse(size);
    } else if (!ImageAllocate(frame_, width, height, fillable)) {
      return Refuse(frame_.refusal);  // ImageAllocate tells why
    }
    // The samples are decoded as 8 bits whatever the header says.
    if (s[0] != 8) Refuse(jpegPrecision);
    width_ = int32_t(width);
    height_ = int32_t(height);
    components_.assign(count, component{});
    for (size_t i = 0; i < count; ++i) {
      component& c = components_[i];
      c.id = s[6 + 3 * i];
      c.h = s[7 + 3 * i] >> 4;
      c.v = s[7 + 3 * i] & 15;
      c.tq = s[8 + 3 * i];
      if (c.id < 1 || c.id > 5 || c.tq > 3) return Refuse(damaged);
    }
    return true;
  }

  bool QuantTables(std::span<const uint8_t> s) {
    size_t at = 0;
    while (at < s.size()) {
      int32_t precision = s[at] >> 4, number = s[at] & 15;
      ++at;
      if (number > 3 || precision > 1) return Refuse(imageRefusal::damaged);
      size_t need = precision ? 128 : 64;
      if (s.size() - at < need) return Refuse(imageRefusal::damaged);
      quantTable& t = quant_[size_t(number)];
      for (size_t k = 0; k < 64; ++k) {
        uint16_t v = precision ? uint16_t(s[at + 2 * k] << 8 | s[at + 2 * k + 1]) : s[at + k];
        t.q[kZigzag[k]] = v;
      }
      t.defined = true;
      at += need;
    }
    return true;
  }

  bool HuffmanTables(std::span<const uint8_t> s) {
    size_t at = 0;
    while (at < s.size()) {
      int32_t tableClass = s[at] >> 4, number = s[at] & 15;
      ++at;
      if (tableClass > 1 || number > 3 || s.size() - at < 16) return Refuse(imageRefusal::damaged);
      const uint8_t* counts = &s[at];
      at += 16;
      size_t total = 0;
      for (int i = 0; i < 16; ++i) total += counts[i];
      if (total > 256 || s.size() - at < total) return Refuse(imageRefusal::damaged);
      huffmanTable& t = (tableClass ? ac_ : dc_)[size_t(number)];
      if (t.defined) return Refuse(imageRefusal::damaged);  // a table is defined once per file
      std::copy_n(&s[at], total, t.values.begin());
      at += total;
      if (!BuildHuffman(t, counts, tableClass == 1)) return Refuse(imageRefusal::damaged);
      t.defined = true;
    }
    return true;
  }

  void Scan(std::span<const uint8_t> s, size_t dataStart) {
    using enum imageRefusal;
    if (components_.empty() || s.empty()) return (void)Refuse(damaged);
    size_t count = s[0];
    // One scan holds every component: a scan of fewer is the first of several.
    if (count >= 1 && count < components_.size()) return (void)Refuse(jpegScans);
    if (count != components_.size() || s.size() < 1 + 2 * count) return (void)Refuse(damaged);
    std::vector<component*> order;
    for (size_t i = 0; i < count; ++i) {
      int32_t id = s[1 + 2 * i];
      if (id < 1 || id > 5) return (void)Refuse(damaged);
      auto it = std::find_if(components_.begin(), components_.end(), [&](const component& c) { return c.id == id; });
      if (it == components_.end() || std::find(order.begin(), order.end(), &*it) != order.end())
        return (void)Refuse(damaged);
      it->td = s[2 + 2 * i] >> 4;
      it->ta = s[2 + 2 * i] & 15;
      if (it->td > 3 || it->ta > 3 || !dc_[size_t(it->td)].defined || !ac_[size_t(it->ta)].defined ||
          !quant_[size_t(it->tq)].defined)
        return (void)Refuse(damaged);
      order.push_back(&*it);
    }
    // A single component forms its own blocks whatever its sampling factors.
    if (count == 1) components_[0].h = components_[0].v = 1;
    int32_t hMax = 0, vMax = 0;
    for (const component& c : components_) {
      if (c.h < 1 || c.v < 1) return (void)Refuse(damaged);
      hMax = std::max(hMax, c.h);
      vMax = std::max(vMax, c.v);
    }
    if (hMax > 2 || vMax > 2) return (void)Refuse(jpegSampling);

    const int32_t mcuWidth = 8 * hMax, mcuHeight = 8 * vMax;
    const int32_t mcusX = (width_ + mcuWidth - 1) / mcuWidth;
    const int32_t mcusY = (height_ + mcuHeight - 1) / mcuHeight;
    for (component& c : components_) {
      c.shiftX = c.h < hMax;
      c.shiftY = c.v < vMax;
      c.stride = mcusX * c.h * 8;
      c.plane.assign(size_t(c.stride) * size_t(c.v * 8), 0);
    }
    // Scratch rows for the conversion, one pixel wider so that a repeated
    // chroma pair may write past an odd width.
    const size_t scratch = size_t(mcusX) * size_t(mcuWidth) + 1;
    offsetRed_.assign(scratch, 0);
    offsetGreen_.assign(scratch, 0);
    offsetBlue_.assign(scratch, 0);
    luma_.assign(scratch, 0);
    if (rowOutput_) {
      if (!Begin()) return;
      band_.assign(size_t(width_) * size_t(mcuHeight), 0);
    }

    bitReader bits(data_.data() + dataStart, data_.data() + data_.size());
    alignas(16) int16_t block[64];
    int64_t mcu = 0;
    for (int32_t my = 0; my < mcusY; ++my) {
      for (int32_t mx = 0; mx < mcusX; ++mx, ++mcu) {
        if (restartInterval_ && mcu > 0 && mcu % restartInterval_ == 0) {
          if (!bits.Restart()) return StopScan(bits, my, mx, mcuWidth, mcuHeight);
          for (component& c : components_) c.pred = 0;
        }
        for (component* c : order) {
          const quantTable& q = quant_[size_t(c->tq)];
          for (int32_t by = 0; by < c->v; ++by) {
            for (int32_t bx = 0; bx < c->h; ++bx) {
              bool ac = false;
              if (!DecodeBlock(bits, *c, q, block, ac)) return StopScan(bits, my, mx, mcuWidth, mcuHeight);
              uint8_t* out = c->plane.data() + size_t(by * 8) * size_t(c->stride) + size_t((mx * c->h + bx) * 8);
              if (ac)
                InverseDct(block, out, c->stride);
              else
                InverseDctFlat(block[0], out, c->stride);
            }
          }
        }
        if (bits.Overrun()) return StopScan(bits, my, mx, mcuWidth, mcuHeight);
      }
      if (!ConvertRow(my, mcusX, mcuWidth, mcuHeight)) return;
    }
  }

  // Ends a scan that stopped inside the data: the MCUs of the row decoded
  // before MCU `mx` become pixels, and the reason is kept.
  void StopScan(const bitReader& bits, int32_t my, int32_t mx, int32_t mcuWidth, int32_t mcuHeight) {
    RefuseScan(bits);
    ConvertRow(my, mx, mcuWidth, mcuHeight);
  }

  bool Begin() {
    began_ = true;
    if (rowOutput_->begin(width_, height_)) return true;
    stopped_ = true;
    return false;
  }

  // Decodes one block's coefficients, dequantised, and tells whether any
  // coefficient besides the DC one was coded (`acCoded`).
  bool DecodeBlock(bitReader& bits, component& c, const quantTable& q, int16_t* block, bool& acCoded) {
    ClearBlock(block);
    int32_t size = bits.Decode(dc_[size_t(c.td)]);
    if (size < 0 || size > 11) return false;
    int32_t diff = size ? Extend(bits.Bits(size), size) : 0;
    c.pred = std::clamp(c.pred + diff, -32768, 32767);
    block[0] = ClampCoefficient(int64_t(c.pred) * q.q[0]);
    const huffmanTable& ac = ac_[size_t(c.ta)];
    for (int32_t k = 1; k < 64;) {
      int32_t fast = ac.fastAc[bits.Peek(kFastBits)];
      if (fast) {
        k += (fast >> 4) & 15;
        bits.Consume(fast & 15);
        if (k > 63) return false;
        int32_t z = kZigzag[k++];
        block[z] = ClampCoefficient(int64_t(fast >> 8) * q.q[size_t(z)]);
        acCoded = true;
        continue;
      }
      int32_t rs = bits.Decode(ac);
      if (rs < 0) return false;
      int32_t run = rs >> 4, s = rs & 15;
      if (s == 0) {
        if (run != 15) break;  // end of block
        k += 16;
        continue;
      }
      k += run;
      if (k > 63) return false;
      int32_t z = kZigzag[k++];
      block[z] = ClampCoefficient(int64_t(Extend(bits.Bits(s), s)) * q.q[size_t(z)]);
      acCoded = true;
    }
    return true;
  }

  // Converts the first `mcus` MCUs of MCU row `my` into pixels: into the
  // frame, or into the band handed to the row reader (columns not reached
  // stay 0). False when the reader stops the decoding.
  bool ConvertRow(int32_t my, int32_t mcus, int32_t mcuWidth, int32_t mcuHeight) {
    const int32_t y0 = my * mcuHeight;
    const int32_t rows = std::min(mcuHeight, height_ - y0);
    const int32_t columns = std::min(mcus * mcuWidth, width_);
    if (rows <= 0) return true;
    uint32_t* pixels = rowOutput_ ? band_.data() : frame_.pixels.data() + size_t(y0) * size_t(width_);
    if (columns > 0) ConvertRows(pixels, rows, columns);
    if (!rowOutput_) return true;
    if (columns < width_)
      for (int32_t y = 0; y < rows; ++y)
        std::fill(pixels + size_t(y) * size_t(width_) + size_t(columns), pixels + size_t(y + 1) * size_t(width_), 0u);
    rowsDone_ += rows;
    if (rowOutput_->rows(std::span<const uint32_t>(pixels, size_t(rows) * size_t(width_)))) return true;
    stopped_ = true;
    return false;
  }

  void ConvertRows(uint32_t* pixels, int32_t rows, int32_t columns) {
    if (components_.size() == 1) {
      const component& c = components_[0];
      for (int32_t y = 0; y < rows; ++y)
        GreyPixels(c.plane.data() + size_t(y) * size_t(c.stride), pixels + size_t(y) * size_t(width_), columns);
      return;
    }
    const component &cy = components_[0], &cb = components_[1], &cr = components_[2];
    int32_t chromaRows = -1;  // the chroma rows whose offsets are ready, as (b << 16) | r
    for (int32_t y = 0; y < rows; ++y) {
      const int32_t yb = y >> cb.shiftY, yr = y >> cr.shiftY;
      if ((yb << 16 | yr) != chromaRows) {
        chromaRows = yb << 16 | yr;
        ChromaOffsets(cb.plane.data() + size_t(yb) * size_t(cb.stride), cb.shiftX,
                      cr.plane.data() + size_t(yr) * size_t(cr.stride), cr.shiftX, columns);
      }
      const uint8_t* py = cy.plane.data() + size_t(y >> cy.shiftY) * size_t(cy.stride);
      if (cy.shiftX) {
        for (int32_t x = 0; x < columns; ++x) luma_[size_t(x)] = py[x >> 1];
        py = luma_.data();
      }
      ConvertPixels(py, offsetRed_.data(), offsetGreen_.data(), offsetBlue_.data(), pixels + size_t(y) * size_t(width_),
                    columns);
    }
  }

  // The colour offsets of one row of pixels from one row of each chroma
  // plane, each chroma sample repeated over the pixels it covers.
  void ChromaOffsets(const uint8_t* pb, int32_t shiftB, const uint8_t* pr, int32_t shiftR, int32_t n) {
    if (shiftB && shiftR)
      ChromaPairOffsets(pb, pr, offsetRed_.data(), offsetGreen_.data(), offsetBlue_.data(), (n + 1) / 2);
    else
      ChromaOffsetsAt(pb, shiftB, pr, shiftR, offsetRed_.data(), offsetGreen_.data(), offsetBlue_.data(), n);
  }

  std::span<const uint8_t> data_;
  imageData& frame_;
  std::vector<component> components_;
  std::array<quantTable, 4> quant_;
  std::array<huffmanTable, 4> dc_, ac_;
  int32_t restartInterval_ = 0;
  int32_t width_ = 0, height_ = 0;  // the picture's size once a frame header was accepted
  imageRefusal refusal_ = imageRefusal::none;
  imageRefusal skippedFrame_ = imageRefusal::none;  // the first frame header that was not baseline
  // Per-pixel colour offsets of the row being converted, and luma repeated
  // for layouts whose luma is subsampled too.
  std::vector<int16_t> offsetRed_, offsetGreen_, offsetBlue_;
  std::vector<uint8_t> luma_;
  // Decoding row by row: the reader, one MCU row of pixels, the rows handed
  // over so far, and whether the reader was told the size or stopped us.
  const jpegRowOutput* rowOutput_ = nullptr;
  std::vector<uint32_t> band_;
  int32_t rowsDone_ = 0;
  bool began_ = false;
  bool stopped_ = false;
};

}  // namespace

void ImageJPGStart() {
  LogVersion("rynImageJPG - Version Alpha.0");
  g = jpgState{};
  g.started = true;
}

void ImageJPGStop() { g = jpgState{}; }

void ImageDecodeJPEG(std::span<const uint8_t> bytes, imageData& frame) {
  frame.refusal = imageRefusal::none;
  jpegDecoder decoder(bytes, frame);
  decoder.Run();
  frame.refusal = decoder.Refusal();
  frame.bitsPerPixel = 24;
}

imageRefusal ImageDecodeJPEGRows(std::span<const uint8_t> bytes, const jpegRowOutput& output) {
  if (!output.begin || !output.rows) return imageRefusal::none;
  imageData unused;
  jpegDecoder decoder(bytes, unused, &output);
  decoder.RunAndFinish();
  return decoder.Refusal();
}

void ImageLoadJPEG(const std::string& fileName, imageData* frame) {
  if (!frame) return;
  std::optional<std::vector<uint8_t>> bytes = ImageReadFile(fileName);
  if (!bytes) return;
  ImageDecodeJPEG(*bytes, *frame);
}
