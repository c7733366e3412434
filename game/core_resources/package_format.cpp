// Byte order and checksum of the package format.
#include "core_resources/core_resources.h"
#include "record_reads.h"

namespace tb {
namespace {

// Each byte is sign-extended, so bytes from 0x80 up subtract. A single byte 0xFF gives h =
// 0xFFFFFFFF, which the fold below turns into 0x0FFFFF0F.
uint32_t elf_hash(const uint8_t* bytes, uint32_t count) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The game hashes its bytes as signed characters.
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
    // The top four bits are folded into bits 4 to 7 and then cleared. This keeps h below
    // 0x10000000, so the next shift by four loses nothing.
    if (h >= 0x10000000u) {
      uint32_t g = h & 0xF0000000u;
      h = h ^ (g >> 24) ^ g;
    }
  }
  return h;
}

void swap_word(uint8_t* base, uint32_t address) {
  Store32(base, address, rex::ByteSwap(Load32(base, address)));
}

}  // namespace
}  // namespace tb

// Widths other than 2, 4 and 8 leave the memory untouched.
TB_GUEST_SIGNED_FUNCTION(ByteSwapInPlace, uint32_t address, uint32_t arg2) {
  switch (arg2) {
    case 2: Store16(base, address, rex::ByteSwap(Load16(base, address))); break;
    case 4: Store32(base, address, rex::ByteSwap(Load32(base, address))); break;
    case 8: Store64(base, address, rex::ByteSwap(Load64(base, address))); break;
    default: break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ElfHash, uint32_t arg1, uint32_t arg2) {
  return elf_hash(rex::GuestToHost(base, arg1), arg2);
}

TB_GUEST_SIGNED_FUNCTION(PackageNeedsSwap, uint32_t arg1) {
  auto& handle = tb::View<tb::PackageHandle>(base, arg1);
  auto& header = tb::View<tb::PackageHeader>(base, handle.header);
  // RelocatePackage asks this again after the header itself has been swapped, so the flag must go
  // on describing the byte order of the stored file.
  return (header.order_flags & 1) ? 0 : 1;
}

TB_GUEST_SIGNED_FUNCTION(SwapPackageHeader, uint32_t arg1) {
  auto& handle = tb::View<tb::PackageHandle>(base, arg1);
  uint32_t header = handle.header;
  // Swapping is its own inverse: a second pass over the same header would bring back the stored
  // order. PrepareRegions therefore calls this once per load.
  if (tb::ReadRecord<tb::PackageHeader>(base, header).order_flags & 1) return;
  for (uint32_t offset : {20u, 24u, 28u, 36u, 40u, 52u, 56u, 44u, 48u, 60u, 64u, 32u, 76u})
    swap_word(base, header + offset);
  // The two region records are 20 bytes each from offset 80, and only their first and last words
  // are swapped: 80 and 96, then 100 and 116.
  for (uint32_t region = 0; region < 2; ++region) {
    swap_word(base, header + 80 + 20 * region);
    swap_word(base, header + 80 + 20 * region + 16);
  }
}

// 0 valid; 1 magic, 2 signature, 3 linked signature, 4 checksum.
TB_GUEST_SIGNED_FUNCTION(VerifyPackageHeader, uint32_t arg1) {
  auto& handle = tb::View<tb::PackageHandle>(base, arg1);
  uint32_t header = handle.header;
  const uint8_t* h = rex::GuestToHost(base, header);
  if (std::memcmp(h, rex::GuestToHost(base, tb::kPackageMagic), 4) != 0) {
    return 1;
  }
  if (std::memcmp(h + 4, rex::GuestToHost(base, tb::kPackageSignature),
                  tb::kPackageSignatureSize) != 0) {
    return 2;
  }
  if (uint32_t linked = handle.linked) {
    uint32_t linked_header = tb::View<tb::PackageHandle>(base, linked).header;
    if (std::memcmp(h + 4, rex::GuestToHost(base, linked_header + 20),
                    tb::kPackageSignatureSize) != 0) {
      return 3;
    }
  }
  // The checksum covers the header with its own field zeroed. That is done on a local copy, so the
  // header in guest memory stays as it was read.
  uint8_t bytes[tb::kPackageHeaderSize];
  std::memcpy(bytes, h, sizeof bytes);
  uint32_t remembered = Load32(base, header + 24);
  if (!(bytes[72] & 1)) remembered = rex::ByteSwap(remembered);
  std::memset(bytes + 24, 0, 4);
  return elf_hash(bytes, sizeof bytes) == remembered ? 0 : 4;
}
