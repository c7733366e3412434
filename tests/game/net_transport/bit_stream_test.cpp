#include <algorithm>
#include <vector>

#include "net_transport/bit_stream.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class BitStreamTest : public GuestBench {
 protected:
  static constexpr uint32_t kStream = 0x40000000;
  static constexpr uint32_t kStorage = 0x40001000;
  static constexpr uint32_t kSource = 0x40002000;

  void Init(uint32_t capacity) {
    for (uint32_t i = 0; i < 64; ++i) WriteU8(kStorage + i, 0xEE);  // what the storage held before
    Call(slots::BitStreamInit, {kStream, kStorage, capacity});
  }
  bool Write(uint32_t value, uint32_t width) { return Call(slots::BitStreamWrite, {kStream, value, width}).u32() == 1; }
  uint32_t Read(uint32_t width) { return Call(slots::BitStreamRead, {kStream, width}).u32(); }
  uint32_t Position() { return Call(slots::BitStreamBitPosition, {kStream}).u32(); }
  void Rewind() { Call(slots::BitStreamReset, {kStream}); }
  std::vector<uint8_t> Bytes(uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = ReadU8(kStorage + i);
    return out;
  }
  BitStream& Stream() { return View<BitStream>(base(), kStream); }
};

TEST_F(BitStreamTest, MixedWidthsPackLeastSignificantBitFirstAndReadBack) {
  Init(16);
  EXPECT_TRUE(Write(5, 3));
  EXPECT_TRUE(Write(0x1FF, 9));
  EXPECT_TRUE(Write(1, 1));
  EXPECT_TRUE(Write(0xABCD, 16));
  EXPECT_EQ(Bytes(4), (std::vector<uint8_t>{0xFD, 0xBF, 0x79, 0x15}));
  EXPECT_EQ(Position(), 29u);
  EXPECT_EQ(Call(slots::BitStreamBytesUsed, {kStream}).u32(), 4u);
  Rewind();
  EXPECT_EQ(Read(3), 5u);
  EXPECT_EQ(Read(9), 0x1FFu);
  EXPECT_EQ(Read(1), 1u);
  EXPECT_EQ(Read(16), 0xABCDu);
}

TEST_F(BitStreamTest, ExactFillThenAnyFurtherBitIsRefusedWhole) {
  Init(2);
  EXPECT_TRUE(Write(0x7F, 7));
  EXPECT_TRUE(Write(0x1FF, 9));
  EXPECT_EQ(Bytes(2), (std::vector<uint8_t>{0xFF, 0xFF}));
  EXPECT_FALSE(Write(1, 1));
  EXPECT_EQ(Position(), 16u);
  EXPECT_TRUE(Write(0, 0));  // no bits always fit
}

TEST_F(BitStreamTest, WriteStraddlingTheCapacityLeavesStreamAndStorageAsTheyWere) {
  Init(2);
  EXPECT_TRUE(Write(0x7FF, 11));  // 3 bits used in the last byte, 5 free
  const auto before = Bytes(3);
  EXPECT_FALSE(Write(0x3F, 6));
  EXPECT_EQ(Position(), 11u);
  EXPECT_EQ(Bytes(3), before);
  EXPECT_TRUE(Write(0x1F, 5));
}

TEST_F(BitStreamTest, WideWriteAtAnOffsetTouchesFiveBytes) {
  Init(8);
  Write(0, 3);
  EXPECT_TRUE(Write(0xFFFFFFFF, 32));
  EXPECT_EQ(Stream().bit_offset.get(), 3u);
  EXPECT_EQ(Stream().byte_index.get(), 4u);
  EXPECT_EQ(Bytes(5), (std::vector<uint8_t>{0xF8, 0xFF, 0xFF, 0xFF, 0x07}));
  Rewind();
  Read(3);
  EXPECT_EQ(Read(32), 0xFFFFFFFFu);
}

TEST_F(BitStreamTest, SignedReadsExtendFromTheTopBitOfTheirWidth) {
  struct Case {
    uint32_t bits, width;
    int32_t expected;
  };
  for (const Case c : {Case{0b101, 3, -3}, Case{0b011, 3, 3}, Case{0x80000000u, 32, INT32_MIN}, Case{1, 1, -1}}) {
    Init(8);
    Write(c.bits, c.width);
    Rewind();
    EXPECT_EQ(Call(slots::BitStreamReadSigned, {kStream, c.width}).s32(), c.expected) << c.bits;
  }
}

TEST_F(BitStreamTest, SixtyFourBitValuesGoUpperPartFirst) {
  Init(16);
  EXPECT_EQ(Call(slots::BitStreamWrite64, {kStream, 0x100000002ull, 33}).u32(), 1u);
  EXPECT_EQ(ReadU8(kStorage), 0x05);
  EXPECT_EQ(Call(slots::BitStreamWrite64, {kStream, 0x0123456789ABCDEFull, 64}).u32(), 1u);
  EXPECT_EQ(Call(slots::BitStreamWrite64, {kStream, ~0ull, 64}).u32(), 0u);  // 97 bits used, 64 more do not fit
  Rewind();
  EXPECT_EQ(Call(slots::BitStreamRead64, {kStream, 33}).r3, 0x100000002ull);
  EXPECT_EQ(Call(slots::BitStreamRead64, {kStream, 64}).r3, 0x0123456789ABCDEFull);
}

TEST_F(BitStreamTest, ByteRunsAtOffsetZeroAreCopiedAndAtAnOffsetShifted) {
  const uint8_t run[] = {0x12, 0x34, 0x56};
  rex::WriteBytes(base(), kSource, run, sizeof run);
  Init(8);
  EXPECT_EQ(Call(slots::BitStreamWriteBytes, {kStream, kSource, 3}).u32(), 1u);
  EXPECT_EQ(Bytes(3), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
  Init(8);
  Write(0, 3);
  EXPECT_EQ(Call(slots::BitStreamWriteBytes, {kStream, kSource, 3}).u32(), 1u);
  EXPECT_EQ(Bytes(4), (std::vector<uint8_t>{0x90, 0xA0, 0xB1, 0x02}));
  Rewind();
  Read(3);
  Call(slots::BitStreamReadBytes, {kStream, kSource + 16, 3});
  EXPECT_EQ(ReadU32(kSource + 16) >> 8, 0x123456u);
  // At an offset the run needs one byte more than it holds.
  Init(3);
  Write(0, 3);
  EXPECT_EQ(Call(slots::BitStreamWriteBytes, {kStream, kSource, 3}).u32(), 0u);
}

TEST_F(BitStreamTest, AlignedCopyRefusesAnOpenByteAndARunPastTheCapacity) {
  Init(1024);
  Stream().byte_index = 1020;
  EXPECT_EQ(Call(slots::BitStreamWriteBytesAligned, {kStream, kSource, 5}).u32(), 0u);
  EXPECT_EQ(Call(slots::BitStreamWriteBytesAligned, {kStream, kSource, 4}).u32(), 1u);
  EXPECT_EQ(Stream().byte_index.get(), 1024u);
  Init(16);
  Write(1, 3);
  EXPECT_EQ(Call(slots::BitStreamWriteBytesAligned, {kStream, kSource, 1}).u32(), 0u);
  EXPECT_EQ(Position(), 3u);
}

TEST_F(BitStreamTest, PeekLeavesThePositionAndTheNextReadTakesTheSameValue) {
  Init(4);
  Write(0xA5, 8);
  Rewind();
  EXPECT_EQ(Call(slots::BitStreamPeek, {kStream, 8}).u32(), 0xA5u);
  EXPECT_EQ(Call(slots::BitStreamPeek, {kStream, 8}).u32(), 0xA5u);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(Read(8), 0xA5u);
  EXPECT_EQ(Position(), 8u);
  EXPECT_EQ(Call(slots::BitStreamCapacityBits, {kStream}).u32(), 32u);
}

// A received datagram's stream ends at the bytes that arrived: a read short
// of bits takes nothing from beyond and leaves the stream failed.
TEST_F(BitStreamTest, ReadShortOfBitsFailsTheStreamWithoutLookingPastIt) {
  Init(2);
  WriteU8(kStorage, 0xFF);
  WriteU8(kStorage + 1, 0xFF);
  WriteU8(kStorage + 2, 0xFF);
  EXPECT_EQ(Read(12), 0xFFFu);
  EXPECT_EQ(Read(4), 0xFu);  // exactly the last bits
  EXPECT_FALSE(bitstream::Failed(Stream()));
  EXPECT_EQ(Read(1), 0u);
  EXPECT_TRUE(bitstream::Failed(Stream()));
  EXPECT_EQ(Read(8), 0u);
  EXPECT_GT(Position(), Call(slots::BitStreamCapacityBits, {kStream}).u32());
  Call(slots::BitStreamReadBytes, {kStream, kSource, 2});
  EXPECT_EQ(ReadU16(kSource), 0u);
}

TEST_F(BitStreamTest, BitsNeededTables) {
  struct Case {
    int32_t value;
    uint32_t bits;
  };
  for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{1, 2}, Case{-2, 2}, Case{127, 8}, Case{-128, 8}, Case{255, 9},
                       Case{-256, 9}, Case{INT32_MAX, 32}, Case{INT32_MIN, 32}})
    EXPECT_EQ(Call(slots::BitsNeededSigned, {static_cast<uint32_t>(c.value)}).u32(), c.bits) << c.value;
  for (const auto& [value, bits] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0, 0}, {1, 1}, {2, 2}, {3, 2}, {255, 8}, {256, 9}, {0xFFFFFFFF, 32}})
    EXPECT_EQ(Call(slots::BitsNeededUnsigned, {value}).u32(), bits) << value;
}

// One reliable class-22 message for object 3 and the datagram-number message
// for datagram 5: 55 bits of game data behind the big-endian count.
TEST_F(BitStreamTest, DatagramLayoutOfTheWorkedExample) {
  constexpr uint32_t kGameData = 0x40003000, kGameStream = 0x40003800;
  Call(slots::BitStreamInit, {kGameStream, kGameData, 2048});
  auto write = [&](uint32_t v, uint32_t w) { Call(slots::BitStreamWrite, {kGameStream, v, w}); };
  write(22, 8);
  write(3, 7);
  write(0, 8);
  write(5, 32);
  EXPECT_EQ(Call(slots::BitStreamBitPosition, {kGameStream}).u32(), 55u);
  const uint32_t used = Call(slots::BitStreamBytesUsed, {kGameStream}).u32();
  Init(1024);
  Write(used >> 8, 8);
  Write(used & 0xFF, 8);
  EXPECT_EQ(Call(slots::BitStreamWriteBytes, {kStream, kGameData, used}).u32(), 1u);
  EXPECT_EQ(Bytes(9), (std::vector<uint8_t>{0x00, 0x07, 0x16, 0x03, 0x80, 0x02, 0x00, 0x00, 0x00}));
}

TEST_F(BitStreamTest, ThirteenBitsOfGameDataTakeTwoBytesWithZeroHighBits) {
  Init(4);
  Write(0x1FFF, 13);
  EXPECT_EQ(Call(slots::BitStreamBytesUsed, {kStream}).u32(), 2u);
  EXPECT_EQ(ReadU8(kStorage + 1), 0x1F);
}

// Random fields against a bit-by-bit model: far from the capacity (whole
// words) and up to it (the last bytes one at a time), the bytes the fields
// reach hold their bits, the ones past the last field what they held.
TEST_F(BitStreamTest, RandomFieldsMatchABitByBitModelInWordsAndNearTheEnd) {
  for (uint32_t capacity : {64u, 41u}) {
    SCOPED_TRACE(testing::Message() << "capacity " << capacity);
    Init(capacity);
    std::vector<uint8_t> model(64, 0xEE);
    std::vector<std::pair<uint32_t, uint32_t>> fields;
    uint32_t at = 0, seed = 115;
    while (true) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t width = seed % 33, value = seed * 2654435761u;
      if ((at + width + 7) / 8 > capacity) break;
      ASSERT_TRUE(Write(value, width)) << "at bit " << at;
      for (uint32_t b = 0; b < width; ++b, ++at) {
        if (at % 8 == 0) model[at / 8] = 0;
        model[at / 8] = static_cast<uint8_t>(model[at / 8] | ((value >> b) & 1) << (at % 8));
      }
      fields.push_back({width, width < 32 ? value & ((1u << width) - 1) : value});
    }
    EXPECT_EQ(Position(), at);
    EXPECT_EQ(Bytes(64), model);
    Rewind();
    for (const auto& [width, value] : fields) ASSERT_EQ(Read(width), value) << "width " << width;
    EXPECT_FALSE(bitstream::Failed(Stream()));
  }
}

// Two streams over two storages that held the same bytes: one worked by the
// field routines, the other by a pass (or the byte runs) under test.
struct TwinStreams {
  static constexpr uint32_t kOld = 0x40010000, kNew = 0x40010100;
  static constexpr uint32_t kOldBytes = 0x40011000, kNewBytes = 0x40012000;
  uint8_t* m;
  uint32_t rng;
  void Init(uint32_t capacity, uint32_t lead_bits) {
    for (uint32_t i = 0; i < 512; ++i) {
      const auto garbage = static_cast<uint8_t>(Next());
      Store8(m, kOldBytes + i, garbage);
      Store8(m, kNewBytes + i, garbage);
    }
    for (auto [stream, bytes] : {std::pair{kOld, kOldBytes}, std::pair{kNew, kNewBytes}}) {
      auto& s = View<BitStream>(m, stream);
      s.bit_offset = 0;
      s.byte_index = 0;
      s.buffer = bytes;
      s.capacity = capacity;
      bitstream::Write(m, stream, 0x2D5, lead_bits);  // a pass may start inside a byte
    }
  }
  uint32_t Next() { return rng = rng * 1664525u + 1013904223u; }
  void ExpectSame(uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i)
      ASSERT_EQ(Load8(m, kOldBytes + i), Load8(m, kNewBytes + i)) << "byte " << i;
    const auto &a = View<BitStream>(m, kOld), &b = View<BitStream>(m, kNew);
    EXPECT_EQ(a.byte_index.get(), b.byte_index.get());
    EXPECT_EQ(a.bit_offset.get(), b.bit_offset.get());
  }
};

// Random fields up to and past the capacity (refused writes, failed reads
// and what follows them), from a stream that starts at an offset: the
// passes leave the same bytes, records and values as the field routines.
TEST_F(BitStreamTest, PassesInHostFormMatchTheFieldRoutinesBitForBit) {
  TwinStreams t{base(), 7};
  for (int round = 0; round < 200; ++round) {
    const uint32_t capacity = 1 + t.Next() % 300, lead = t.Next() % 8;
    SCOPED_TRACE(testing::Message() << "round " << round << " capacity " << capacity << " lead " << lead);
    t.Init(capacity, std::min(lead, capacity * 8));
    std::vector<uint32_t> widths;
    {
      bitstream::Writer w(base(), TwinStreams::kNew);
      for (int refused = 0; refused < 3;) {
        const uint32_t width = t.Next() % 33, value = t.Next();
        const bool old = bitstream::Write(base(), TwinStreams::kOld, value, width);
        ASSERT_EQ(w.Put(value, width), old) << "field " << widths.size();
        refused += !old;
        widths.push_back(width);
      }
    }
    t.ExpectSame(capacity + 8);
    for (uint32_t stream : {TwinStreams::kOld, TwinStreams::kNew}) View<BitStream>(base(), stream).byte_index = 0;
    for (uint32_t stream : {TwinStreams::kOld, TwinStreams::kNew}) View<BitStream>(base(), stream).bit_offset = lead;
    {
      bitstream::Reader r(base(), TwinStreams::kNew);
      for (size_t i = 0; i < widths.size() + 4; ++i) {
        const uint32_t width = i < widths.size() ? widths[i] : 9;
        const uint32_t got = i % 5 == 4 ? static_cast<uint32_t>(r.GetSigned(width)) : r.Get(width);
        const uint32_t want = i % 5 == 4 ? static_cast<uint32_t>(bitstream::ReadSigned(base(), TwinStreams::kOld, width))
                                         : bitstream::Read(base(), TwinStreams::kOld, width);
        ASSERT_EQ(got, want) << "field " << i;
      }
      EXPECT_TRUE(r.Failed());
    }
    t.ExpectSame(0);
  }
}

// A storage across the line where the high range's pages sit shifted is
// not one host run: the passes leave every field to the routines there and
// still match a stream in plain memory, refusals and the failure included.
TEST_F(BitStreamTest, PassesOverAStorageAcrossTheHighRangeLineMatchAPlainOne) {
  constexpr uint32_t kLine = 0x40020000, kLineBytes = rex::kHighRangeStart - 12, kPlainBytes = 0x40021000;
  for (auto [stream, bytes] : {std::pair{kStream, kPlainBytes}, std::pair{kLine, kLineBytes}}) {
    for (uint32_t i = 0; i < 32; ++i) Store8(base(), bytes + i, 0xEE);
    Call(slots::BitStreamInit, {stream, bytes, 20});
    bitstream::Write(base(), stream, 0x5, 3);
  }
  constexpr uint32_t kWidths[] = {13, 32, 1, 7, 21, 8, 32, 16, 9, 32, 5};
  {
    bitstream::Writer w(base(), kLine);
    for (uint32_t i = 0; i < std::size(kWidths); ++i) {
      const uint32_t value = 0x9E3779B9u * (i + 1);
      ASSERT_EQ(w.Put(value, kWidths[i]), bitstream::Write(base(), kStream, value, kWidths[i])) << "field " << i;
    }
    EXPECT_EQ(w.Position(), bitstream::BitPosition(Stream()));
  }
  for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(Load8(base(), kLineBytes + i), Load8(base(), kPlainBytes + i)) << i;
  for (uint32_t stream : {kStream, kLine}) Call(slots::BitStreamSeekByte, {stream, 0});
  {
    bitstream::Reader r(base(), kLine);
    for (uint32_t width : kWidths) ASSERT_EQ(r.Get(width), bitstream::Read(base(), kStream, width));
    EXPECT_TRUE(r.Failed());
  }
  EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kLine)), bitstream::BitPosition(Stream()));
}

// A pass ends once: the record is written back when it finishes, and a
// field too wide for the register goes through the field routine in order.
TEST_F(BitStreamTest, APassWritesItsRecordBackWhenItFinishes) {
  Init(64);
  bitstream::Writer w(base(), kStream);
  EXPECT_TRUE(w.Put(0x5, 3));
  EXPECT_TRUE(w.Put(0x1234, 16));
  EXPECT_EQ(Position(), 0u) << "the record waits for the end of the pass";
  EXPECT_EQ(w.Position(), 19u);
  w.Finish();
  EXPECT_EQ(Position(), 19u);
  w.Finish();
  EXPECT_EQ(Position(), 19u);
  EXPECT_EQ(Bytes(3), (std::vector<uint8_t>{0xA5, 0x91, 0x00}));
  // The wide field goes after the pending bits, as on a stream written field by field.
  TwinStreams t{base(), 3};
  t.Init(64, 0);
  {
    bitstream::Writer twin(base(), TwinStreams::kNew);
    for (const auto& [value, width] : {std::pair{0x5u, 3u}, {0x89ABCDEFu, 40u}, {0x3u, 2u}})
      ASSERT_EQ(twin.Put(value, width), bitstream::Write(base(), TwinStreams::kOld, value, width)) << width;
  }
  t.ExpectSame(64 + 8);
}

// Byte runs at every offset and length around the word steps, up to the
// capacity and past it, against the same run written and read byte by byte.
TEST_F(BitStreamTest, ByteRunsMatchByteByByteFieldsAtEveryOffset) {
  TwinStreams t{base(), 11};
  constexpr uint32_t kRunSource = 0x40013000, kOldOut = 0x40014000, kNewOut = 0x40015000;
  for (uint32_t i = 0; i < 256; ++i) Store8(base(), kRunSource + i, static_cast<uint8_t>(t.Next()));
  for (uint32_t lead = 0; lead < 8; ++lead) {
    for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 17u, 64u, 100u}) {
      for (uint32_t capacity : {count + 1, count + 2, count + 3, 200u}) {
        SCOPED_TRACE(testing::Message() << "lead " << lead << " count " << count << " capacity " << capacity);
        t.Init(capacity, lead);
        // The old way: one check of the room, then a field of 8 per byte.
        auto& old = View<BitStream>(base(), TwinStreams::kOld);
        const bool fits = uint64_t{old.byte_index} + count + (lead ? 1 : 0) <= old.capacity;
        if (fits) {
          for (uint32_t i = 0; i < count; ++i)
            bitstream::Write(base(), TwinStreams::kOld, Load8(base(), kRunSource + i), 8);
        }
        ASSERT_EQ(bitstream::WriteBytes(base(), TwinStreams::kNew, kRunSource, count), fits);
        t.ExpectSame(capacity + 8);
        // Read back from the start plus a few bytes more than were written.
        for (uint32_t stream : {TwinStreams::kOld, TwinStreams::kNew}) {
          auto& s = View<BitStream>(base(), stream);
          s.byte_index = 0;
          s.bit_offset = lead;
        }
        for (uint32_t i = 0; i < 120; ++i) {
          Store8(base(), kOldOut + i, 0xCC);
          Store8(base(), kNewOut + i, 0xCC);
        }
        const uint32_t want = count + 3;
        for (uint32_t i = 0; i < want; ++i) {
          if (bitstream::Failed(old)) break;
          Store8(base(), kOldOut + i, static_cast<uint8_t>(bitstream::Read(base(), TwinStreams::kOld, 8)));
        }
        bitstream::ReadBytes(base(), TwinStreams::kNew, kNewOut, want);
        for (uint32_t i = 0; i < 120; ++i)
          ASSERT_EQ(Load8(base(), kOldOut + i), Load8(base(), kNewOut + i)) << "read byte " << i;
        t.ExpectSame(0);
      }
    }
  }
}

// Byte runs whose storage, or whose source and destination, reach across the
// line where the high range's pages sit shifted go byte by byte, and still
// match the same runs in plain memory, the failure past the end included.
TEST_F(BitStreamTest, ByteRunsAcrossTheHighRangeLineMatchRunsInPlainMemory) {
  constexpr uint32_t kLine = 0x40020000, kPlainBytes = 0x40021000, kPlainOut = 0x40022000;
  constexpr uint32_t kOtherBytes = 0x40023000, kOtherOut = 0x40024000;
  auto pattern = [](uint32_t i) { return static_cast<uint8_t>(0x11 * i + 3); };
  for (uint32_t lead : {0u, 3u}) {
    for (bool storage_across : {true, false}) {
      SCOPED_TRACE(testing::Message() << "lead " << lead << (storage_across ? ", storage" : ", source and destination")
                                      << " across the line");
      const uint32_t line_bytes = storage_across ? rex::kHighRangeStart - 12 : kOtherBytes;
      const uint32_t source = storage_across ? kSource : rex::kHighRangeStart - 5;
      const uint32_t out = storage_across ? kOtherOut : rex::kHighRangeStart - 7;
      for (uint32_t i = 0; i < 20; ++i) {
        Store8(base(), kSource + i, pattern(i));
        Store8(base(), source + i, pattern(i));
      }
      for (auto [stream, bytes] : {std::pair{kStream, kPlainBytes}, std::pair{kLine, line_bytes}}) {
        for (uint32_t i = 0; i < 24; ++i) Store8(base(), bytes + i, 0xEE);
        Call(slots::BitStreamInit, {stream, bytes, 24});
        if (lead) bitstream::Write(base(), stream, 0x5, lead);
      }
      EXPECT_EQ(Call(slots::BitStreamCapacity, {kLine}).u32(), 24u);
      ASSERT_TRUE(bitstream::WriteBytes(base(), kStream, kSource, 20));
      ASSERT_TRUE(bitstream::WriteBytes(base(), kLine, source, 20));
      for (uint32_t i = 0; i < 24; ++i) ASSERT_EQ(Load8(base(), line_bytes + i), Load8(base(), kPlainBytes + i)) << i;
      EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kLine)), 20 * 8 + lead);
      for (uint32_t stream : {kStream, kLine}) {
        auto& st = View<BitStream>(base(), stream);
        st.byte_index = 0;
        st.bit_offset = lead;
      }
      for (uint32_t i = 0; i < 26; ++i) {
        Store8(base(), kPlainOut + i, 0xCC);
        Store8(base(), out + i, 0xCC);
      }
      // More bytes than the 24 the storage holds: the stream fails.
      bitstream::ReadBytes(base(), kStream, kPlainOut, 25);
      bitstream::ReadBytes(base(), kLine, out, 25);
      for (uint32_t i = 0; i < 26; ++i) ASSERT_EQ(Load8(base(), out + i), Load8(base(), kPlainOut + i)) << i;
      for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(Load8(base(), out + i), pattern(i)) << i;
      EXPECT_TRUE(bitstream::Failed(View<BitStream>(base(), kLine)));
    }
  }
}

}  // namespace
}  // namespace tb::test
