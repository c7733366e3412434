#pragma once
// Reads of guest memory for the probe: every range is checked against the
// guest window it starts in, so a wild address fails the read and never
// reaches past the mapping. Addresses from 0xE0000000 lie one page further
// in the mapping, as guest memory places them.
#include <cstdint>
#include <string>

namespace tb::probe {

// False for address 0, a null base or a range that leaves its window.
bool ReadGuestBytes(const uint8_t* base, void* destination, uint32_t address, uint32_t length);
// The big-endian word, or 0.
uint32_t ReadGuestWord(const uint8_t* base, uint32_t address);
// Up to 64 bytes before the first zero byte; empty for address 0.
std::string ReadGuestCString(const uint8_t* base, uint32_t address);
// The length in words of the microcode whose control-flow program starts at
// the address, or 0 when it does not read as one.
uint32_t CfMicrocodeDwords(const uint8_t* base, uint32_t address);

}  // namespace tb::probe
