#pragma once
// The bit stream every network message is written into and read from: a
// guest record of four words over a byte storage it does not own. Values are
// packed least significant bit first, so a field that starts on a byte
// boundary and is 8, 16 or 32 bits wide lies least significant byte first.
#include <endian.h>

#include <array>
#include <cstring>

#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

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
// the destructor), so nothing else may use the stream in between. Every call
// gives what Write or Read would on the record, bit for bit. The per-field
// steps are inline and keep their state in plain members, so a pass's loop
// holds it in registers; only the rare cases call out. A storage across the
// shifted high range is left to the field routines. The steps called out
// cannot throw, so no cleanup needs a pass's members in memory.
struct WriterState {
  uint8_t* at;    // where the pending bits' first byte goes; null: each field goes to Write
  uint64_t acc;   // the pending bits, `bits` of them, nothing above
  uint32_t bits;  // 0..31
  int64_t left;   // bits free from the pending ones to the capacity; -1 with no storage
};
WriterState OpenWriter(uint8_t* base, uint32_t stream) noexcept;
void CloseWriter(uint8_t* base, uint32_t stream, uint8_t* at, uint64_t acc, uint32_t bits) noexcept;
// Closes the pass and writes the field with Write.
bool WriterPutSlow(uint8_t* base, uint32_t stream, uint8_t* at, uint64_t acc, uint32_t bits, uint32_t value,
                   uint32_t width) noexcept;

// A reader's position: the host address of its byte times 8 plus its bit
// offset, so one register holds both; or this where the record itself is the
// truth: no storage, or a failed stream.
inline constexpr uint64_t kPassOnRecord = ~uint64_t{0};
struct ReaderState {
  uint64_t pos;
  uint64_t last;  // the last position a whole-word read may start at
};
struct ReaderGot {
  uint64_t pos;
  uint64_t value;
};
ReaderState OpenReader(uint8_t* base, uint32_t stream) noexcept;
void CloseReader(uint8_t* base, uint32_t stream, uint64_t pos) noexcept;
// Near the capacity, past it, wide fields and a pass on the record.
ReaderGot ReaderGetSlow(uint8_t* base, uint32_t stream, uint64_t pos, uint32_t width) noexcept;

// The low `width` bits, 0..32, by table: a variable shift takes more
// steps than a load on the targets without the newer shift instructions.
inline constexpr auto kFieldMasks = [] {
  std::array<uint64_t, 33> m{};
  for (uint32_t w = 0; w <= 32; ++w) m[w] = (uint64_t{1} << w) - 1;
  return m;
}();

class Writer {
 public:
  Writer(uint8_t* base, uint32_t stream) : base_(base), stream_(stream) { Load(); }
  ~Writer() { Finish(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // As Write: false, with nothing written, when the bits do not fit whole.
  bool Put(uint32_t value, uint32_t width) {
    if (int64_t{width} > left_ || width > 32) [[unlikely]] {
      // A refusal with the storage in hand is exact here; the rest goes to
      // the field routine with the record written back, then the pass
      // reopens.
      if (at_ && width <= 32) return false;
      const bool done = WriterPutSlow(base_, stream_, at_, acc_, bits_, value, width);
      Load();
      return done;
    }
    acc_ |= (value & kFieldMasks[width]) << bits_;
    bits_ += width;
    left_ -= width;
    if (bits_ >= 32) {
      const uint32_t out = htole32(static_cast<uint32_t>(acc_));
      std::memcpy(at_, &out, 4);
      at_ += 4;
      acc_ >>= 32;
      bits_ -= 32;
    }
    return true;
  }
  // The position so far, in bits.
  uint64_t Position() const {
    if (!at_) return BitPosition(View<BitStream>(base_, stream_));
    const uint32_t buffer = View<BitStream>(base_, stream_).buffer;
    return uint64_t(at_ - (base_ + buffer)) * 8 + bits_;
  }
  // Writes what is pending and the record back; the pass is over.
  void Finish() {
    if (open_) CloseWriter(base_, stream_, at_, acc_, bits_);
    open_ = false;
  }

 private:
  void Load() {
    const WriterState s = OpenWriter(base_, stream_);
    at_ = s.at;
    acc_ = s.acc;
    bits_ = s.bits;
    left_ = s.left;
  }
  uint8_t* base_;
  uint32_t stream_;
  uint8_t* at_;
  uint64_t acc_;
  uint32_t bits_;
  int64_t left_;
  bool open_ = true;
};

class Reader {
 public:
  Reader(uint8_t* base, uint32_t stream) : base_(base), stream_(stream) {
    const ReaderState s = OpenReader(base, stream);
    pos_ = s.pos;
    last_ = s.last;
  }
  ~Reader() { Finish(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // As Read: a field past the capacity fails the stream and answers 0.
  uint32_t Get(uint32_t width) {
    // Eight bytes inside the capacity hold every bit a field of 32 can take.
    if (pos_ <= last_ && width <= 32) [[likely]] {
      uint64_t v;
      std::memcpy(&v, reinterpret_cast<const uint8_t*>(pos_ >> 3), 8);
      v = le64toh(v) >> (pos_ & 7);
      pos_ += width;
      return static_cast<uint32_t>(v & kFieldMasks[width]);
    }
    const ReaderGot got = ReaderGetSlow(base_, stream_, pos_, width);
    pos_ = got.pos;
    return static_cast<uint32_t>(got.value);
  }
  int32_t GetSigned(uint32_t width) {
    uint32_t v = Get(width);
    if (width > 0 && width < 32 && (v >> (width - 1)) & 1) v |= ~0u << width;
    return static_cast<int32_t>(v);
  }
  bool Failed() const { return pos_ == kPassOnRecord && bitstream::Failed(View<BitStream>(base_, stream_)); }
  // Writes the record back; the pass is over.
  void Finish() {
    if (open_) CloseReader(base_, stream_, pos_);
    open_ = false;
  }

 private:
  uint8_t* base_;
  uint32_t stream_;
  uint64_t pos_;
  uint64_t last_;
  bool open_ = true;
};

}  // namespace bitstream
}  // namespace tb

// (stream, buffer, capacity bytes): position 0.
TB_DECLARE_GUEST_SIGNED(BitStreamInit, 0x823B2A68, void(uint32_t, uint32_t, uint32_t))
// (stream): position 0, storage kept.
TB_DECLARE_GUEST_SIGNED(BitStreamReset, 0x823B2A80, void(uint32_t))
// (stream, byte index): bit offset 0.
TB_DECLARE_GUEST_SIGNED(BitStreamSeekByte, 0, void(uint32_t, uint32_t))
// (stream) -> bytes written or read, a partly used byte counted.
TB_DECLARE_GUEST_SIGNED(BitStreamBytesUsed, 0, uint32_t(uint32_t))
// (stream) -> capacity bytes; (stream, bytes); (stream) -> bits.
TB_DECLARE_GUEST_SIGNED(BitStreamCapacity, 0x823B2AC0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(BitStreamSetCapacity, 0x823B2AC8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BitStreamBitPosition, 0x823B2AD0, uint32_t(uint32_t))
// (stream) -> capacity x 8.
TB_DECLARE_GUEST_SIGNED(BitStreamCapacityBits, 0x823B2AE8, uint32_t(uint32_t))
// (stream, value, width 0..32) -> 1, or 0 with nothing written when the
// bits do not fit whole.
TB_DECLARE_GUEST_SIGNED(BitStreamWrite, 0x823B2AF8, uint32_t(uint32_t, uint32_t, uint32_t))
// (stream, 64-bit value, width 0..64) -> 1/0: the part above 32 bits first.
TB_DECLARE_GUEST_SIGNED(BitStreamWrite64, 0, uint32_t(uint32_t, uint64_t, uint32_t))
// (stream, source, count) -> 1/0: a byte copy at a byte boundary.
TB_DECLARE_GUEST_SIGNED(BitStreamWriteBytesAligned, 0x823B2CC0, uint32_t(uint32_t, uint32_t, uint32_t))
// (stream, width 0..32) -> the bits, zero-extended.
TB_DECLARE_GUEST_SIGNED(BitStreamRead, 0x823B2D28, uint32_t(uint32_t, uint32_t))
// (stream, width 0..64) -> 64-bit value, the part above 32 bits first.
TB_DECLARE_GUEST_SIGNED(BitStreamRead64, 0, uint64_t(uint32_t, uint32_t))
// (stream, width 1..32) -> the bits sign-extended from bit width - 1.
TB_DECLARE_GUEST_SIGNED(BitStreamReadSigned, 0x823B2E50, int32_t(uint32_t, uint32_t))
// (stream, destination, count): count bytes of 8 bits at any offset.
TB_DECLARE_GUEST_SIGNED(BitStreamReadBytes, 0x823B2E98, void(uint32_t, uint32_t, uint32_t))
// (stream, width) -> what BitStreamRead would answer; the stream stays.
TB_DECLARE_GUEST_SIGNED(BitStreamPeek, 0x823B2EF8, uint32_t(uint32_t, uint32_t))
// (value) -> significant bits, 0 for 0.
TB_DECLARE_GUEST_SIGNED(BitsNeededUnsigned, 0x823B2F40, uint32_t(uint32_t))
// (signed value) -> two's complement bits, 1..32.
TB_DECLARE_GUEST_SIGNED(BitsNeededSigned, 0x823B2F68, uint32_t(int32_t))
// (stream, source, count) -> 1/0: count bytes of 8 bits at any offset.
TB_DECLARE_GUEST_SIGNED(BitStreamWriteBytes, 0x823B2FB0, uint32_t(uint32_t, uint32_t, uint32_t))
