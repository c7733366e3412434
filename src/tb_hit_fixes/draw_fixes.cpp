/*
 * Edits a model part's command list in guest memory around its draw. RecordDrawnInstance notes the
 * instance being drawn, then tb_door_draw_begin takes the part's record, finds its list and
 * applies the two edits: neck-only bone palettes for classic heads, and a jump over the glass
 * block of a broken door window. RestoreGlassBlock puts the jumped block's bytes back, so it has
 * to run after the draw and before the next patch, as there is room for one saved block. What a
 * list scan finds is cached by address, so later draws don't repeat the scan.
 */
#include "tb_hit_fixes/draw_fixes.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game_hooks/game_hooks.h"
#include "rex/logging.h"
#include "tb_hit_fixes/hit_fixes.h"
#include "tb_pch.h"

namespace tb::hits {
namespace {

// A header holds its block's length in bytes in the upper 16 bits and the command in bits 8 to 15.
// Refusing lengths below 4 keeps a walk from standing still on a zero length.
constexpr uint32_t kMinHeader = 0x40000;  // length 4
// Length 8, command 0x19 (25, kJump): the header and one word with the target address.
constexpr uint32_t kJumpHeader = 0x00081900;
constexpr uint32_t kNeckBone = 7;
constexpr uint32_t kMaxListBytes = 0x10000;

enum Command : uint32_t { kState = 1, kPalette = 18, kTextureB = 21, kDraw = 22, kJump = 25, kTextureA = 26, kEnd = 29 };

// The scan result for one list start; palette 0 means nothing to rewrite, which is remembered as
// well.
struct HeadPalette {
  uint32_t start = 0;
  uint32_t palette = 0;
  uint32_t count = 0;
};

uint32_t g_drawn_instance = 0;
std::unordered_map<uint32_t, HeadPalette> g_heads;
// Keyed by list start. A list without a usable glass block is kept too, so its warning is logged
// once.
std::unordered_map<uint32_t, GlassBlock> g_glass;
// Address of the block that now holds a jump, 0 when none; g_saved counts just while this is set.
uint32_t g_patched = 0;
uint8_t g_saved[8] = {};

uint32_t length(uint32_t header) { return header >> 16; }
uint32_t command(uint32_t header) { return (header >> 8) & 0xFF; }

std::string path_of(const uint8_t* base, uint32_t record) {
  std::string path;
  for (uint32_t a = record + 16; path.size() < 260; ++a) {
    const char c = static_cast<char>(Load8(base, a));
    if (c == 0) break;
    path.push_back(c);
  }
  return path;
}

// Scans again when the record's list start changes, otherwise reuses the palette address found
// before. A new entry has start 0, which list_bounds never lets through, so the first call scans.
void rigid_head(uint8_t* base, uint32_t record, uint32_t start, uint32_t end) {
  auto& entry = g_heads[record];
  if (entry.start != start) {
    entry = {start, 0, 0};
    const std::string path = path_of(base, record);
    if (path.find("\\original\\head\\") != std::string::npos && end >= start + 4 && end - start <= 0xFFFF) {
      for (uint32_t b = start; b + 4 <= end;) {
        const uint32_t h = Load32(base, b);
        // The search covers what comes before the first draw, and ends at the first palette
        // whether or not it qualifies.
        if (h < kMinHeader || command(h) == kDraw) break;
        if (command(h) == kPalette) {
          // Accepted are 2 to 8 entries of 8 bytes stored right behind the 12-byte command head:
          // with 3 bones the length must be 12 + 24 = 36.
          const uint32_t entries = Load32(base, b + 4), count_word = Load32(base, b + 8);
          const uint32_t count = count_word >> 16;
          // A palette running past the list's end is not the list's to mend.
          if (entries == b + 12 && count_word >= 0x20000 && count_word <= 0x8FFFF && length(h) == 12 + 8 * count &&
              uint64_t(b) + length(h) <= end) {
            uint32_t neck = 0;
            for (uint32_t i = 0; i < count; ++i) neck += Load16(base, entries + 8 * i) == kNeckBone ? 1 : 0;
            // A palette without the neck is left alone, and one made up of the neck alone is rigid
            // already.
            if (neck > 0 && neck < count) {
              entry.palette = entries;
              entry.count = count;
              rex::GetLogger("krnl")->info("TBHEADS {}: head drawn rigid on the neck ({} bones in its palette)",
                                           path, count);
            }
          }
          break;
        }
        b += length(h);
      }
    }
  }
  // Runs on each call, not just after a scan, and writes only the entries that differ from the
  // neck.
  for (uint32_t i = 0; entry.palette != 0 && i < entry.count; ++i) {
    const uint32_t bone = entry.palette + 8 * i;
    if (Load16(base, bone) != kNeckBone) Store16(base, bone, kNeckBone);
  }
}

bool list_bounds(const uint8_t* base, uint32_t record, uint32_t& start, uint32_t& end) {
  const uint32_t header = Load32(base, record + 8);
  const uint32_t pair = header != 0 ? Load32(base, header + 236) : 0;
  if (pair == 0) return false;
  start = Load32(base, pair);
  end = Load32(base, pair + 4);
  return start != 0;
}

void skip_broken_glass(uint8_t* base, uint32_t record) {
  auto& broken = BrokenGlassTable();
  if (broken.empty() || g_drawn_instance == 0) return;
  const auto it = broken.find(g_drawn_instance);
  if (it == broken.end()) return;
  const uint32_t door = it->second;
  const auto state = DoorWindowStates().find(door);
  // Guest addresses can be reused, so the door must still own this instance and still count more
  // than two hits; otherwise the entry is dropped and the glass is drawn.
  if (Load32(base, door + kObjectInstance) != g_drawn_instance || state == DoorWindowStates().end() ||
      !state->second.broken || state->second.instance != g_drawn_instance ||
      Load8(base, door + kObjectHitCounter) <= 2) {
    broken.erase(it);
    return;
  }
  const uint32_t header = Load32(base, g_drawn_instance + 8);
  if (header == 0 || (record != Load32(base, header + 32) && record != Load32(base, header + 40))) return;
  uint32_t start = 0, end = 0;
  if (!list_bounds(base, record, start, end) || end <= start || end - start > kMaxListBytes) return;
  auto found = g_glass.find(start);
  if (found == g_glass.end()) {
    found = g_glass.emplace(start, FindGlassBlock(base, start, end)).first;
    auto log = rex::GetLogger("krnl");
    const std::string path = path_of(base, record);
    if (found->second.block != 0) {
      log->info("TBHITS {}: broken glass = draw list block at +{:X}", path, found->second.block - start);
    } else {
      log->warn("TBHITS {}: no single glass block in its draw list; the glass stays", path);
    }
  }
  const GlassBlock glass = found->second;
  if (glass.block == 0) return;
  // The cached address is checked again, since the list's contents may have changed under the same
  // start.
  const uint32_t h = Load32(base, glass.block);
  if (h < 0x10000 || command(h) != kDraw) return;
  g_patched = glass.block;
  // The original bytes must be read before the two stores overwrite them. The jump also passes
  // over the texture and state commands between the glass draw and the next one.
  rex::ReadBytes(base, glass.block, g_saved, sizeof(g_saved));
  Store32(base, glass.block, kJumpHeader);
  Store32(base, glass.block + 4, glass.next);
}

}  // namespace

// The texture carries over from block to block, while the flag belongs to the latest draw. For
// draw A, texture 0x4702, state 13 = 4, draw B, end, the flags become {true, false} and the result
// is {A, B}.
GlassBlock FindGlassBlock(const uint8_t* base, uint32_t start, uint32_t end) {
  uint32_t texture = 0;
  bool flag = false, ended = false;
  std::vector<uint32_t> draws;
  std::vector<bool> glass;
  uint32_t b = start;
  for (; b + 4 <= end;) {
    const uint32_t h = Load32(base, b);
    if (h < kMinHeader || uint64_t(b) + length(h) > end || (h & 0xFF) != 0) return {};
    const uint32_t len = length(h);
    switch (command(h)) {
      case kDraw:
        // A draw's flag is known once the next draw is reached, so it is stored here for the
        // previous one. Flags set before the first draw are dropped.
        if (!draws.empty()) glass.push_back(flag);
        flag = false;
        draws.push_back(b);
        break;
      case kTextureA:
        if (len >= 8) texture = Load32(base, b + 4);
        break;
      case kTextureB:
        if (len >= 12) texture = Load32(base, b + 8);
        break;
      case kState:
        if (len >= 12) flag = texture == 0x4702 && Load32(base, b + 4) == 13 && Load32(base, b + 8) == 4;
        break;
      default:
        break;
    }
    if (command(h) == kEnd) {
      ended = true;
      break;
    }
    b += len;
  }
  if (!ended) return {};
  // The last draw has no follower to store its flag; this keeps glass and draws the same length.
  if (!draws.empty()) glass.push_back(flag);
  int found = -1;
  for (size_t i = 0; i < glass.size(); ++i) {
    if (!glass[i]) continue;
    if (found >= 0) return {};
    found = static_cast<int>(i);
  }
  if (found < 0) return {};
  // After the loop b is the end block, the target when the glass is the last draw.
  const uint32_t next = static_cast<size_t>(found) + 1 < draws.size() ? draws[found + 1] : b;
  return {draws[found], next};
}

void ResetDrawFixesForTesting() {
  g_drawn_instance = 0;
  g_heads.clear();
  g_glass.clear();
  g_patched = 0;
}

}  // namespace tb::hits

using namespace tb::hits;

// (address of the word holding the drawn model instance).
TB_GUEST_FUNCTION(RecordDrawnInstance) { g_drawn_instance = Load32(base, ctx.r3.u32); }

// (address of the word holding the model record about to be drawn).
TB_GUEST_FUNCTION(tb_door_draw_begin) {
  const uint32_t record = Load32(base, ctx.r3.u32);
  if (record == 0) return;
  uint32_t start = 0, end = 0;
  if (ClassicHeadsRigidOn() && list_bounds(base, record, start, end)) rigid_head(base, record, start, end);
  skip_broken_glass(base, record);
}

TB_GUEST_FUNCTION(RestoreGlassBlock) {
  if (g_patched == 0) return;
  rex::WriteBytes(base, g_patched, g_saved, sizeof(g_saved));
  g_patched = 0;
}
