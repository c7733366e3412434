#pragma once
// The bit stream every network message is written into and read from: a
// guest record of four words over a byte storage it does not own. Values are
// packed least significant bit first, so a field that starts on a byte
// boundary and is 8, 16 or 32 bits wide lies least significant byte first.
#include <endian.h>

#include <cstring>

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

// A pass over one stream with its record held in host form: the record is
// read when the pass starts and written back once when it ends (Finish, or
// the destructor), so nothing else may use the stream in between. Fields
// gather in a register and reach the storage four bytes at a time. Every
// call gives what Write or Read would on the record, bit for bit; a storage
// across the shifted high range is left to them.
// What a pass holds of its stream; passed by value to the out-of-line steps
// so a pass's state can live in registers.
struct PassState {
  uint8_t* bytes;     // the storage; null: each field goes to the routine
  uint64_t acc;       // a writer's bits from byte `index` on, `bits` of them
  uint32_t bits;      // a writer's pending bits; a reader's bit offset
  uint32_t index;
  // A writer: the bits from byte `index` to the capacity. A reader: the last
  // index a whole-word read may start at, or -1 where none may.
  int64_t room;
};
PassState OpenWriter(uint8_t* base, uint32_t stream);
void CloseWriter(uint8_t* base, uint32_t stream, PassState p);
PassState WriterPutSlow(uint8_t* base, uint32_t stream, PassState p, uint32_t value, uint32_t width,
                        bool* done);
PassState OpenReader(uint8_t* base, uint32_t stream);
void CloseReader(uint8_t* base, uint32_t stream, PassState p);
PassState ReaderGetSlow(uint8_t* base, uint32_t stream, PassState p, uint32_t width, uint32_t* value);

// A pass's life: opened on construction, closed by Finish or at the end.
template <PassState (*Open)(uint8_t*, uint32_t), void (*Close)(uint8_t*, uint32_t, PassState)>
class Pass {
 public:
  Pass(uint8_t* base, uint32_t stream) : base_(base), stream_(stream), p_(Open(base, stream)) {}
  ~Pass() { Finish(); }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
  // Writes what is pending and the record back; the pass is over.
  void Finish() {
    if (open_) Close(base_, stream_, p_);
    open_ = false;
  }

 protected:
  uint8_t* base_;
  uint32_t stream_;
  PassState p_;
  bool open_ = true;
};

class Writer : public Pass<OpenWriter, CloseWriter> {
 public:
  using Pass::Pass;
  // As Write: false, with nothing written, when the bits do not fit whole.
  bool Put(uint32_t value, uint32_t width) {
    // Whole bytes up to the capacity: the bits themselves may reach it.
    if (p_.bits + width > p_.room || width > 32) [[unlikely]] {
      bool done;
      p_ = WriterPutSlow(base_, stream_, p_, value, width, &done);
      return done;
    }
    const uint64_t field = width < 32 ? value & ((1u << width) - 1) : value;
    p_.acc |= field << p_.bits;
    p_.bits += width;
    if (p_.bits >= 32) {
      const uint32_t out = htole32(static_cast<uint32_t>(p_.acc));
      std::memcpy(p_.bytes + p_.index, &out, 4);
      p_.acc >>= 32;
      p_.bits -= 32;
      p_.index += 4;
      p_.room -= 32;
    }
    return true;
  }
  // The position so far, in bits.
  uint64_t Position() const { return uint64_t{p_.index} * 8 + p_.bits; }
};

class Reader : public Pass<OpenReader, CloseReader> {
 public:
  using Pass::Pass;
  // As Read: a field past the capacity fails the stream and answers 0.
  uint32_t Get(uint32_t width) {
    // Eight bytes inside the capacity hold every bit a field of 32 can take.
    if (p_.index <= p_.room && width <= 32) [[likely]] {
      uint64_t v;
      std::memcpy(&v, p_.bytes + p_.index, 8);
      v = le64toh(v) >> p_.bits;
      const uint32_t end = p_.bits + width;
      p_.bits = end % 8;
      p_.index += end / 8;
      return static_cast<uint32_t>(width < 32 ? v & ((1u << width) - 1) : v);
    }
    uint32_t value;
    p_ = ReaderGetSlow(base_, stream_, p_, width, &value);
    return value;
  }
  int32_t GetSigned(uint32_t width) {
    uint32_t v = Get(width);
    if (width > 0 && width < 32 && (v >> (width - 1)) & 1) v |= ~0u << width;
    return static_cast<int32_t>(v);
  }
  bool Failed() const { return p_.bits > 7; }
};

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
