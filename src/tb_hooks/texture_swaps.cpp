/*
 * Swaps the texture object of a bind while one of two stages is played, and leaves other binds
 * unchanged. The hook registered at the end runs JungleSetTexture, which tries the Egyptian swap
 * first and returns if it succeeded. Both swaps read format, size and data address from guest
 * memory and remember what they found per texture object. Each one's memory is emptied when it
 * next runs under a different stage number.
 */
#include "tb_hooks/texture_swaps.h"

#include <array>
#include <cstdlib>
#include <vector>
#include <cstdio>
#include <unordered_map>

#include "consolelib/d3d/device_record.h"
#include "render_models/render_models.h"
#include "rex/logging.h"
#include "tb_app/settings_hooks.h"
#include "tb_hooks/game_words.h"

namespace tb::hooks {
namespace {

constexpr uint32_t kFetchWord = 32, kSizeWord = 36;
constexpr uint32_t kDxt1 = 18;
constexpr uint32_t kValidData = 0xE0000000;
constexpr uint32_t kHashA = 0x854BE3D1, kHashB = 0x7081B850;
constexpr uint32_t kNeighbourStep = 128, kNeighbours = 64;
constexpr size_t kMaxPairs = 4;

struct EgyptState {
  int32_t stage = -1;
  std::unordered_map<uint32_t, uint32_t> hashes;
  uint32_t a = 0, b = 0;
};
struct JungleState {
  int32_t stage = -1;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // placeholder, leaf (0: none)
  uint32_t rejected = 0;
};
EgyptState g_egypt;
JungleState g_jungle;

uint32_t format(const uint8_t* base, uint32_t t) { return Load32(base, t + kFetchWord) & 0x3F; }
// Sizes are stored less one in 13 bits, so 0x7E03F means 64 x 64 and no size is below 1.
uint32_t width(const uint8_t* base, uint32_t t) { return (Load32(base, t + kSizeWord) & 0x1FFF) + 1; }
uint32_t height(const uint8_t* base, uint32_t t) { return ((Load32(base, t + kSizeWord) >> 13) & 0x1FFF) + 1; }
// The low 12 bits hold other fields, the format among them: 0xE0123052 has format 18 and data at
// 0xE0123000.
uint32_t data_of(const uint8_t* base, uint32_t t) { return Load32(base, t + kFetchWord) & ~0xFFFu; }

bool magenta(uint16_t c) {
  const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return r > 0 && g < 3 && std::abs(r - b) <= 2;
}

uint32_t find_leaf(const uint8_t* base, uint32_t placeholder) {
  unsigned w = 0, h = 0;
  // A setting not of the form 64x32 leaves 0 x 0, which no texture can have, so the search finds
  // nothing.
  if (std::sscanf(settings::tb_jungle_plant_texture().c_str(), "%ux%u", &w, &h) != 2) w = h = 0;
  for (uint32_t j = 1; j <= kNeighbours; ++j) {
    // Goes outwards so that the nearest match wins: 128 bytes before, 128 after, 256 before, and
    // so on to 8192 either way.
    for (const uint32_t t : {placeholder - kNeighbourStep * j, placeholder + kNeighbourStep * j}) {
      const uint32_t f = format(base, t), fetch = Load32(base, t + kFetchWord);
      if ((f == 18 || f == 19 || f == 20) && fetch >= kValidData && fetch <= 0xFFFFEFFF && width(base, t) == w &&
          height(base, t) == h)
        return t;
    }
  }
  return 0;
}

}  // namespace

uint32_t TextureDataHash(const uint8_t* base, uint32_t texture) {
  const uint32_t fetch = Load32(base, texture + kFetchWord);
  const uint32_t side = width(base, texture);
  if (format(base, texture) != kDxt1 || fetch < kValidData || side != height(base, texture) ||
      (side != 32 && side != 64 && side != 256 && side != 1024))
    return 0;
  uint32_t h = 0x811C9DC5;
  const uint32_t data = data_of(base, texture);
  for (uint32_t i = 0; i < 256; ++i) h = (h ^ Load8(base, data + i)) * 16777619u;
  return h;
}

uint32_t MagentaBlocks(const uint8_t* base, uint32_t data) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < 1024; ++i) {
    const uint32_t block = data + 8 * i;
    count += magenta(Load16(base, block)) && magenta(Load16(base, block + 2)) ? 1 : 0;
  }
  return count;
}

bool EgyptStoneTextureSwap(uint8_t* base, uint64_t& texture) {
  const int32_t stage = LoadS32(base, kCurrentStage);
  if (stage != g_egypt.stage) g_egypt = {stage, {}, 0, 0};
  if (stage != kEgyptStage || !settings::tb_egypt_stone_textures()) return false;
  const auto t = static_cast<uint32_t>(texture);
  auto it = g_egypt.hashes.find(t);
  if (it == g_egypt.hashes.end()) {
    // Hashed once per object and stage, so a later change of its data goes unseen.
    it = g_egypt.hashes.emplace(t, TextureDataHash(base, t)).first;
    if (it->second == kHashA && g_egypt.a == 0) g_egypt.a = t;
    if (it->second == kHashB && g_egypt.b == 0) g_egypt.b = t;
  }
  // Tested after the hash is recorded, so objects bound in the other mode are already known when
  // this byte returns to 0.
  if (Load8(base, kGraphicsMode) != 0) return false;
  uint32_t chosen = 0;
  if (it->second == 0xA3CF8E73 || it->second == 0x190BEAD6) chosen = g_egypt.a;
  else if (it->second == 0x6717A4A1) chosen = g_egypt.b;
  else return false;
  // The replacement must itself have been bound on this stage first; until then the bind stays as
  // it was.
  if (chosen == 0) return false;
  texture = chosen;
  return true;
}

void JungleSetTexture(uint8_t* base, uint64_t& texture) {
  const auto t = static_cast<uint32_t>(texture);
  if (t == 0 || EgyptStoneTextureSwap(base, texture)) return;
  if (!settings::tb_fix_jungle_plants()) return;
  const int32_t stage = LoadS32(base, kCurrentStage);
  if (stage != g_jungle.stage) g_jungle = {stage, {}, 0};
  // Only the last refused object is remembered, which spares it the full check when it is bound
  // several times in a row.
  if (stage != kJungleStage || t == g_jungle.rejected) return;
  for (const auto& [placeholder, leaf] : g_jungle.pairs) {
    if (placeholder != t) continue;
    if (leaf != 0) texture = leaf;
    return;
  }
  if (g_jungle.pairs.size() >= kMaxPairs) {
    g_jungle.rejected = t;
    return;
  }
  const uint32_t fetch = Load32(base, t + kFetchWord);
  const uint32_t size = Load32(base, t + kSizeWord) & 0x3FFFFFF;
  if (format(base, t) != kDxt1 || fetch < kValidData || size != (15u | 15u << 13) ||
      MagentaBlocks(base, data_of(base, t)) < 16) {
    g_jungle.rejected = t;
    return;
  }
  const uint32_t leaf = find_leaf(base, t);
  // Stored even when the leaf is 0, so a failed search is not repeated at each bind; a changed
  // size setting does not reach this placeholder until the stage changes.
  g_jungle.pairs.emplace_back(t, leaf);
  rex::GetLogger("krnl")->info("TBJUNGLE missing-texture object {:08X} -> leaf {:08X} ({})", t, leaf,
                               settings::tb_jungle_plant_texture());
  if (leaf != 0) texture = leaf;
}

void ResetTextureSwapsForTesting() {
  g_egypt = {};
  g_jungle = {};
}

namespace {
const bool g_hooked = (d3d::SetTextureBindHook(JungleSetTexture), true);
}  // namespace

}  // namespace tb::hooks
