/*
 * Checks that byteWriter and byteReader agree on a little-endian layout, and that a failed read
 * leaves the position alone and makes later reads return zero or nothing.
 */
#include <gtest/gtest.h>

#include "framework/rynBytes.h"

namespace {

TEST(Bytes, WriterAndReaderRoundTripLittleEndian) {
  byteWriter w;
  w.U8(0xAB);
  w.U16(0x1234);
  w.I32(-2);
  size_t at = w.Size();
  w.U32(0);
  w.Text("hey");
  w.F32(1.5f);
  // Fills in the four bytes reserved at offset 1 + 2 + 4 = 7.
  w.PatchU32(at, 0xDEADBEEF);
  EXPECT_EQ(w.Data()[1], 0x34);
  byteReader r(w.Data());
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.I32(), -2);
  EXPECT_EQ(r.U32(), 0xDEADBEEFu);
  EXPECT_EQ(r.Text(3), "hey");
  EXPECT_EQ(r.F32(), 1.5f);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_TRUE(r.ok());
}

TEST(Bytes, ShortReadsFailWithoutMovingAndStayFailed) {
  const uint8_t data[] = {1, 2, 3};
  byteReader r(data, sizeof data);
  EXPECT_EQ(r.U16(), 0x0201);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.Position(), 2u);
  EXPECT_EQ(r.U8(), 0);  // failed readers answer zero from then on
  EXPECT_TRUE(r.Bytes(1).empty());
  byteReader s(data, sizeof data);
  // The largest size_t must be refused, not wrapped into a small or negative step.
  EXPECT_FALSE(s.Skip(size_t(-1)));
  EXPECT_FALSE(s.Seek(4));
  uint8_t out[4] = {9, 9, 9, 9};
  byteReader t(data, sizeof data);
  EXPECT_FALSE(t.Read(out, 4));
  EXPECT_EQ(out[0], 9);
}

}  // namespace
