#pragma once
// Checked reads of a bank file in its own byte order: a read past the end
// fails and leaves the reader failed, so a parser checks once per record.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace tb::audio {

class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> data, bool big_endian) : data_(data), big_(big_endian) {}

  bool ok() const { return ok_; }
  size_t size() const { return data_.size(); }
  size_t position() const { return pos_; }
  // Moves to an absolute offset; past the end fails.
  bool Seek(uint64_t offset) {
    if (offset > data_.size()) return ok_ = false;
    pos_ = static_cast<size_t>(offset);
    return ok_;
  }
  bool Skip(size_t n) { return Seek(uint64_t(pos_) + n); }
  bool Has(uint64_t n) const { return ok_ && uint64_t(pos_) + n <= data_.size(); }

  uint8_t U8() { return static_cast<uint8_t>(Read(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Read(4)); }
  uint64_t U64() { return Read(8); }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A fixed field of `n` bytes holding text up to its first 0.
  std::string FixedText(size_t n) {
    if (!Has(n)) {
      ok_ = false;
      return {};
    }
    const char* p = reinterpret_cast<const char*>(data_.data() + pos_);
    pos_ += n;
    return std::string(p, strnlen(p, n));
  }
  // Text up to a 0 at an absolute offset, at most `limit` bytes; a text
  // without its 0 inside the file fails.
  std::string TextAt(uint64_t offset, size_t limit) {
    if (offset >= data_.size()) {
      ok_ = false;
      return {};
    }
    const size_t room = std::min(limit, data_.size() - static_cast<size_t>(offset));
    const char* p = reinterpret_cast<const char*>(data_.data() + offset);
    const size_t len = strnlen(p, room);
    if (len == room) {
      ok_ = false;
      return {};
    }
    return std::string(p, len);
  }

 private:
  uint64_t Read(size_t n) {
    if (!Has(n)) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t b = data_[pos_ + (big_ ? i : n - 1 - i)];
      v = (v << 8) | b;
    }
    pos_ += n;
    return v;
  }

  std::span<const uint8_t> data_;
  bool big_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The region [offset, offset + length) lies inside a file of `size` bytes.
inline bool RegionInside(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace tb::audio
