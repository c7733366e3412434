/*
 * Keeps one shared set of word addresses and assembles big-endian guest words byte by byte,
 * whatever the host's byte order.
 */
#include "tb_native_gpu/core/game_words.h"

namespace tb::native {

GameWords& Words() {
  static GameWords words;
  return words;
}

uint32_t ReadGameWord(const uint8_t* base, uint32_t address) {
  if (!base || address == 0) return 0;
  const uint8_t* p = base + address;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace tb::native
