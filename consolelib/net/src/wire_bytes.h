#pragma once
// Big-endian numbers in the wire forms of net_envelope.h and net_link_keys.h.
#include <cstdint>

namespace tb::netlib::wire {

inline void PutBe(uint8_t* out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

inline uint64_t GetBe(const uint8_t* in, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | in[i];
  return v;
}

}  // namespace tb::netlib::wire
