// The direction a hand's shot leaves in: a random point around the screen aim
// point, spread by the held item and the view, turned into a view direction.
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "game_items/hand_block.h"
#include "image_constants.h"
#include "active_objects/shot_spread.h"

using namespace tb;
namespace {

// Builds the ray of one shot in view space from the hand's item data, the current player's aim
// point and four random values. The x and y offsets are made separately, each from two of those
// values, and added to the aim point on the screen. Only then does the view turn the finished
// point into a direction, so the spread is measured on the screen, not as an angle.
constexpr uint32_t kSpreadInBurst = 0x1000;

template <typename Sig>
float float_call(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& slot) {
  return static_cast<float>(slot.Call(ctx, base));
}

// An unsigned 32-bit random value: bit 0 of one draw and the low 31 bits of
// the next shifted up.
float random_u32(PPCContext& ctx, uint8_t* base) {
  // Separate statements fix the order of the two draws. Keeping 1 from the first and 3 from the
  // second gives 1 + 2 * 3 = 7; the largest value, 0xFFFFFFFF, still fits 32 bits.
  const uint32_t low = slots::RandomInt.Call(ctx, base) & 1u;
  const uint32_t high = slots::RandomInt.Call(ctx, base) & 0x7FFFFFFFu;
  return static_cast<float>(low + 2u * high);
}

int32_t drawn_item(const hands::HandBlock& hand) {
  // Code 0 counts as an override; only a negative next_item falls back to the held item.
  const int32_t override_item = hand.next_item;
  return override_item >= 0 ? override_item : int32_t(hand.item);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ShotEffectTransform, uint32_t origin, uint32_t direction, uint32_t hand_index) {
  const uint32_t player = CurrentPlayerAddress(base);
  const hands::HandBlock& hand = hands::Hand(base, player, hand_index);
  float spread = LoadF32(base, items::ItemInfoAddress(base, hand.item) + 48);
  const items::ItemInfo& drawn = items::ItemProperties(base, drawn_item(hand));
  // The spread itself comes from the held item, but this flag from drawn_item, which can be
  // another one.
  if ((uint32_t(drawn.flags) & kSpreadInBurst) && int32_t(hand.burst) == 1) {
    spread *= ImageFloat(base, kConst3264);
  }
  const float g = (ImageFloat(base, kConst30B0) * spread) / float_call(ctx, base, slots::ViewportFloat8);
  const float s = ImageFloat(base, kConst36CC), half = ImageFloat(base, kImageHalf);
  auto& pl = View<PlayerRecord>(base, player);

  const float u1 = random_u32(ctx, base);
  const float u2 = random_u32(ctx, base);
  // u1 gives the signed offset and u2 scales it; for jy the first draw is again the signed one.
  const float jx = (u2 * s) * (u1 * s - half);
  const float width = float_call(ctx, base, slots::CurrentPlayerFloat4424);
  const float aspect = float_call(ctx, base, slots::CurrentPlayerFloat4448);
  const float x =
      (ImageFloat(base, kConst372C) * ((width * jx) * g)) / (ImageFloat(base, kShotAspectScale) * aspect) + pl.aim_point[0];

  const float u3 = random_u32(ctx, base);
  const float u4 = random_u32(ctx, base);
  const float jy = (u3 * s - half) * (u4 * s);
  const float height = float_call(ctx, base, slots::CurrentPlayerFloat4428);
  const float y = ((height * jy) * g) * ImageFloat(base, kConst2EE8) + pl.aim_point[1];

  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, origin + 4 * i, 0.0f);
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals();
  auto& at = View<Vec2>(base, point);
  at.x = x;
  at.y = y;
  slots::ScreenPointToViewVector.Call(ctx, base, point, direction, ImageFloat(base, kConstAD8));
}
