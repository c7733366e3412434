// Which held items a character attacks with, and the starters of the attacks
// in place (action 9) and toward a side (action 10): the firing hands, the
// attack animation entry, the action's fields and its animation.
#include "characters/ai_routine_calls.h"
#include "characters/action_calls.h"
#include "game_setup/game_setup.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::action;

namespace {

// Turns what a character holds into a running attack. choose_hands settles the leading hand, the
// animation style and the traits of each firing hand; both starters then use that Choice to pick
// an attack entry, fill their part of the character record and start the entry's animation. The
// leading hand doubles as the mirror argument. Random draws come from the shared generator in a
// fixed order, so adding, removing or moving one changes later outcomes.
constexpr uint32_t kAttackItemFlag = 0x200, kSecondStyleFlag = 0x100;
constexpr uint32_t kAiDelayFactor = kAiFactors + 12;
// Four entries of 0x48 bytes: the side table holds four for the plain style, then four for the
// other styles.
constexpr uint32_t kSideStyleStride = 0x120;
constexpr uint32_t kEntrySize = 0x48;
// Rows follow the numeric order of Style and columns the starter's second argument, so the enum
// and this table must change together.
constexpr uint32_t kInPlaceEntries[4][2] = {
    {0x82C8A5B0, 0x82C8A5F8}, {0x82C8A640, 0x82C8A688}, {0x82C8A6D0, 0x82C8A718}, {0x82C8A760, 0x82C8A7A8}};
constexpr uint32_t kInPlaceDelayBase = 120;
constexpr int8_t kActionAttackInPlace = 9, kActionAttackToSide = 10;

enum Style { kPlain = 0, kSecond = 1, kBothA = 2, kBothB = 3 };

// The flags stay false for a hand that does not fire or holds nothing. neg means the item's scaled
// property byte is negative, spec that its code is 24 or 25.
struct Hand {
  bool fires = false, neg = false, spec = false;
  int32_t item = 0;
};

struct Choice {
  uint32_t hand = 0;
  Style style = kPlain;
  Hand hands[2];
  bool both() const { return style == kBothA || style == kBothB; }
};

uint32_t held_use(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t hand) {
  return slots::CharacterHeldItemUse.Call(ctx, base, chr, hand);
}

// Two usable items draw both the hand and the style; if one lacks the attack flag, the other hand
// leads. A single item leads from its own hand, and its flag decides between the first two styles.
// Empty hands fall through to hand 0 in the plain style.
Choice choose_hands(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  Choice c;
  const uint32_t held[2] = {HeldItem(ctx, base, chr, 0), HeldItem(ctx, base, chr, 1)};
  if (held[0] != 0 && held[1] != 0) {
    const uint32_t u0 = held_use(ctx, base, chr, 0), u1 = held_use(ctx, base, chr, 1);
    if (u0 == 0 || u1 == 0) {
      c.style = kSecond;
      // When neither item has the attack flag, this still picks hand 1.
      c.hand = u0 == 0 ? 1 : 0;
    } else {
      c.hand = RandomBitOfSecond(ctx, base);
      const uint32_t m = RandomWord32(ctx, base) % 3;
      // About one draw in three gives a single firing hand; the other two styles fire both.
      c.style = m == 0 ? kSecond : m == 1 ? kBothA : kBothB;
    }
  } else if (held[0] != 0 || held[1] != 0) {
    c.hand = held[1] != 0 ? 1 : 0;
    const int32_t item = HeldItemCode(base, held[c.hand]);
    c.style = slots::ItemHasFlag.Call(ctx, base, static_cast<uint32_t>(item), kSecondStyleFlag) != 0
                  ? kSecond
                  : kPlain;
  }
  for (uint32_t h = 0; h < 2; ++h) {
    Hand& hand = c.hands[h];
    hand.fires = c.both() || h == c.hand;
    // An empty firing hand has no item to describe.
    if (!hand.fires || held[h] == 0) continue;
    hand.item = HeldItemCode(base, held[h]);
    // The narrowing to a signed byte is what makes the test work: 0xFF becomes -1 and counts as
    // negative.
    hand.neg = static_cast<int8_t>(slots::ItemPropertyByteScaled.Call(ctx, base, static_cast<uint32_t>(hand.item))) < 0;
    hand.spec = hand.item == 24 || hand.item == 25;
  }
  return c;
}

void start_entry(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t entry, uint32_t mirror, float speed) {
  const auto& e = View<AttackAnimEntry>(base, entry);
  AnimStartCall(ctx, base, Model(base, chr), e.animation, mirror, e.start_frame, speed,
                F(base, kConst378C));
}

}  // namespace

// Returns the held object itself as the yes answer, and 0 for an empty hand or an item without the
// attack flag. Masking the hand number keeps the read on the two words at 352 and 356.
TB_GUEST_SIGNED_FUNCTION(CharacterHeldItemUse, uint32_t arg1, uint32_t arg2) {
  const uint32_t object = Load32(base, arg1 + 352 + 4 * (arg2 & 1));
  if (object == 0) {
    return 0;
  }
  const uint32_t item = static_cast<uint32_t>(HeldItemCode(base, object));
  return slots::ItemHasFlag.Call(ctx, base, item, kAttackItemFlag) != 0 ? object : 0;
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartAttackInPlace, uint32_t arg1, uint32_t arg2) {
  const uint32_t chr = arg1, set = arg2 != 0 ? 1 : 0;
  auto& ch = View<CharacterRecord>(base, chr);
  const Choice c = choose_hands(ctx, base, chr);
  const uint32_t entry = kInPlaceEntries[c.style][set];
  ch.attack_in_place.elapsed = 0;
  ch.action = static_cast<int8_t>(kActionAttackInPlace);
  // Drawn even when the divisor below turns out to be 0, so the generator advances equally in both
  // cases.
  const uint32_t v = RandomWord32(ctx, base);
  const int32_t n = ToIntSaturating(F(base, kConst3F34) * LoadF32(base, kAiDelayFactor));
  ch.attack_in_place.facing = 0;
  ch.attack_in_place.entry = entry;
  ch.attack_in_place.next_burst = 0;
  // A divisor of 0 gives no random part: the shortest delay.
  ch.attack_in_place.give_up = kInPlaceDelayBase + (n == 0 ? 0 : v % static_cast<uint32_t>(n));
  ch.attack_in_place.burst_hand = RandomBitOfSecond(ctx, base);
  for (uint32_t h = 0; h < 2; ++h) {
    const Hand& hand = c.hands[h];
    ch.attack_in_place.hand_fires[h] = hand.fires ? 1 : 0;
    ch.attack_in_place.bursts[h] = hand.fires && hand.neg ? 1 : 0;
    ch.attack_in_place.long_gaps[h] = hand.fires && hand.spec ? 1 : 0;
  }
  ch.ai_delay = 0;
  ch.attack_in_place.turn_rate = F(base, kConstA80);
  start_entry(ctx, base, chr, entry, c.hand, F(base, kImageHalf));
}

// The entry depends on whether the leading hand matches the side, on a random bit and on the
// style. Hand 1 with side 0 and bit 0 takes entry 2 in the plain style and entry 6 in the others.
TB_GUEST_SIGNED_FUNCTION(CharacterStartAttackToSide, uint32_t chr, uint32_t side) {
  auto& ch = View<CharacterRecord>(base, chr);
  const Choice c = choose_hands(ctx, base, chr);
  const bool plain = c.style == kPlain;
  const uint32_t b = RandomBitOfSecond(ctx, base);
  uint32_t entry;
  if ((c.hand == 0) == (side == 0)) {
    entry = b == 0 ? kAnimStepTable + 3 * kEntrySize : kAnimStepTable + kEntrySize;
  } else {
    entry = b == 0 ? kAnimStepTable + 2 * kEntrySize : kAnimStepTable;
  }
  if (!plain) entry += kSideStyleStride;
  // keep_end survives if no firing hand has a non-negative property or item 22. A firing hand that
  // is empty keeps neg false and so counts as non-negative.
  bool keep_end = true, any_non_neg = false;
  for (const Hand& hand : c.hands) {
    if (!hand.fires) continue;
    if (hand.neg) {
      if (hand.item == 22) keep_end = false;
    } else {
      any_non_neg = true;
      keep_end = false;
    }
  }
  ch.attack.entry = entry;
  ch.attack.shot_taken = 0;
  ch.action = static_cast<int8_t>(kActionAttackToSide);
  ch.attack.next_hand = static_cast<uint8_t>(RandomBitOfSecond(ctx, base));
  ch.attack.armed = plain ? 0 : 1;
  ch.attack.closing = keep_end ? 1 : 0;
  ch.attack.end_at_fire_window = any_non_neg ? 1 : 0;
  for (uint32_t h = 0; h < 2; ++h) {
    const Hand& hand = c.hands[h];
    ch.attack.hand_fires[h] = hand.fires ? 1 : 0;
    ch.attack.single_shots[h] = hand.fires && hand.neg ? 1 : 0;
    ch.attack.special[h] = hand.fires && hand.spec ? 1 : 0;
  }
  ch.attack.ramped = 0;
  ch.attack.shots_fired = 0;
  ch.attack.phase = 1;
  // Special items fix the count at one per firing hand that holds one. Otherwise one hand gives 2
  // to 5 shots, and two firing hands add a second draw for 4 to 10 in total.
  uint32_t shots;
  if (c.hands[1].spec && c.hands[1].fires) {
    shots = c.hands[0].spec && c.hands[0].fires ? 2 : 1;
  } else if (c.hands[0].spec && c.hands[0].fires) {
    shots = 1;
  } else {
    shots = 2 + (RandomWord32(ctx, base) & 3);
    if (c.both()) shots += 2 + (RandomWord32(ctx, base) & 3);
  }
  ch.attack.burst_shots = static_cast<uint8_t>(shots);
  ch.attack.target_flags = 1;
  ch.attack.target_value = 0;
  ch.attack.origin = 1;
  ch.attack.state = 0;
  ch.attack.fire_tick = 0;
  ch.attack.shot_tick = 0;
  const float s = static_cast<float>(ch.rating);
  ch.ai_delay = 0;
  TB_CALL(AnimationRateForDifficulty);
  const float rate = FloatResult(ctx);
  // Difficulty first lifts the rating toward 100, so rating 40 at rate 0.5 counts as 70, and that
  // value scales the part added to the base speed.
  const float speed = F(base, kImageHalf) + F(base, kConst6F40) * (s + rate * (F(base, kConstB80) - s));
  start_entry(ctx, base, chr, entry, c.hand, speed);
  if (!plain) return;
  const float zero = F(base, kConstA80);
  const uint32_t model = Model(base, chr);
  const auto& a = View<AttackAnimEntry>(base, entry);
  if (!keep_end) {
    if (const float e = a.single_from; e <= zero) {
      SetEndFrame(ctx, base, model, e);
    } else if (const float e20 = a.end_frame; e20 <= zero) {
      SetEndFrame(ctx, base, model, e20);
    }
    return;
  }
  const float e = a.loop_frame;
  SetEndFrame(ctx, base, model, e <= zero ? e : a.fire_until.get());
}
