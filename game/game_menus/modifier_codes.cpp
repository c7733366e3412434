// Modifiers switched on for the players that their flags call for, the
// stage-unload revert walk, and the button codes: each press of the current
// player goes into a 20-slot ring that every modifier's code is matched
// against.
#include "game_menus/game_menus.h"
#include "game_menus/modifier_codes.h"
#include "game_menus/modifiers.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "players/player_record.h"
#include "render_front/render_front.h"

using namespace tb;

namespace {

// Switches modifiers on and off by calling ApplyModifier and RevertModifier, which act on the
// current player, so the two player walks select each index in turn and select the saved one again
// at the end. On the button path, ModifierCodeInputStep writes one press into the current player's
// record, and MatchModifierButtonCodes then compares the newest ring words with the code of each
// 16-byte modifier record. A match empties the press count and toggles the modifier. The active
// byte of a modifier, one bit per player, decides between applying and reverting.
constexpr uint32_t kFlagFrontEnd = 0x01, kFlagOnePlayer = 0x02, kFlagSeveralPlayers = 0x04;
constexpr uint32_t kFlagOneShot = 0x10, kFlagShared = 0x20, kFlagRevertAtUnload = 0x40;
constexpr uint32_t kModifierWalkEnd = 80;
constexpr int32_t kFrontEndStage = 90;

// The ring is reached by raw address and the slot and count through PlayerRecord, so both views
// must agree on the offsets.
static_assert(offsetof(PlayerRecord, press_ring) == kPlayerPressRing && offsetof(PlayerRecord, press_slot) == kPlayerPressSlot);
static_assert(offsetof(PlayerRecord, press_count) == kPlayerPressCount);

uint32_t entry(uint32_t id) { return kModifierRecords + 16 * id; }
uint32_t flags_of(const uint8_t* base, uint32_t id) { return Load32(base, entry(id) + 12); }
// An index of 8 or more gives 0, which makes every active test fail instead of shifting past the
// byte; player 2 gives 4.
uint32_t player_bit(uint8_t* base) {
  const uint32_t p = Load32(base, kControlPlayerIndex);
  return p < 8 ? 1u << p : 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ApplyModifiersForAllPlayers, uint32_t m) {
  // An id outside 1..80 reads no record and gets flags 0: with one player it still goes on to
  // ApplyModifier, otherwise nothing happens.
  const uint32_t flags = m >= 1 && m <= kModifierWalkEnd ? flags_of(base, m) : 0;
  const uint32_t saved = static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base));
  const int32_t n = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  if (n == 1) {
    slots::ApplyModifier.Call(ctx, base, m);
    return;
  }
  if ((flags & kFlagSeveralPlayers) == 0) return;
  // One call is enough for a shared modifier, because ApplyModifier stores the bits of all players
  // at once.
  if (flags & kFlagShared) {
    slots::ApplyModifier.Call(ctx, base, m);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(i));
    slots::ApplyModifier.Call(ctx, base, m);
  }
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
}

// The walk ends after modifier 80: the bytes past the 80 active bytes are
// other game words.
TB_GUEST_SIGNED_FUNCTION(RevertModifiersForAllPlayers) {
  const int32_t n = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  const uint32_t saved = static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base));
  for (int32_t i = 0; i < n; ++i) {
    slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(i));
    for (uint32_t m = 1; m <= kModifierWalkEnd; ++m) {
      if ((flags_of(base, m) & kFlagRevertAtUnload) == 0) continue;
      // Reverting a shared modifier clears its whole byte, so players later in the walk find no
      // bit and skip it.
      if ((Load8(base, kModifierActiveBits + m) & player_bit(base)) == 0) continue;
      slots::RevertModifier.Call(ctx, base, m);
    }
  }
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
}

TB_GUEST_SIGNED_FUNCTION(MatchModifierButtonCodes) {
  uint32_t context = kFlagSeveralPlayers;
  if (static_cast<int32_t>(slots::GameWordE704.Call(ctx, base)) == kFrontEndStage) context = kFlagFrontEnd;
  else if (slots::CountPlayers.Call(ctx, base) == 1) context = kFlagOnePlayer;
  if (Load8(base, entry(1)) == 0) return;
  uint32_t record = CurrentPlayerAddress(base);
  for (uint32_t id = 1; id <= kModifierWalkEnd && Load8(base, entry(id)) != 0; ++id) {
    const uint32_t e = entry(id);
    const uint32_t length = Load8(base, e + 1);
    const uint32_t flags = Load32(base, e + 12);
    // A length of 0 would match at once and one above 20 cannot fit the ring. The count test keeps
    // presses from before the last reset out of a match.
    if (length == 0 || length > kPressRingSlots || View<PlayerRecord>(base, record).press_count < length ||
        (flags & context) == 0)
      continue;
    const uint32_t code = Load32(base, e + 4);
    // press_slot is the next slot to write, so the code starts length slots behind it: slot 2 and
    // length 5 give (2 + 20 - 5) % 20 = 17, then 18, 19, 0 and 1.
    uint32_t slot = (View<PlayerRecord>(base, record).press_slot + kPressRingSlots - length) % kPressRingSlots;
    bool match = true;
    for (uint32_t k = 0; k < length && match; ++k) {
      match = Load32(base, record + kPlayerPressRing + 4 * slot) == Load16(base, code + 2 * k);
      slot = (slot + 1) % kPressRingSlots;
    }
    if (!match) continue;
    // With the count at 0, the later records of this walk fail the length test, so one entry
    // sequence does not trigger two codes.
    View<PlayerRecord>(base, record).press_count = 0;
    const uint32_t m = Load8(base, e);
    const bool on = m <= kModifierWalkEnd && (Load8(base, kModifierActiveBits + m) & player_bit(base)) != 0;
    // Entering a code again turns an active modifier off; a one-shot modifier is applied each
    // time.
    if (on && (flags & kFlagOneShot) == 0) slots::RevertModifier.Call(ctx, base, m);
    else slots::ApplyModifier.Call(ctx, base, m);
    record = CurrentPlayerAddress(base);
  }
}

TB_GUEST_SIGNED_FUNCTION(ModifierCodeInputStep) {
  const int32_t user = static_cast<int32_t>(
      static_cast<uint32_t>(slots::UserIndexForPlayer.Call(ctx, base,
                                                           static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx,
                                                                                                               base)))));
  if (user == -1) return;
  const uint32_t held = slots::PadButtonsHeld.Call(ctx, base, static_cast<uint32_t>(user), 0xFFFFFFFFu);
  const uint32_t chord = held & kChordKeys;
  const uint32_t pressed = slots::PadButtonPressed.Call(ctx, base, static_cast<uint32_t>(user), 0xFFFFFFFFu) & ~chord;
  if (pressed != 0) {
    const uint32_t record = CurrentPlayerAddress(base);
    const uint32_t others = held & ~kChordKeys;
    // Exactly one new button with no other non-chord button held counts as a press. A held chord
    // key is merged into the word: 0x10 held while 0x1000 is pressed stores 0x1010.
    if (__builtin_popcount(pressed) == 1 && __builtin_popcount(others) == 1) {
      // A ring slot from a saved record may lie past the ring: it starts over.
      PlayerRecord& player = View<PlayerRecord>(base, record);
      uint32_t slot = player.press_slot;
      if (slot >= kPressRingSlots) slot = 0;
      Store32(base, record + kPlayerPressRing + 4 * slot, pressed | chord);
      player.press_slot = static_cast<uint8_t>((slot + 1) % kPressRingSlots);
      const uint8_t count = player.press_count;
      if (count < kPressRingSlots) player.press_count = count + 1;
    } else {
      // The ring words stay, but the zero count makes the player begin the code again.
      View<PlayerRecord>(base, record).press_count = 0;
    }
  }
  TB_CALL(MatchModifierButtonCodes);
}
