/*
 * Makes the black texels of the watch knob's texture transparent, then sends the knob's draw
 * through a command list built in guest memory. WatchKnobBlend walks the model's commands and goes
 * on only if the knob, state and end blocks follow one another directly and the texture has the
 * expected form. The original knob block is overwritten last, with jumps to the list, which jumps
 * on to the end block. The list's memory is allocated once and refilled by later runs.
 */
#include "tb_hooks/watch_knob.h"

#include <algorithm>
#include <array>

#include "consolelib/system_heap.h"
#include "rex/logging.h"
#include "tb_pch.h"

namespace tb::hooks {
namespace {

using Rgb = std::array<int, 3>;
constexpr uint32_t kJump = 0x00081900, kStateSet = 0x000C0C00;
constexpr uint32_t kKnobCommand = 19, kStateCommand = 1, kCheckCommand = 45, kEndCommand = 29;
constexpr uint32_t kDataBlocks = 1024;

uint32_t g_list_block = 0;

// Scales both field widths to 0..255: 31 * 2156535 >> 18 and 63 * 4244475 >> 20 are each 255.
Rgb expand(uint16_t c) {
  return {int(((c >> 11) * 2156535u) >> 18), int((((c >> 5) & 0x3F) * 4244475u) >> 20),
          int(((c & 0x1F) * 2156535u) >> 18)};
}

// The order of the packed ends picks the mode: c0 > c1 gives four opaque colours, otherwise entry
// 2 is the midpoint and entry 3 is DXT1's transparent black.
std::array<Rgb, 4> palette(uint16_t c0, uint16_t c1) {
  const Rgb a = expand(c0), b = expand(c1);
  std::array<Rgb, 4> p{a, b, {}, {}};
  for (int k = 0; k < 3; ++k) {
    if (c0 > c1) {
      p[2][k] = (2 * a[k] + b[k]) / 3;
      p[3][k] = (a[k] + 2 * b[k]) / 3;
    } else {
      p[2][k] = (a[k] + b[k]) / 2;
      p[3][k] = 0;
    }
  }
  return p;
}

uint16_t pack(const Rgb& c) {
  return static_cast<uint16_t>(((c[0] * 31 + 127) / 255) << 11 | ((c[1] * 63 + 127) / 255) << 5 |
                               ((c[2] * 31 + 127) / 255));
}

int distance(const Rgb& a, const Rgb& b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
  return d;
}

void state_set(uint8_t* base, uint32_t& at, uint32_t state, uint32_t value) {
  Store32(base, at, kStateSet);
  Store32(base, at + 4, state);
  Store32(base, at + 8, value);
  at += 12;
}

// The knob block and its state block, a word +4 pointing into the knob block
// moved with the copy.
void copy_knob_blocks(uint8_t* base, uint32_t knob, uint32_t& at) {
  for (uint32_t i = 0; i < 32; i += 4) Store32(base, at + i, Load32(base, knob + i));
  for (uint32_t b : {0u, 16u}) {
    const uint32_t w = Load32(base, knob + b + 4);
    // With knob 0x1000 and at 0x5000, a pointer 0x1008 becomes 0x5008; one outside the knob block
    // is kept.
    if (w >= knob && w < knob + 16) Store32(base, at + b + 4, w - knob + at);
  }
  at += 32;
}

}  // namespace

void KnobBlockTransparent(uint8_t block[8]) {
  const uint16_t c0 = uint16_t(block[0] << 8 | block[1]), c1 = uint16_t(block[2] << 8 | block[3]);
  if (c0 == 0 && c1 == 0) return;
  // The bytes are swapped within each 16-bit half, so texel 0 is the low two bits of block[5]; the
  // write at the end must use the same order.
  const uint32_t indices = uint32_t(block[6]) << 24 | uint32_t(block[7]) << 16 | uint32_t(block[4]) << 8 | block[5];
  const auto old = palette(c0, c1);
  std::array<Rgb, 16> texels{};
  std::array<bool, 16> black{};
  bool any_black = false, any_colour = false;
  Rgb hi{0, 0, 0}, lo{255, 255, 255};
  for (int n = 0; n < 16; ++n) {
    texels[n] = old[(indices >> (2 * n)) & 3];
    black[n] = texels[n] == Rgb{0, 0, 0};
    any_black = any_black || black[n];
    if (black[n]) continue;
    any_colour = true;
    for (int k = 0; k < 3; ++k) {
      // The floor keeps dark colours from being stored as black: 24 packs to 3 of 31 or 6 of 63,
      // and both expand to 24 again.
      texels[n][k] = std::max(texels[n][k], 24);
      hi[k] = std::max(hi[k], texels[n][k]);
      lo[k] = std::min(lo[k], texels[n][k]);
    }
  }
  uint16_t big = any_colour ? pack(hi) : 0, small = any_colour ? pack(lo) : 0;
  if (big < small) std::swap(big, small);
  uint16_t n0, n1;
  // Transparent texels need the three-colour mode, hence the smaller end first; equal ends select
  // it too.
  if (any_black) {
    n0 = small, n1 = big;
  } else if (big != small) {
    n0 = big, n1 = small;
  } else if (big >= 0xFFFE) {
    n0 = 0xFFFF, n1 = 0xFFFE;
  } else {
    // Equal ends would select three colours, so one is raised: 0x8410 gives 0x8411 and 0x8410. The
    // branch above keeps 0xFFFF + 1 from wrapping to 0.
    n0 = static_cast<uint16_t>(big + 1), n1 = big;
  }
  const auto fresh = palette(n0, n1);
  // In three-colour mode index 3 stays out of the search, or a coloured texel could turn
  // transparent.
  const int candidates = n0 > n1 ? 4 : 3;
  uint32_t out = 0;
  for (int n = 0; n < 16; ++n) {
    uint32_t index = 3;
    if (!black[n]) {
      int best = distance(texels[n], fresh[0]);
      index = 0;
      for (int i = 1; i < candidates; ++i) {
        const int d = distance(texels[n], fresh[i]);
        if (d < best) best = d, index = static_cast<uint32_t>(i);
      }
    }
    out |= index << (2 * n);
  }
  block[0] = uint8_t(n0 >> 8), block[1] = uint8_t(n0), block[2] = uint8_t(n1 >> 8), block[3] = uint8_t(n1);
  block[6] = uint8_t(out >> 24), block[7] = uint8_t(out >> 16), block[4] = uint8_t(out >> 8), block[5] = uint8_t(out);
}

void KnobTextureTransparent(uint8_t* base, uint32_t data) {
  for (uint32_t i = 0; i < kDataBlocks; ++i) {
    uint8_t block[8];
    rex::ReadBytes(base, data + 8 * i, block, 8);
    KnobBlockTransparent(block);
    rex::WriteBytes(base, data + 8 * i, block, 8);
  }
}

void WatchKnobBlend(uint8_t* base, uint32_t header, uint32_t start, uint32_t end) {
  uint32_t knob = 0, state = 0, end_block = 0;
  bool seen_check = false, seen_state_command = false;
  for (uint32_t b = start; uint64_t(b) + 4 <= end;) {
    const uint32_t h = Load32(base, b);
    // The upper half is the command's length in bytes; a length of 0 would keep the walk here for
    // ever.
    if (h < 0x40000) return;
    const uint32_t command = (h >> 8) & 0xFF;
    if (command == kCheckCommand && !seen_check) {
      if (Load32(base, b + 12) != 21 || seen_state_command) return;
      seen_check = true;
    } else if (command == kKnobCommand) {
      knob = b;
    } else if (command == kStateCommand && knob != 0 && state == 0) {
      state = b;
      seen_state_command = true;
    } else if (command == kEndCommand) {
      end_block = b;
      break;
    } else {
      if (command == kStateCommand) seen_state_command = true;
      if (state != 0) return;
    }
    b += h >> 16;
  }
  auto log = rex::GetLogger("krnl");
  if (knob == 0 || state != knob + 16 || end_block != knob + 32) {
    log->warn("TBKNOB classic watch knob block not as expected; left as it is");
    return;
  }
  if (Load32(base, header + 28) != 22) return;
  const uint32_t a = Load32(base, header + 124);
  const uint32_t b = a != 0 ? Load32(base, a + 84) : 0;
  const uint32_t texture = b != 0 ? Load32(base, b + 52) : 0;
  if (texture == 0) return;
  const uint32_t fetch = Load32(base, texture + 32);
  if ((fetch & 0xFF) != 0x52 || (Load32(base, texture + 36) & 0x3FFFFFF) != (63u | 63u << 13) || fetch < 0xE0000000 ||
      (Load32(base, texture + 28) & 0x80000000u) == 0) {
    log->warn("TBKNOB classic watch knob picture not as expected; left as it is");
    return;
  }
  KnobTextureTransparent(base, fetch & ~0xFFFu);
  if (g_list_block == 0) {
    g_list_block = sysheap::Allocate(base, sysheap::DefaultHeap(base), 0, kKnobListBytes, 32);
    if (g_list_block == 0) return;
  }
  // The writes below fill kKnobListBytes exactly: 48 + 40 * 32 + 24 + 32 + 48 + 8 = 1440, so any
  // added state or copy needs a larger block.
  uint32_t at = g_list_block;
  state_set(base, at, 60, 1), state_set(base, at, 48, 0), state_set(base, at, 72, 0), state_set(base, at, 76, 5);
  for (int i = 0; i < 40; ++i) copy_knob_blocks(base, knob, at);
  state_set(base, at, 72, 1), state_set(base, at, 76, 1);
  copy_knob_blocks(base, knob, at);
  state_set(base, at, 60, 0), state_set(base, at, 72, 6), state_set(base, at, 76, 7), state_set(base, at, 48, 1);
  Store32(base, at, kJump);
  Store32(base, at + 4, end_block);
  // Two 8-byte jumps cover the 16-byte knob block, so a later walk no longer finds a knob command
  // here.
  for (uint32_t j : {0u, 8u}) {
    Store32(base, knob + j, kJump);
    Store32(base, knob + j + 4, g_list_block);
  }
  log->info("TBKNOB classic watch knobs drawn without their black squares");
}

uint32_t KnobListBlock() { return g_list_block; }
void ResetWatchKnobForTesting() { g_list_block = 0; }

}  // namespace tb::hooks
