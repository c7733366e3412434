#pragma once
// Guest memory: the console's 32-bit big-endian address space, reserved as one
// sparse host mapping. Pages cost nothing until they are touched.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rex {

inline constexpr uint64_t kGuestAddressSpace = 0x100000000ull;
// Addresses from 0xE0000000 up are shifted by one page, as on the console's
// physical mirror; the mapping carries that extra page at its end.
inline constexpr uint32_t kHighRangeStart = 0xE0000000u;
inline constexpr uint32_t kHighRangeOffset = 0x1000u;
// One more page after that, so a multi-byte access that starts in the last
// bytes of the address space (an unaligned word, a 16-byte vector) stays
// inside the mapping instead of reaching past it.
inline constexpr uint64_t kGuestAccessSlack = 0x1000u;
inline constexpr uint64_t kGuestMappingSize = kGuestAddressSpace + kHighRangeOffset + kGuestAccessSlack;

inline constexpr uint32_t kImageBase = 0x82000000u;
inline constexpr uint32_t kImageSize = 0x10F0000u;
inline constexpr uint32_t kImageEnd = kImageBase + kImageSize;  // 0x830F0000
inline constexpr uint32_t kCodeBase = 0x82090000u;
inline constexpr uint32_t kCodeSize = 0x380DE0u;
inline constexpr uint32_t kCodeEnd = kCodeBase + kCodeSize;  // 0x82410DE0
// One 8-byte host pointer per 4-byte code word, right after the image.
inline constexpr uint32_t kIndirectTableBase = kImageEnd;
inline constexpr uint32_t kIndirectSpan = 0x390DE0u;

inline uint64_t GuestOffset(uint32_t address) {
  return uint64_t(address) + (address >= kHighRangeStart ? kHighRangeOffset : 0u);
}
inline uint8_t* GuestToHost(uint8_t* base, uint32_t address) { return base + GuestOffset(address); }
inline const uint8_t* GuestToHost(const uint8_t* base, uint32_t address) {
  return base + GuestOffset(address);
}

template <typename T>
inline T ByteSwap(T value) {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else {
    if constexpr (sizeof(T) == 2) {
      return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
    } else if constexpr (sizeof(T) == 4) {
      return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
    } else {
      static_assert(sizeof(T) == 8);
      return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
    }
  }
}

// Big-endian loads and stores at a guest address. memcpy keeps unaligned
// guest addresses legal on the host.
template <typename T>
inline T LoadBE(const uint8_t* base, uint32_t address) {
  T value;
  std::memcpy(&value, GuestToHost(base, address), sizeof(T));
  return ByteSwap(value);
}
template <typename T>
inline void StoreBE(uint8_t* base, uint32_t address, T value) {
  value = ByteSwap(value);
  std::memcpy(GuestToHost(base, address), &value, sizeof(T));
}

inline uint8_t Load8(const uint8_t* base, uint32_t a) { return *GuestToHost(base, a); }
inline uint16_t Load16(const uint8_t* base, uint32_t a) { return LoadBE<uint16_t>(base, a); }
inline uint32_t Load32(const uint8_t* base, uint32_t a) { return LoadBE<uint32_t>(base, a); }
inline uint64_t Load64(const uint8_t* base, uint32_t a) { return LoadBE<uint64_t>(base, a); }
inline float LoadF32(const uint8_t* base, uint32_t a) { return LoadBE<float>(base, a); }
inline double LoadF64(const uint8_t* base, uint32_t a) { return LoadBE<double>(base, a); }
inline void Store8(uint8_t* base, uint32_t a, uint8_t v) { *GuestToHost(base, a) = v; }
inline void Store16(uint8_t* base, uint32_t a, uint16_t v) { StoreBE(base, a, v); }
inline void Store32(uint8_t* base, uint32_t a, uint32_t v) { StoreBE(base, a, v); }
inline void Store64(uint8_t* base, uint32_t a, uint64_t v) { StoreBE(base, a, v); }
inline void StoreF32(uint8_t* base, uint32_t a, float v) { StoreBE(base, a, v); }
inline void StoreF64(uint8_t* base, uint32_t a, double v) { StoreBE(base, a, v); }

// Byte ranges. A range never crosses 0xE0000000 in the game's use; callers
// that could cross it copy in two steps. An empty range touches nothing: its
// host pointer may be null (an empty vector's data), which memcpy forbids.
inline void ReadBytes(const uint8_t* base, uint32_t address, void* out, size_t size) {
  if (size != 0) std::memcpy(out, GuestToHost(base, address), size);
}
inline void WriteBytes(uint8_t* base, uint32_t address, const void* data, size_t size) {
  if (size != 0) std::memcpy(GuestToHost(base, address), data, size);
}
inline void FillBytes(uint8_t* base, uint32_t address, uint8_t value, size_t size) {
  if (size != 0) std::memset(GuestToHost(base, address), value, size);
}

// Owns one reservation of the whole guest space.
class GuestMemory {
 public:
  GuestMemory() = default;
  ~GuestMemory();
  GuestMemory(const GuestMemory&) = delete;
  GuestMemory& operator=(const GuestMemory&) = delete;

  // Reserves the mapping; false (with a log line) when the host refuses it.
  bool Reserve();
  void Release();
  uint8_t* base() const { return base_; }
  explicit operator bool() const { return base_ != nullptr; }

 private:
  uint8_t* base_ = nullptr;
};

// The guest memory the process runs on, for host code that is not handed a
// base pointer (hooks, dialogs). Translated code always receives it.
uint8_t* CurrentGuestBase();
void SetCurrentGuestBase(uint8_t* base);

}  // namespace rex
