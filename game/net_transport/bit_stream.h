#pragma once
// The bit stream every network message is written into and read from: a
// guest record of four words over a byte storage it does not own. Values are
// packed least significant bit first, so a field that starts on a byte
// boundary and is 8, 16 or 32 bits wide lies least significant byte first.
#include "tb_pch.h"

namespace tb {

struct BitStream {
  be<uint32_t> bit_offset;  // bits used in the open byte, 0..7; 0: no byte open
  be<uint32_t> byte_index;  // the open byte, and the whole bytes before it
  be<uint32_t> buffer;
  be<uint32_t> capacity;    // bytes
};
static_assert(sizeof(BitStream) == 16);

// A stream with the storage it was set up on.
struct PacketBuffer {
  BitStream stream;
  be<uint32_t> storage;
  be<uint32_t> size;
};
static_assert(sizeof(PacketBuffer) == 24);

// A read that would pass the stream's capacity leaves the stream failed: its
// position sits one byte past the end (bit offset 8, which no working stream
// holds), so every later read answers 0 and every remaining-bits test fails.
inline constexpr uint32_t kStreamFailedOffset = 8;

namespace bitstream {

// The routines' work on a stream at a guest address, for the engines that
// write a message field by field.
bool Write(uint8_t* base, uint32_t stream, uint32_t value, uint32_t width);
bool Write64(uint8_t* base, uint32_t stream, uint64_t value, uint32_t width);
uint32_t Read(uint8_t* base, uint32_t stream, uint32_t width);
uint64_t Read64(uint8_t* base, uint32_t stream, uint32_t width);
int32_t ReadSigned(uint8_t* base, uint32_t stream, uint32_t width);
bool WriteBytesAligned(uint8_t* base, uint32_t stream, uint32_t source, uint32_t count);
bool WriteBytes(uint8_t* base, uint32_t stream, uint32_t source, uint32_t count);
void ReadBytes(uint8_t* base, uint32_t stream, uint32_t destination, uint32_t count);
uint32_t BitsNeededUnsigned(uint32_t value);
uint32_t BitsNeededSigned(int32_t value);

inline uint64_t BitPosition(const BitStream& s) { return uint64_t{s.byte_index} * 8 + s.bit_offset; }
inline uint64_t CapacityBits(const BitStream& s) { return uint64_t{s.capacity} * 8; }
inline bool Failed(const BitStream& s) { return s.bit_offset > 7; }
// Bits left before the capacity; 0 for a failed stream.
inline uint64_t BitsLeft(const BitStream& s) {
  const uint64_t at = BitPosition(s), end = CapacityBits(s);
  return at < end ? end - at : 0;
}

}  // namespace bitstream
}  // namespace tb

// (stream, buffer, capacity bytes): position 0.
TB_DECLARE_GUEST(BitStreamInit, 0x823B2A68)
// (stream): position 0, storage kept.
TB_DECLARE_GUEST(BitStreamReset, 0x823B2A80)
// (stream, byte index): bit offset 0.
TB_DECLARE_GUEST(BitStreamSeekByte, 0)
// (stream) -> bytes written or read, a partly used byte counted.
TB_DECLARE_GUEST(BitStreamBytesUsed, 0)
// (stream) -> capacity bytes; (stream, bytes); (stream) -> bits.
TB_DECLARE_GUEST(BitStreamCapacity, 0x823B2AC0)
TB_DECLARE_GUEST(BitStreamSetCapacity, 0x823B2AC8)
TB_DECLARE_GUEST(BitStreamBitPosition, 0x823B2AD0)
// (stream) -> capacity x 8.
TB_DECLARE_GUEST(BitStreamCapacityBits, 0x823B2AE8)
// (stream, value, width 0..32) -> 1, or 0 with nothing written when the
// bits do not fit whole.
TB_DECLARE_GUEST(BitStreamWrite, 0x823B2AF8)
// (stream, 64-bit value, width 0..64) -> 1/0: the part above 32 bits first.
TB_DECLARE_GUEST(BitStreamWrite64, 0)
// (stream, source, count) -> 1/0: a byte copy at a byte boundary.
TB_DECLARE_GUEST(BitStreamWriteBytesAligned, 0x823B2CC0)
// (stream, width 0..32) -> the bits, zero-extended.
TB_DECLARE_GUEST(BitStreamRead, 0x823B2D28)
// (stream, width 0..64) -> 64-bit value, the part above 32 bits first.
TB_DECLARE_GUEST(BitStreamRead64, 0)
// (stream, width 1..32) -> the bits sign-extended from bit width - 1.
TB_DECLARE_GUEST(BitStreamReadSigned, 0x823B2E50)
// (stream, destination, count): count bytes of 8 bits at any offset.
TB_DECLARE_GUEST(BitStreamReadBytes, 0x823B2E98)
// (stream, width) -> what BitStreamRead would answer; the stream stays.
TB_DECLARE_GUEST(BitStreamPeek, 0x823B2EF8)
// (value) -> significant bits, 0 for 0.
TB_DECLARE_GUEST(BitsNeededUnsigned, 0x823B2F40)
// (signed value) -> two's complement bits, 1..32.
TB_DECLARE_GUEST(BitsNeededSigned, 0x823B2F68)
// (stream, source, count) -> 1/0: count bytes of 8 bits at any offset.
TB_DECLARE_GUEST(BitStreamWriteBytes, 0x823B2FB0)
