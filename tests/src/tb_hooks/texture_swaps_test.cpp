// Texture substitutions at a bind: jungle placeholders to a leaf texture
// beside them, Egyptian stones by the hash of their data.
#include <unordered_map>

#include "fixes_bench.h"
#include "render_models/render_models.h"
#include "tb_hooks/texture_swaps.h"

namespace tb::test {
namespace {

constexpr uint32_t kPrime = 16777619u;

uint32_t fnv_step(uint32_t h, uint8_t b) { return (h ^ b) * kPrime; }

// 256 bytes whose FNV-1a hash is `target`: a fixed start, two bytes found
// forwards and three backwards until both meet.
std::vector<uint8_t> ForgeFnv1a(uint32_t target, uint8_t seed) {
  uint32_t inverse = kPrime;  // Newton's iteration for the inverse mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2 - kPrime * inverse;
  std::vector<uint8_t> d(256);
  uint32_t h = 0x811C9DC5;
  for (uint32_t i = 0; i < 251; ++i) h = fnv_step(h, d[i] = static_cast<uint8_t>(seed + i * 7));
  std::unordered_map<uint32_t, uint16_t> forward;
  forward.reserve(1 << 17);
  for (uint32_t ab = 0; ab < 65536; ++ab) forward.emplace(fnv_step(fnv_step(h, ab >> 8), ab & 0xFF), ab);
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const uint32_t h255 = (target * inverse) ^ (c & 0xFF);
    const uint32_t h254 = (h255 * inverse) ^ ((c >> 8) & 0xFF);
    const uint32_t h253 = (h254 * inverse) ^ (c >> 16);
    const auto it = forward.find(h253);
    if (it == forward.end()) continue;
    d[251] = static_cast<uint8_t>(it->second >> 8), d[252] = static_cast<uint8_t>(it->second);
    d[253] = static_cast<uint8_t>(c >> 16), d[254] = static_cast<uint8_t>(c >> 8), d[255] = static_cast<uint8_t>(c);
    return d;
  }
  ADD_FAILURE() << "no block for " << target;
  return d;
}

class TextureSwaps : public FixesBench {
 protected:
  static constexpr uint32_t kObjects = 0x40600000;
  // A texture object: fetch word (data address and format), size word.
  uint32_t Texture(uint32_t index, uint32_t data, uint32_t format, uint32_t w, uint32_t h) {
    const uint32_t t = kObjects + 128 * index;
    WriteU32(t + 32, data | format);
    WriteU32(t + 36, (w - 1) | (h - 1) << 13);
    return t;
  }
  uint32_t Bind(uint32_t texture) {
    uint64_t r = texture;
    hooks::JungleSetTexture(base(), r);
    return static_cast<uint32_t>(r);
  }
  void Magenta(uint32_t data, uint32_t blocks) {
    for (uint32_t i = 0; i < blocks; ++i) WriteU32(data + 8 * 3 * i, 0xF81FF01E);  // every third block
  }
};

TEST_F(TextureSwaps, AJunglePlaceholderOfSixteenMagentaBlocksTakesTheLeafBesideIt) {
  Stage(hooks::kJungleStage);
  struct Case {
    uint32_t magenta;
    bool swaps;
  } cases[] = {{16, true}, {15, false}};
  for (const auto& c : cases) {
    hooks::ResetTextureSwapsForTesting();
    rex::FillBytes(base(), 0xE0100000, 0, 0x3000);
    const uint32_t placeholder = Texture(70, 0xE0100000, 18, 16, 16);
    Magenta(0xE0100000, c.magenta);
    const uint32_t wrong_size = Texture(69, 0xE0200000, 18, 128, 256);
    const uint32_t leaf = Texture(70 + 5, 0xE0300000, 20, 128, 512);
    const uint32_t farther = Texture(70 + 6, 0xE0400000, 19, 128, 512);
    (void)wrong_size, (void)farther;
    LogCapture log;
    EXPECT_EQ(Bind(placeholder), c.swaps ? leaf : placeholder) << c.magenta;
    EXPECT_EQ(log.Contains("TBJUNGLE missing-texture object 40602300 -> leaf 40602580 (128x512)"), c.swaps);
    // Bound again: the remembered pair, no second look.
    rex::FillBytes(base(), 0xE0100000, 0, 0x3000);
    EXPECT_EQ(Bind(placeholder), c.swaps ? leaf : placeholder);
  }
  Stage(36);
  EXPECT_EQ(Bind(kObjects + 128 * 70), kObjects + 128 * 70) << "another stage";
}

TEST_F(TextureSwaps, EgyptianStoneTakesTextureBOnceItWasSeen) {
  Stage(hooks::kEgyptStage);
  WriteU8(kGraphicsMode, 0);
  const uint32_t stone = Texture(1, 0xE0100000, 18, 64, 64);
  const uint32_t b = Texture(2, 0xE0110000, 18, 256, 256);
  const auto stone_data = ForgeFnv1a(0x6717A4A1, 1), b_data = ForgeFnv1a(0x7081B850, 2);
  WriteBytes(0xE0100000, stone_data);
  WriteBytes(0xE0110000, b_data);
  ASSERT_EQ(hooks::TextureDataHash(base(), stone), 0x6717A4A1u);
  EXPECT_EQ(Bind(stone), stone) << "texture B not seen yet";
  EXPECT_EQ(Bind(b), b);
  EXPECT_EQ(Bind(stone), b);
  WriteU8(kGraphicsMode, 1);
  EXPECT_EQ(Bind(stone), stone) << "classic graphics";
  // A texture of another shape is not hashed.
  const uint32_t oblong = Texture(3, 0xE0100000, 18, 64, 32);
  EXPECT_EQ(hooks::TextureDataHash(base(), oblong), 0u);
}

}  // namespace
}  // namespace tb::test
