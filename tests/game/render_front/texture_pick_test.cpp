// The pick between a texture pair's two looks by the graphics mode.
#include "render_front/texture_pick.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class TexturePickTest : public GuestBench {};

TEST_F(TexturePickTest, TexturePairPicksByGraphicsMode) {
  constexpr uint32_t kPair = 0x82F80800;
  struct Case {
    uint8_t mode;
    uint32_t alternate, want;
  };
  for (const Case& c : {Case{0, 0x22, 0x22}, Case{0, 0, 0x11}, Case{1, 0x22, 0x11}}) {
    WriteU8(kGraphicsMode, c.mode);
    WriteU32(kPair, 0x11);
    WriteU32(kPair + 4, c.alternate);
    EXPECT_EQ(Call(slots::PickAlternateOrDefault, {kPair}).u32(), c.want);
  }
}

}  // namespace
}  // namespace tb::test
