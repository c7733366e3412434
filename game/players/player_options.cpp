// Each player's option bits, the primary profile's two tri-state options and
// volume levels, and the option table by index for the table-driven pages.
#include "game_setup/game_setup.h"
#include "players/profile_progress.h"
#include "players/player_options.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/local_players.h"
#include "players/player_record.h"
#include "players/player_slots.h"
#include "game_state.h"
#include "image_constants.h"
#include "core_view/upper_calls.h"
#include "game_audio/upper_calls.h"

using namespace tb;

namespace {

uint32_t slot_of(PPCContext& ctx, uint8_t* base, uint32_t player) {
  return slots::PlayerSlotByPlayer.Call(ctx, base, player);
}

// Only the low byte of the query's answer counts, and it is reduced to 0 or 1. A missing slot
// reads as an option that is off.
uint32_t test_bit(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t bit) {
  return slot != 0 && (slots::TestPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(bit)) & 0xFF) != 0 ? 1 : 0;
}

uint32_t get_bit(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t bit) {
  return test_bit(ctx, base, slot_of(ctx, base, player), bit);
}

// Only the value 1 sets a bit.
void set_bit(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t value, uint32_t bit) {
  // A player without a slot is skipped silently, so the caller gets no sign that the option was
  // not stored.
  const uint32_t slot = slot_of(ctx, base, player);
  if (slot != 0) slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(bit), value == 1 ? 1u : 0u);
}

uint32_t primary(PPCContext& ctx, uint8_t* base) { return slots::PrimaryPlayerSlot.Call(ctx, base); }

// Always writes both bits of a tri-state option, so the bit of the previous choice is turned off
// with the same call. Without a primary slot neither is written.
void set_primary_pair(PPCContext& ctx, uint8_t* base, uint32_t high, bool high_on, uint32_t low, bool low_on) {
  const uint32_t slot = primary(ctx, base);
  if (slot == 0) return;
  slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(high), high_on ? 1u : 0u);
  slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(low), low_on ? 1u : 0u);
}

// The profile keeps a volume as one byte, and callers see it as the high byte of a 16-bit level:
// 128 reads as 32768 and 255 as 65280. Without a primary slot the level is 0.
uint32_t get_volume(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<GuestFn<uint32_t(uint32_t)>>& getter) {
  const uint32_t slot = primary(ctx, base);
  return slot == 0 ? 0 : ((getter.Call(ctx, base, slot) & 0xFF) * 256u) & 0xFFFF;
}

// The inverse of get_volume, keeping only bits 8..15. A level of 0xABCD is stored as 0xAB and
// reads back as 0xAB00.
void set_volume(PPCContext& ctx, uint8_t* base, uint32_t level, const SignedGuestSlot<GuestFn<void(uint32_t, uint8_t)>>& setter) {
  const uint32_t slot = primary(ctx, base);
  if (slot != 0) setter.Call(ctx, base, slot, static_cast<uint8_t>((level >> 8) & 0xFF));
}

}  // namespace

// One routine per bit, each with the same signature, so that GetPlayerOptionByIndex can hold them
// in a table.
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit3, uint32_t player) { return get_bit(ctx, base, player, 3); }
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit4, uint32_t player) { return get_bit(ctx, base, player, 4); }
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit5, uint32_t player) { return get_bit(ctx, base, player, 5); }
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit6, uint32_t player) { return get_bit(ctx, base, player, 6); }
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit7, uint32_t player) { return get_bit(ctx, base, player, 7); }
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit8, uint32_t player) { return get_bit(ctx, base, player, 8); }
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit9, uint32_t player) { return get_bit(ctx, base, player, 9); }
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionBit18, uint32_t player) { return get_bit(ctx, base, player, 18); }
// The setters mirror the getters bit for bit. A value of 2 or more clears the bit, since set_bit
// accepts only 1 as on.
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit3, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 3); }
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit4, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 4); }
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit5, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 5); }
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit6, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 6); }
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit7, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 7); }
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit8, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 8); }
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit9, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 9); }
TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit18, uint32_t player, uint32_t value) { set_bit(ctx, base, player, value, 18); }

TB_GUEST_SIGNED_FUNCTION(GetPrimaryOptionBit, uint32_t bit) { // before the slot's query answers in r3
  return test_bit(ctx, base, primary(ctx, base), bit);
}

// Two bits form one value: bit 11 gives 2, bit 10 gives 1, neither gives 0. Bit 11 is tested first
// and wins if both are set.
TB_GUEST_SIGNED_FUNCTION(GetPrimaryOption11) {
  if (test_bit(ctx, base, primary(ctx, base), 11)) {
    return 2;
  }
  return slots::GetPrimaryOptionBit.Call(ctx, base, 10u) != 0 ? 1 : 0;
}

// The numbering runs the other way round from the option above: here the higher bit, 13, gives 1
// and bit 12 gives 2. SetPrimaryOption13 uses the same order, and the two must stay in step.
TB_GUEST_SIGNED_FUNCTION(GetPrimaryOption13) {
  if (test_bit(ctx, base, primary(ctx, base), 13)) {
    return 1;
  }
  return slots::GetPrimaryOptionBit.Call(ctx, base, 12u) != 0 ? 2 : 0;
}

TB_GUEST_SIGNED_FUNCTION(DisplayAspectFactor) {
  const uint32_t option = slots::GetPrimaryOption13.Call(ctx, base);
  // Option 0, which is also the answer without a primary player, takes the last constant.
  const uint32_t factor = option == 1 ? kConst3D40 : option == 2 ? kConst3D44 : kConst372C;
  return LoadF32(base, factor);
}

// At most one of the two conditions holds, so the bits are never both set from here. Any value
// other than 1 or 2 clears both and reads back as 0.
TB_GUEST_SIGNED_FUNCTION(SetPrimaryOption11, uint32_t v) {
  set_primary_pair(ctx, base, 11, v == 2, 10, v == 1);
}

// Value 1 sets bit 13 and value 2 sets bit 12, matching GetPrimaryOption13; any other value clears
// both.
TB_GUEST_SIGNED_FUNCTION(SetPrimaryOption13, uint32_t v) {
  set_primary_pair(ctx, base, 13, v == 1, 12, v == 2);
}

TB_GUEST_SIGNED_FUNCTION(GetPrimaryVolumeA) { return get_volume(ctx, base, slots::GetPlayerVolumeA); }
TB_GUEST_SIGNED_FUNCTION(GetPrimaryVolumeB) { return get_volume(ctx, base, slots::GetPlayerVolumeB); }
TB_GUEST_SIGNED_FUNCTION(SetPrimaryVolumeA, uint32_t level) { set_volume(ctx, base, level, slots::SetPlayerVolumeA); }
TB_GUEST_SIGNED_FUNCTION(SetPrimaryVolumeB, uint32_t level) { set_volume(ctx, base, level, slots::SetPlayerVolumeB); }

// Indices 0 to 6 are option bits 3 to 9, index 7 is bit 18, and 8 and 9 are the two tri-state
// options. Index 2, for example, asks for bit 5. The table's order defines this mapping.
TB_GUEST_SIGNED_FUNCTION(GetPlayerOptionByIndex, uint32_t player, uint32_t index) {
  static const OptionBitGetSlot* const kGetters[] = {
      &slots::GetPlayerOptionBit3, &slots::GetPlayerOptionBit4, &slots::GetPlayerOptionBit5,
      &slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit7, &slots::GetPlayerOptionBit8,
      &slots::GetPlayerOptionBit9, &slots::GetPlayerOptionBit18};
  // The last two indices are options of the primary player, whoever asks.
  if (index == 8) return slots::GetPrimaryOption11.Call(ctx, base);
  if (index == 9) return slots::GetPrimaryOption13.Call(ctx, base);
  // Has to stay ahead of the table access. With 8 and 9 answered above, only 0 to 7 reach the
  // eight entries, and a negative index passed as unsigned also ends here.
  if (index >= 10) return 0;
  return kGetters[index]->Call(ctx, base, player);
}

TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerControlLayout) {
  return slots::GetPlayerControlLayout.Call(ctx, base,
                                            static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base)));
}

// Each row of the table is 20 bytes and starts with a 16-bit text id, so layout 3 is read at
// offset 60. The layout is not checked against the table's size.
TB_GUEST_SIGNED_FUNCTION(ControlLayoutNameText, uint32_t layout) {
  const uint32_t row = kControlLayoutTable + 20 * layout;
  return slots::TextById.Call(ctx, base, Load16(base, row));
}

// The layout reaches the profile slot and the current player's record; the
// record keeps it as a word, a float and a list offset of one row per layout.
TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerControlLayout, uint32_t layout) {
  // The profile slot is written through the current player's index, while the record below is
  // reached directly; both need the same layout.
  slots::SetPlayerControlLayout.Call(ctx, base, static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base)),
                                     layout);
  auto& player = CurrentPlayerRecord(base);
  const int32_t l = static_cast<int32_t>(layout);
  // The row step depends on the variant mode at the time of this call; a later change of mode does
  // not update the stored offset.
  const int32_t step = Load32(base, kVariantMode) != 0 ? 14 : 10;
  player.control_layout = l;
  player.control_layout_float = static_cast<float>(l);
  // The offset is negative: layout 3 gives -30 with a step of 10 and -42 with a step of 14.
  player.control_layout_rows = -(l * step);
  // Set on every call, even when the layout is the one already in use.
  player.control_layout_mark = 1;
}

namespace {
// The view widens its width by the primary player's display aspect.
const tb::UpperRoutineFill fill_display_aspect_factor{tb::ViewCallsUp().display_aspect_factor, tb::slots::DisplayAspectFactor};
// The music's option level is the primary profile's second volume.
const tb::UpperRoutineFill fill_primary_volume_b{tb::AudioCallsUp().primary_volume_b, tb::slots::GetPrimaryVolumeB};
}  // namespace
