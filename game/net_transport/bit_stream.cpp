// The bit stream's writer and reader work a word at a time where eight
// bytes of the storage lie inside the capacity, and a byte at a time near
// its end. Writes that do not fit whole are refused; reads stop at the capacity, which the receive
// side sets to the bytes that arrived, so a datagram's reader never looks at
// bytes beyond it.
#include "net_transport/bit_stream.h"

#include <endian.h>

#include <algorithm>
#include <cstring>

namespace tb::bitstream {
namespace {

BitStream& stream_at(uint8_t* base, uint32_t stream) { return View<BitStream>(base, stream); }

// The stream's storage as host bytes. Guest addresses from 0xE0000000 on sit
// one page higher, so a storage across that line is reached byte by byte.
struct Storage {
  uint8_t* base;
  uint32_t buffer;
  uint8_t* bytes;  // null when the storage crosses the line
  Storage(uint8_t* b, const BitStream& s) : base(b), buffer(s.buffer) {
    const uint64_t end = uint64_t{buffer} + s.capacity;
    const bool crosses = buffer < rex::kHighRangeStart && end > rex::kHighRangeStart;
    bytes = crosses ? nullptr : rex::GuestToHost(b, buffer);
  }
  uint8_t get(uint32_t i) const { return bytes ? bytes[i] : Load8(base, buffer + i); }
  void put(uint32_t i, uint8_t v) const {
    if (bytes) bytes[i] = v;
    else Store8(base, buffer + i, v);
  }
};

// The stream's words as a whole-word access needs them: eight bytes from the
// open one inside the capacity, below the shifted high range, and a field
// of at most 32 bits. Else `bytes` is null.
struct WordAccess {
  uint32_t k, index;
  uint8_t* bytes;
  WordAccess(uint8_t* base, const BitStream& s, uint32_t width) : k(s.bit_offset), index(s.byte_index) {
    const uint32_t buffer = s.buffer, capacity = s.capacity;
    const bool fits = width <= 32 && uint64_t{index} + 8 <= capacity &&
                      uint64_t{buffer} + capacity <= rex::kHighRangeStart;
    bytes = fits ? base + buffer + index : nullptr;
  }
  uint64_t word() const {
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    return le64toh(v);
  }
  void set_word(uint64_t v) const {
    v = htole64(v);
    std::memcpy(bytes, &v, 8);
  }
  void advance(BitStream& s, uint32_t width) const {
    const uint32_t end = k + width;
    s.bit_offset = end % 8;
    s.byte_index = index + end / 8;
  }
};

// The bytes a write of `width` bits needs in all, counted without wrapping.
uint64_t bytes_needed(const BitStream& s, uint32_t width) {
  return uint64_t{s.byte_index} + (uint64_t{s.bit_offset} + width + 7) / 8;
}

void mark_failed(BitStream& s) {
  s.byte_index = s.capacity;
  s.bit_offset = kStreamFailedOffset;
}

void write_bits(uint8_t* base, BitStream& s, uint32_t value, uint32_t width) {
  const Storage m(base, s);
  uint32_t k = s.bit_offset, index = s.byte_index;
  if (k > 0 && k + width >= 8) {
    const uint32_t room = 8 - k;
    const uint8_t low = static_cast<uint8_t>((value & ((1u << room) - 1)) << k);
    m.put(index, static_cast<uint8_t>(m.get(index) | low));
    value = room < 32 ? value >> room : 0;
    width -= room;
    k = 0;
    ++index;
  }
  while (width >= 8) {
    m.put(index++, static_cast<uint8_t>(value));
    value = static_cast<uint32_t>(uint64_t{value} >> 8);
    width -= 8;
  }
  if (width > 0) {
    const uint8_t bits = static_cast<uint8_t>(value & ((1u << width) - 1));
    // A fresh byte is stored whole, so what the storage held before never
    // shows in the stream.
    if (k == 0) m.put(index, bits);
    else m.put(index, static_cast<uint8_t>(m.get(index) | (bits << k)));
    k += width;
  }
  s.bit_offset = k;
  s.byte_index = index;
}

uint32_t read_bits(uint8_t* base, BitStream& s, uint32_t width) {
  if (Failed(s) || BitsLeft(s) < width) {
    if (width > 0) mark_failed(s);
    return 0;
  }
  const Storage m(base, s);
  uint64_t result = 0;
  uint32_t shift = 0, k = s.bit_offset, index = s.byte_index;
  if (k > 0 && k + width >= 8) {
    result = m.get(index) >> k;
    shift = 8 - k;
    width -= shift;
    k = 0;
    ++index;
  }
  while (width >= 8) {
    result |= uint64_t{m.get(index++)} << shift;
    shift += 8;
    width -= 8;
  }
  if (width > 0) {
    result |= uint64_t((m.get(index) >> k) & ((1u << width) - 1)) << shift;
    k += width;
  }
  s.bit_offset = k;
  s.byte_index = index;
  return static_cast<uint32_t>(result);
}

}  // namespace

bool Write(uint8_t* base, uint32_t stream, uint32_t value, uint32_t width) {
  BitStream& s = stream_at(base, stream);
  if (bytes_needed(s, width) > s.capacity) return false;
  if (const WordAccess w(base, s, width); w.bytes) {
    // The open byte keeps what it holds, the bytes the field reaches are
    // stored whole, the ones past it stay as they are.
    const uint32_t touched = (w.k + width + 7) / 8;  // at most 5
    const uint64_t field = width < 32 ? value & ((1u << width) - 1) : value;
    const uint64_t reach = (1ull << (8 * touched)) - 1;
    const uint64_t old = w.word();
    w.set_word((old & ~reach) | (old & (w.k > 0 ? 0xFF : 0)) | field << w.k);
    w.advance(s, width);
    return true;
  }
  write_bits(base, s, value, width);
  return true;
}

bool Write64(uint8_t* base, uint32_t stream, uint64_t value, uint32_t width) {
  BitStream& s = stream_at(base, stream);
  if (bytes_needed(s, width) > s.capacity) return false;
  if (width > 32) {
    write_bits(base, s, static_cast<uint32_t>(value >> 32), width - 32);
    write_bits(base, s, static_cast<uint32_t>(value), 32);
  } else {
    write_bits(base, s, static_cast<uint32_t>(value), width);
  }
  return true;
}

uint32_t Read(uint8_t* base, uint32_t stream, uint32_t width) {
  BitStream& s = stream_at(base, stream);
  // Eight bytes inside the capacity hold every bit a field of 32 can take,
  // and a working stream has its bit offset under 8.
  if (const WordAccess w(base, s, width); w.bytes && w.k < 8) {
    const uint64_t bits = w.word() >> w.k;
    w.advance(s, width);
    return static_cast<uint32_t>(width < 32 ? bits & ((1u << width) - 1) : bits);
  }
  return read_bits(base, s, width);
}

uint64_t Read64(uint8_t* base, uint32_t stream, uint32_t width) {
  BitStream& s = stream_at(base, stream);
  if (width <= 32) return read_bits(base, s, width);
  const uint64_t high = read_bits(base, s, width - 32);
  return high << 32 | read_bits(base, s, 32);
}

int32_t ReadSigned(uint8_t* base, uint32_t stream, uint32_t width) {
  uint32_t v = Read(base, stream, width);
  if (width > 0 && width < 32 && (v >> (width - 1)) & 1) v |= ~0u << width;
  return static_cast<int32_t>(v);
}

namespace {

// Guest bytes [at, at + count) as one host run, or null where they reach the
// shifted high range.
uint8_t* run_at(uint8_t* base, uint32_t at, uint32_t count) {
  return uint64_t{at} + count <= rex::kHighRangeStart ? base + at : nullptr;
}

}  // namespace

bool WriteBytesAligned(uint8_t* base, uint32_t stream, uint32_t source, uint32_t count) {
  BitStream& s = stream_at(base, stream);
  if (s.bit_offset != 0 || uint64_t{s.byte_index} + count > s.capacity) return false;
  const uint32_t at = s.buffer + s.byte_index;
  uint8_t* to = run_at(base, at, count);
  const uint8_t* from = run_at(base, source, count);
  if (to && from) {
    std::memmove(to, from, count);
  } else {
    for (uint32_t i = 0; i < count; ++i) Store8(base, at + i, Load8(base, source + i));
  }
  s.byte_index = s.byte_index + count;
  return true;
}

bool WriteBytes(uint8_t* base, uint32_t stream, uint32_t source, uint32_t count) {
  BitStream& s = stream_at(base, stream);
  if (s.bit_offset == 0) return WriteBytesAligned(base, stream, source, count);
  // At an offset the last byte is necessarily partial.
  if (uint64_t{s.byte_index} + count + 1 > s.capacity) return false;
  const uint32_t k = s.bit_offset;
  uint8_t* to = Failed(s) ? nullptr : run_at(base, s.buffer + s.byte_index, count + 1);
  const uint8_t* from = run_at(base, source, count);
  if (!to || !from) {
    for (uint32_t i = 0; i < count; ++i) write_bits(base, s, Load8(base, source + i), 8);
    return true;
  }
  // Each source byte lands k bits up: its low part or-ed into the open byte,
  // its high part starting the next one, which is stored whole.
  uint64_t carry = to[0];
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t w;
    std::memcpy(&w, from + i, 8);
    w = le64toh(w);
    const uint64_t out = htole64(w << k | carry);
    std::memcpy(to + i, &out, 8);
    carry = w >> (64 - k);
  }
  for (; i < count; ++i) {
    const uint32_t b = from[i];
    to[i] = static_cast<uint8_t>(b << k | carry);
    carry = b >> (8 - k);
  }
  to[count] = static_cast<uint8_t>(carry);
  s.byte_index = s.byte_index + count;
  return true;
}

void ReadBytes(uint8_t* base, uint32_t stream, uint32_t destination, uint32_t count) {
  BitStream& s = stream_at(base, stream);
  if (Failed(s) || count == 0) return;
  // The whole bytes the stream still holds; the first byte past them reads
  // as 0 and fails the stream.
  const uint64_t whole = BitsLeft(s) / 8;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, whole));
  const uint32_t k = s.bit_offset;
  const uint32_t at = s.buffer + s.byte_index;
  const uint8_t* from = run_at(base, at, n + (k > 0 && n > 0));
  uint8_t* to = run_at(base, destination, count);
  if (!from || !to) {
    for (uint32_t i = 0; i < count; ++i) {
      if (Failed(s)) break;
      Store8(base, destination + i, static_cast<uint8_t>(read_bits(base, s, 8)));
    }
    return;
  }
  if (k == 0) {
    std::memmove(to, from, n);
  } else {
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {  // byte n, the last one's high part, lies inside
      uint64_t w;
      std::memcpy(&w, from + i, 8);
      w = le64toh(w) >> k | uint64_t{from[i + 8]} << (64 - k);
      w = htole64(w);
      std::memcpy(to + i, &w, 8);
    }
    for (; i < n; ++i) to[i] = static_cast<uint8_t>((from[i] >> k) | (from[i + 1] << (8 - k)));
  }
  s.byte_index = s.byte_index + n;
  if (n < count) {
    to[n] = 0;
    mark_failed(s);
  }
}

// --- passes with the record in host form ---------------------------------

WriterState OpenWriter(uint8_t* base, uint32_t stream) noexcept {
  const BitStream& s = stream_at(base, stream);
  const uint32_t buffer = s.buffer, k = s.bit_offset, index = s.byte_index;
  const uint32_t capacity = s.capacity;
  // A failed stream, or one whose storage reaches the shifted high range,
  // is left to the per-field routine (no room: every field goes there).
  const bool whole = k < 8 && uint64_t{index} + (k > 0) <= capacity &&
                     uint64_t{buffer} + capacity <= rex::kHighRangeStart;
  if (!whole) return {nullptr, 0, 0, -1};
  uint8_t* at = base + buffer + index;
  // The open byte keeps what it holds: new bits are or-ed in.
  return {at, k > 0 ? at[0] : 0u, k, (int64_t{capacity} - index) * 8 - k};
}

void CloseWriter(uint8_t* base, uint32_t stream, uint8_t* at, uint64_t acc, uint32_t bits) noexcept {
  if (!at) return;
  const uint64_t v = htole64(acc);
  std::memcpy(at, &v, (bits + 7) / 8);
  BitStream& s = stream_at(base, stream);
  s.byte_index = static_cast<uint32_t>(at - (base + s.buffer)) + bits / 8;
  s.bit_offset = bits % 8;
}

bool WriterPutSlow(uint8_t* base, uint32_t stream, uint8_t* at, uint64_t acc, uint32_t bits, uint32_t value,
                   uint32_t width) noexcept {
  CloseWriter(base, stream, at, acc, bits);
  return Write(base, stream, value, width);
}

namespace {

// The reader's state for the record as it stands.
ReaderState reader_on(uint8_t* base, const BitStream& s) {
  const uint32_t buffer = s.buffer, capacity = s.capacity, k = s.bit_offset;
  if (uint64_t{buffer} + capacity > rex::kHighRangeStart || k > 7) return {kPassOnRecord, 0};
  const uint64_t start = reinterpret_cast<uintptr_t>(base + buffer) * 8;
  // Under 8 bytes no position qualifies: the storage's own address lies above 0.
  return {start + uint64_t{s.byte_index} * 8 + k, capacity < 8 ? 0 : start + (uint64_t{capacity} - 8) * 8 + 7};
}

}  // namespace

ReaderState OpenReader(uint8_t* base, uint32_t stream) noexcept { return reader_on(base, stream_at(base, stream)); }

void CloseReader(uint8_t* base, uint32_t stream, uint64_t pos) noexcept {
  if (pos == kPassOnRecord) return;
  BitStream& s = stream_at(base, stream);
  s.bit_offset = static_cast<uint32_t>(pos % 8);
  s.byte_index = static_cast<uint32_t>(pos / 8 - reinterpret_cast<uintptr_t>(base + s.buffer));
}

ReaderGot ReaderGetSlow(uint8_t* base, uint32_t stream, uint64_t pos, uint32_t width) noexcept {
  CloseReader(base, stream, pos);
  const uint32_t value = Read(base, stream, width);
  return {reader_on(base, stream_at(base, stream)).pos, value};
}

uint32_t BitsNeededUnsigned(uint32_t value) { return value ? 32 - static_cast<uint32_t>(__builtin_clz(value)) : 0; }

uint32_t BitsNeededSigned(int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value ^ (value >> 31));
  return 1 + BitsNeededUnsigned(u);
}

}  // namespace tb::bitstream

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(BitStreamInit, uint32_t stream, uint32_t buffer, uint32_t capacity) {
  auto& s = View<BitStream>(base, stream);
  s.buffer = buffer;
  s.capacity = capacity;
  s.bit_offset = 0;
  s.byte_index = 0;
}

TB_GUEST_SIGNED_FUNCTION(BitStreamReset, uint32_t stream) {
  auto& s = View<BitStream>(base, stream);
  s.bit_offset = 0;
  s.byte_index = 0;
}

TB_GUEST_SIGNED_FUNCTION(BitStreamSeekByte, uint32_t stream, uint32_t byte_index) {
  auto& s = View<BitStream>(base, stream);
  s.byte_index = byte_index;
  s.bit_offset = 0;
}

TB_GUEST_SIGNED_FUNCTION(BitStreamBytesUsed, uint32_t stream) {
  const auto& s = View<BitStream>(base, stream);
  return uint32_t(s.byte_index + (s.bit_offset != 0 ? 1 : 0));
}

TB_GUEST_SIGNED_FUNCTION(BitStreamCapacity, uint32_t stream) { return View<BitStream>(base, stream).capacity; }
TB_GUEST_SIGNED_FUNCTION(BitStreamSetCapacity, uint32_t stream,
                         uint32_t capacity) { View<BitStream>(base, stream).capacity = capacity; }

TB_GUEST_SIGNED_FUNCTION(BitStreamBitPosition, uint32_t stream) {
  return static_cast<uint32_t>(bitstream::BitPosition(View<BitStream>(base, stream)));
}

TB_GUEST_SIGNED_FUNCTION(BitStreamCapacityBits, uint32_t stream) {
  return static_cast<uint32_t>(bitstream::CapacityBits(View<BitStream>(base, stream)));
}

TB_GUEST_SIGNED_FUNCTION(BitStreamWrite, uint32_t stream, uint32_t value,
                         uint32_t bits) { return bitstream::Write(base, stream, value, bits); }
TB_GUEST_SIGNED_FUNCTION(BitStreamWrite64, uint32_t stream, uint64_t value,
                         uint32_t bits) { return bitstream::Write64(base, stream, value, bits); }

TB_GUEST_SIGNED_FUNCTION(BitStreamWriteBytesAligned, uint32_t stream, uint32_t source, uint32_t count) {
  return bitstream::WriteBytesAligned(base, stream, source, count);
}

TB_GUEST_SIGNED_FUNCTION(BitStreamRead, uint32_t stream, uint32_t bits) { return bitstream::Read(base, stream, bits); }
TB_GUEST_SIGNED_FUNCTION(BitStreamRead64, uint32_t stream, uint32_t bits) { return bitstream::Read64(base, stream, bits); }

TB_GUEST_SIGNED_FUNCTION(BitStreamReadSigned, uint32_t stream, uint32_t bits) {
  return bitstream::ReadSigned(base, stream, bits);
}

TB_GUEST_SIGNED_FUNCTION(BitStreamReadBytes, uint32_t stream, uint32_t destination,
                         uint32_t count) { bitstream::ReadBytes(base, stream, destination, count); }

TB_GUEST_SIGNED_FUNCTION(BitStreamPeek, uint32_t s_address, uint32_t bits) {
  auto& s = View<BitStream>(base, s_address);
  const uint32_t offset = s.bit_offset, index = s.byte_index;
  const uint32_t value = bitstream::Read(base, s_address, bits);
  s.bit_offset = offset;
  s.byte_index = index;
  return value;
}

TB_GUEST_SIGNED_FUNCTION(BitsNeededUnsigned, uint32_t value) { return bitstream::BitsNeededUnsigned(value); }
TB_GUEST_SIGNED_FUNCTION(BitsNeededSigned, int32_t value) { return bitstream::BitsNeededSigned(value); }

TB_GUEST_SIGNED_FUNCTION(BitStreamWriteBytes, uint32_t stream, uint32_t source, uint32_t count) {
  return bitstream::WriteBytes(base, stream, source, count);
}
