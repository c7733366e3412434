// The current player's hands at stage set-up: both hand blocks from one
// template, the selection and aim words, the ammunition pool, a few
// statistics, two work buffers; and the rings of random points the hand
// sway draws from, renewed one slot at a time.
#include <array>
#include <cmath>

#include "core_random/core_random.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "players/player_record.h"
#include "players/hand_items.h"
#include "player_control/held_item_setup.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "image_constants.h"

using namespace tb;
namespace tb {
namespace {

// Image floats of the template and the rings.
constexpr uint32_t kTemplate256 = 0x82003874;
constexpr uint32_t kFactor4412 = 0x82420C7C;
constexpr uint32_t kFactor4416 = 0x824216FC;
constexpr uint32_t kRingA_X = 0x820037B4;       // c1
// Sizes of the two work buffers.
constexpr uint32_t kSecondBufferSize = 0x824204A0;
constexpr uint32_t kGamePool = 1;

// The copy starts at +8, so the first two words of a hand block keep their contents through
// set-up.
constexpr uint32_t kTemplateBytes = 936;  // hand block +8 .. +943
constexpr uint32_t kTemplateStart = 8;

// The random point rings of a hand block, from +272.
struct HandRings {
  // Indexed by slot, then x, y, z. A ring takes 4 * 12 = 48 bytes, so ring A's z in slot 1 lies at
  // 320 + 12 + 8 = 340.
  be<float> c[4][3];  // +272
  be<float> a[4][3];  // +320
  be<float> b[4][3];  // +368
  be<int32_t> index;  // +416, the slot written last
  uint8_t unknown420[8];
  be<float> width;    // +428, its sign flips on every refill
  be<int32_t> side;   // +432, cycles 2, -1, -2, 1
};
constexpr uint32_t kRingsOffset = offsetof(hands::HandBlock, sway_rings);
// Ties this local layout to HandBlock, so that moving a field in one of them stops the build.
static_assert(offsetof(HandRings, index) == offsetof(hands::HandBlock, sway_ring_index) - kRingsOffset &&
              offsetof(HandRings, width) == offsetof(hands::HandBlock, sway_width) - kRingsOffset &&
              offsetof(HandRings, side) == offsetof(hands::HandBlock, sway_side) - kRingsOffset);

// The template, written at hand block offsets.
class HandTemplate {
 public:
  explicit HandTemplate(const uint8_t* base) : base_(base) { bytes_.fill(0); }
  // Stores the high byte first, because the bytes are later copied unchanged into big-endian guest
  // memory. The offset counts from the hand block, not the array: offset 12 lands at index 4.
  // Valid word offsets run from 8 to 940.
  void Word(uint32_t offset, uint32_t value) {
    const uint32_t i = offset - kTemplateStart;
    bytes_[i] = uint8_t(value >> 24);
    bytes_[i + 1] = uint8_t(value >> 16);
    bytes_[i + 2] = uint8_t(value >> 8);
    bytes_[i + 3] = uint8_t(value);
  }
  void Byte(uint32_t offset, uint8_t value) { bytes_[offset - kTemplateStart] = value; }
  // The image float at `constant` into each word of first..last.
  void Floats(uint32_t first, uint32_t last, uint32_t constant) {
    // Copies the float's bit pattern without converting it; both ends of the range are included.
    for (uint32_t offset = first; offset <= last; offset += 4) Word(offset, Load32(base_, constant));
  }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  const uint8_t* base_;
  std::array<uint8_t, kTemplateBytes> bytes_;
};

// Order matters here: a wide range is filled first, then single words inside it are overwritten.
// Offsets that are not written stay 0 from the constructor, among them the ring index at +416 and
// the side at +432.
void build_template(HandTemplate& t) {
  t.Word(12, 0xFFFFFFFF);  // no change pending
  t.Byte(22, 1);
  t.Floats(84, 128, kConstA80);
  // +132..+192: the identity pose.
  t.Floats(132, 192, kConstA80);
  // The diagonal of a 4 by 4 matrix: a step of 20 bytes is one row of 16 plus one word.
  for (uint32_t offset : {132u, 152u, 172u, 192u}) t.Floats(offset, offset, kConstAD8);
  t.Floats(200, 216, kConstA80);
  t.Floats(220, 220, kImageMinusOne);
  t.Floats(224, 224, kConstA80);
  t.Floats(228, 228, kConstAD8);
  t.Floats(232, 252, kConstA80);
  t.Floats(256, 256, kTemplate256);
  t.Floats(260, 260, kConstA80);
  t.Floats(264, 264, kTemplate264);
  t.Floats(268, 412, kConstA80);
  // These must follow the 268..412 fill, which would otherwise wipe them.
  for (uint32_t offset : {328u, 340u, 352u, 364u}) t.Floats(offset, offset, kImageMinusOne);  // ring A's z
  for (uint32_t offset : {372u, 384u, 396u, 408u}) t.Floats(offset, offset, kConstAD8);     // ring B's y
  t.Floats(420, 420, kConstA80);
  t.Floats(424, 428, kConstAD8);
  t.Floats(436, 468, kConstA80);
  t.Floats(472, 472, kConst371C);
  t.Byte(492, 255);
  t.Floats(496, 544, kConstA80);
}

// Uses up two draws per value: the first gives the lowest bit, the second the bits above it. Draws
// of 5 and 100 give 100 * 2 + 1 = 201. The sum is unsigned 32-bit, so the second draw's top bit is
// lost.
float random_value(PPCContext& ctx, uint8_t* base) {
  const uint32_t low = slots::RandomInt.Call(ctx, base) & 1;
  const uint32_t high = slots::RandomInt.Call(ctx, base);
  return static_cast<float>(high * 2 + low);
}

}  // namespace
}  // namespace tb

// Moves the hand's rings on by one slot and writes a new point into A, B and C there; the other
// three slots stay as they are. The spread of A and B follows the item held at the time of the
// call, so points made before an item change keep the old scale.
TB_GUEST_SIGNED_FUNCTION(HandRandomSlotRefill, uint32_t hand) {
  const uint32_t rings_address = HandItemsAddress(base, hand) + kRingsOffset;
  const float scale = items::ItemProperties(base, HandItems(base, hand).item).point_scale;
  HandRings& rings = View<HandRings>(base, rings_address);
  // Keeps the slot in 0..3 even for a negative index, since C++ remainders take the sign of the
  // dividend: 3 gives 0, and -6 gives -5 % 4 = -1, then 3.
  const uint32_t s = uint32_t(((rings.index + 1) % 4 + 4) % 4);
  rings.index = int32_t(s);
  const float k1 = ImageFloat(base, kConst36CC), k0 = ImageFloat(base, kImageHalf);
  const float c1 = ImageFloat(base, kRingA_X), c2 = ImageFloat(base, kConst368C);
  // One fused step with a single rounding; a separate multiply and subtract can differ in the last
  // bit.
  const auto centred = [&] { return std::fma(random_value(ctx, base), k1, -k0); };
  // The seven values are drawn in separate statements to fix their order. Merging or reordering
  // them would hand the same random sequence to different coordinates.
  const float ax = centred() * scale * c1;
  const float ay = centred() * scale * c2;
  const float bx = centred() * scale * c2;
  const float bz = centred() * scale * c2;
  const float cx = std::fma(random_value(ctx, base) * k1, ImageFloat(base, kConst3258), ImageFloat(base, kImageOneAndHalf));
  const float cy_base = std::fma(random_value(ctx, base), k1, ImageFloat(base, kImageTwo));
  const float cz = centred() * ImageFloat(base, kConst3734);
  HandRings& r = View<HandRings>(base, rings_address);
  // Read before the flip below, so this point's C.y uses the present sign and the next refill's
  // uses the opposite one.
  const float width = r.width;
  r.a[s][0] = ax;
  r.a[s][1] = ay;
  r.a[s][2] = ImageFloat(base, kImageMinusOne);
  r.b[s][0] = bx;
  r.b[s][1] = ImageFloat(base, kConstAD8);
  r.b[s][2] = bz;
  r.c[s][0] = cx;
  r.c[s][1] = cy_base * width;
  r.c[s][2] = cz;
  // The side cycles 2, -1, -2, 1; on the negative steps C.x is mirrored.
  const int32_t side = r.side;
  // Tests the side as it was before this refill advances it. The template's 0 counts as positive
  // and moves to 2, which enters the cycle.
  if (side < 0) {
    r.c[s][0] = float(r.c[s][0]) * ImageFloat(base, kImageMinusOne);
    r.side = side == -2 ? 1 : -2;
  } else {
    r.side = side == 2 ? -1 : 2;
  }
  r.width = -width;
}

// Resets the current player only. The hand template is built once and copied to both hands, and
// the copy must come before the ring refills because it overwrites the rings, their index, width
// and side.
TB_GUEST_SIGNED_FUNCTION(HeldItemStageSetupB) {
  HandTemplate hand_template(base);
  build_template(hand_template);
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  const uint32_t buffer = slots::PoolAllocRaw.Call(ctx, base, Load32(base, kWorkBufferSize), kGamePool);
  pl.hand_model_buffer[0] = buffer;
  // The second buffer is allocated only when a single player is present; otherwise
  // hand_model_buffer[1] is not written here.
  if (slots::CountPlayers.Call(ctx, base) == 1) {
    const uint32_t second = slots::PoolAllocRaw.Call(ctx, base, Load32(base, kSecondBufferSize), kGamePool);
    pl.hand_model_buffer[1] = second;
  }
  for (uint32_t offset = 2312; offset <= 2324; offset += 4) Store32(base, player + offset, 0);
  pl.hand_requested_item[0] = static_cast<int32_t>(0xFFFFFFFF);
  pl.hand_requested_item[1] = static_cast<int32_t>(0xFFFFFFFF);
  pl.hand_lock[0] = 0;
  pl.hand_lock[1] = 0;
  for (uint32_t hand = 0; hand < 2; ++hand) {
    rex::WriteBytes(base, hands::HandBlockAddress(player, hand) + kTemplateStart, hand_template.data(), kTemplateBytes);
  }
  PlayerRecord& p = View<PlayerRecord>(base, player);
  for (uint32_t type = 0; type < kAmmoTypes; ++type) p.ammo[type] = 0;
  const uint32_t stats = CurrentStatistics(base);
  for (uint32_t offset : {0u, 4u, 8u, 12u, 16u, 20u, 24u, 108u, 28u, 32u}) Store32(base, stats + offset, 0);
  p.deaths = 0;
  p.self_kills = 0;

  // The raw word of the image float, stored as it is into the fields below without a conversion.
  const uint32_t zero = Load32(base, kConstA80);
  p.sway_amplitude = ImageFloat(base, kConstAD8);
  p.float4220 = ImageFloat(base, kConstAD8);
  for (uint32_t offset = 4224; offset <= 4240; offset += 4) Store32(base, player + offset, 0);  // trigger and hand
  for (uint32_t i = 0; i < 3; ++i) Store8(base, player + 4244 + i, 255);  // light colour
  p.start_bytes[3] = 0;
  p.colour_snap = 1;  // the first update takes the colour at once
  pl.aim_word = 0;
  // The list has gaps, for instance at 4272 and 4292, so a plain loop from 4256 to 4304 would
  // write words that this list leaves alone.
  for (uint32_t offset : {4256u, 4260u, 4264u, 4268u, 4276u, 4280u, 4284u, 4288u, 4296u, 4304u})
    Store32(base, player + offset, zero);
  p.crosshair_smoothing = ImageFloat(base, kConst36F0);
  p.hand_smoothing = ImageFloat(base, kConst36F0);
  p.float4300 = ImageFloat(base, kConst386C);
  p.objective_word = 0;
  for (uint32_t offset : {4388u, 4392u, 4396u, 4404u, 4408u}) Store32(base, player + offset, zero);
  p.word4400 = 0;
  p.loop_sound_timer = -1;  // off

  // Three refills from index 0 write slots 1, 2 and 3, and slot 0 keeps the template's values. The
  // side goes 0, 2, -1, -2, so only the third point has its C.x mirrored, and the width ends with
  // its sign reversed.
  for (uint32_t hand = 0; hand < 2; ++hand)
    for (int i = 0; i < 3; ++i) slots::HandRandomSlotRefill.Call(ctx, base, hand);
  pl.flag_word_a = 0;
  pl.flag_word_b = 2;
  p.item_factor[0] = ImageFloat(base, kFactor4412);
  p.item_factor[1] = ImageFloat(base, kFactor4416);
}
