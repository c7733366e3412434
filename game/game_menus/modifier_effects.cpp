// Switching one modifier on or off for the current player: its active bits
// and its effect on the player, the game words or the active profile.
#include "characters/characters.h"
#include "game_setup/game_setup.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/kill_notices.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "players/item_tables.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "stage_words/game_state_words.h"

using namespace tb;

namespace {

// Updates a modifier's active byte and then runs its effect, with ApplyModifier and RevertModifier
// taking the same steps in the same order: flags from the record, bits, range check, switch. Many
// cases test the present state first, so that a message appears just when something changes.
// RevertModifier has cases for a part of the ids; for the rest it clears the bit and leaves what
// the effect gave. Effects carries the call context so that the cases stay short.
constexpr uint32_t kFlagOneShot = 0x10, kFlagShared = 0x20;
// Ids 75..80 have an active byte but no effect: their bits are still updated before the warning is
// logged.
constexpr uint32_t kLastEffect = 74, kLastModifierId = 80;
constexpr uint32_t kConfirmSound = 159;
constexpr uint32_t kPlayerFloat484 = 484, kPlayerFloat488 = 488, kPlayerFloat8380 = 8380, kPlayerFloat8384 = 8384;
constexpr uint32_t kUnlockFirst = 35, kUnlockLast = 54, kStageFirst = 55;
constexpr uint32_t kRecordedTime = 99999999;

uint32_t flags_of(const uint8_t* base, uint32_t m) { return Load32(base, kModifierRecords + 16 * m + 12); }

// Ids past 80 name no active byte: the bytes after them are other game words.
bool has_active_byte(uint32_t m) { return m >= 1 && m <= kLastModifierId; }

// Keeps a reference to the caller's context, so an instance must not outlive the call that made
// it.
struct Effects {
  PPCContext& ctx;
  uint8_t* base;
  void Show(uint32_t text) { slots::ShowOnScreenMessage.Call(ctx, base, slots::TextById.Call(ctx, base, text)); }
  // The audible answer for effects that show no text, such as 6 and the unlock and stage ids.
  void Sound() {
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kConfirmSound, 0u,
                                Load32(base, kEffectsBankWord), 0u, 0u);
  }
  void Item(uint32_t code) { slots::GiveInventoryItem.Call(ctx, base, code); }
  void Pair(uint32_t a, uint32_t b) { slots::GiveInventoryPair.Call(ctx, base, a, b); }
  void Ammo(uint32_t type) {
    const auto t = static_cast<int32_t>(type);
    slots::GivePlayerAmmo.Call(ctx, base, t, slots::AmmoTypeAmount.Call(ctx, base, t));
  }
  float Image(uint32_t a) const { return ImageFloat(base, a); }
  uint32_t Player() const { return CurrentPlayerAddress(base); }
  // Codes 8, 9 and 16: a player value raised to one and its partner set.
  void RaisePair(uint32_t text, uint32_t marker, uint32_t value, uint32_t marker_value) {
    const float one = Image(kConstAD8);
    const uint32_t p = Player();
    // Nothing happens when the marker has left one and the value is still at least one. Codes 8
    // and 16 share the same two fields, so the first one applied can silence the other until the
    // value drops below one.
    if (LoadF32(base, p + marker) == one || LoadF32(base, p + value) < one) {
      Show(text);
      StoreF32(base, p + value, one);
      StoreF32(base, p + marker, Image(marker_value));
    }
  }
};

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ApplyModifier, uint32_t c) {
  // An id outside 1..80 is treated as one-shot, which keeps the store below from touching a byte
  // that is no active byte.
  const uint32_t flags = has_active_byte(c) ? flags_of(base, c) : kFlagOneShot;
  const uint32_t cur = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t n = slots::CountPlayers.Call(ctx, base);
  if ((flags & kFlagOneShot) == 0) {
    const uint32_t at = kModifierActiveBits + c;
    // Shared modifiers set one bit for each player: n = 3 stores (1 << 3) - 1 = 7. Otherwise the
    // current player's bit is added and the others are kept; an index above 7 is lost in the cast
    // to a byte.
    if (flags & kFlagShared) Store8(base, at, static_cast<uint8_t>((1u << (n & 31)) - 1));
    else if (cur < 32) Store8(base, at, Load8(base, at) | static_cast<uint8_t>(1u << cur));
  }
  if (c < 1 || c > kLastEffect) {
    rex::GetLogger("game")->warn("no effect for modifier {}", c);
    return;
  }
  Effects e{ctx, base};
  // The effects that give items or change the stats factor run for a single player; with more
  // players the id just keeps its active bit.
  const bool single = n == 1;
  switch (c) {
    case 1: slots::SetSelectableCharacterCount64.Call(ctx, base); break;
    case 2:
      if (slots::GetCurrentPlayerByte4998.Call(ctx, base) == 0) e.Show(45071), slots::SetCurrentPlayerByte4998.Call(ctx, base, 1u);
      break;
    case 3:
      if (slots::GetCurrentPlayerWord4756.Call(ctx, base) == 0) e.Show(45072), slots::SetCurrentPlayerWord4756.Call(ctx, base, 1u);
      break;
    case 4: e.Show(45073), slots::GiveAllAmmo.Call(ctx, base); break;
    case 6: {
      // Acts on the other players, so it needs at least two.
      if (n < 2) break;
      bool cleared = false;
      for (uint32_t i = 0; i < n; ++i) {
        if (i == cur) continue;
        slots::SelectCurrentPlayer.Call(ctx, base, i);
        const uint32_t p = e.Player();
        auto& byte4998 = View<PlayerRecord>(base, p).start_byte4998;
        if (byte4998 != 0) byte4998 = 0, cleared = true;
        // The caller's player is selected again after each record, so the selection is right on
        // leaving the loop, whatever the last index was.
        slots::SelectCurrentPlayer.Call(ctx, base, cur);
      }
      // One sound however many players were changed, and none when every byte was already 0.
      if (cleared) e.Sound();
      break;
    }
    case 8: e.RaisePair(45074, kPlayerFloat8380, kPlayerFloat484, kImageTwo); break;
    case 9: e.RaisePair(45075, kPlayerFloat8384, kPlayerFloat488, kImageTwo); break;
    case 10:
      // This word runs the other way round from codes 2, 3 and 24: on stores 0, and RevertModifier
      // stores 1.
      if (slots::GetSharedGameWord.Call(ctx, base) != 0) e.Show(45076), slots::SetSharedGameWord.Call(ctx, base, 0u);
      break;
    case 11: e.Show(45078); break;
    case 12: e.Show(45079); break;
    case 13: {
      if (!single) break;
      uint32_t given = 0;
      // The answers are summed so that the message shows when at least one item was taken up; the
      // ammunition below is given either way.
      for (uint32_t item : {18u, 22u, 19u, 20u, 21u}) given += slots::GiveInventoryItem.Call(ctx, base, item);
      for (uint32_t type : {12u, 13u, 1u}) e.Ammo(type);
      if (static_cast<int32_t>(given) >= 1) e.Show(45080);
      break;
    }
    case 14: {
      if (!single) break;
      auto& stats = View<PlayerStatsRecord>(base, Load32(base, kMissionStats));
      // Changes the factor only while it still equals one, so applying again neither repeats the
      // text nor touches another value.
      if (stats.factor_b == e.Image(kConstAD8)) e.Show(45081), stats.factor_b = ImageFloat(base, kImageHalf);
      break;
    }
    case 15: e.Show(45082); break;
    case 16: e.RaisePair(45083, kPlayerFloat8380, kPlayerFloat484, kConstB88); break;
    // Codes 17 to 21 hand out one by one the items that code 13 gives together, each with its
    // ammunition where it has any.
    case 17: if (single) e.Item(18), e.Ammo(12); break;
    case 18: if (single) e.Item(22); break;
    case 19: if (single) e.Item(19), e.Ammo(13); break;
    case 20: if (single) e.Item(20), e.Ammo(1); break;
    case 21: if (single) e.Item(21), e.Ammo(1); break;
    case 22: {
      slots::StartPlayerBodyFade.Call(ctx, base, e.Image(kConst2EF4), e.Image(kConst3724));
      break;
    }
    case 24:
      if (slots::ReadModifierSwitchWord.Call(ctx, base) == 0) e.Show(45085), slots::SetModifierSwitchWord.Call(ctx, base, 1u);
      break;
    case 27: {
      const float limit = e.Image(kConst3264);
      // Only lowers the scale: a value already at or below the limit stays, without a message.
      if (limit < static_cast<float>(slots::CharacterAnimTimeScale.Call(ctx, base))) {
        e.Show(45106);
        slots::SetCharacterAnimTimeScale.Call(ctx, base, limit);
      }
      break;
    }
    case 29: if (single) e.Item(25), e.Pair(25, 25), e.Ammo(6); break;
    case 30: if (single) e.Item(24), e.Pair(24, 24), e.Ammo(11); break;
    case 31: if (single) e.Item(14), e.Pair(14, 14), e.Ammo(1); break;
    case 32: if (single) e.Item(3), e.Pair(3, 3), e.Ammo(10); break;
    case 33:
      if (!single) break;
      // The items depend on the variant word: zero gives item 2 and its pair, any other value
      // gives 25 and 17 as a mixed pair with two ammunition types.
      if (Load32(base, kVariantMode) == 0) e.Item(2), e.Pair(2, 2);
      else e.Item(25), e.Item(17), e.Pair(17, 25), e.Ammo(6), e.Ammo(3);
      break;
    case 34: if (single) e.Item(22), e.Pair(22, 22); break;
    default:
      if (c >= kUnlockFirst && c <= kUnlockLast) {
        // Ids 35..54 become unlock indexes 0..19, so id 40 unlocks index 5 in the active profile.
        slots::UnlockModifier.Call(ctx, base, slots::ActiveProfileSlot.Call(ctx, base), c - kUnlockFirst);
        e.Sound();
      } else if (c >= kStageFirst) {
        const uint32_t s = c - kStageFirst;
        // Id 55 gives s = 0, for which s - 1 below would wrap round, so it ends here.
        if (s == 0) break;
        const uint32_t slot = slots::ActiveProfileSlot.Call(ctx, base);
        uint32_t done = 0;
        for (uint32_t i = 0; i < s; ++i) done += slots::StageCompletionState.Call(e.ctx, e.base, slot, i, 0u) == 3;
        // Id 58 gives s = 3: the states of stages 0, 1 and 2 are read, and stage 2 is recorded
        // when exactly two of them answer 3.
        if (done == s - 1) {
          slots::RecordStageCompletion.Call(ctx, base, slot, s - 1, 0u, kRecordedTime);
          e.Sound();
        }
      }
      break;
  }
}

TB_GUEST_SIGNED_FUNCTION(RevertModifier, uint32_t m) {
  const uint32_t flags = has_active_byte(m) ? flags_of(base, m) : kFlagOneShot;
  const uint32_t p = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t n = slots::CountPlayers.Call(ctx, base);
  if ((flags & kFlagOneShot) == 0) {
    const uint32_t at = kModifierActiveBits + m;
    // Clearing a shared modifier takes it from every player, whoever is current; otherwise only
    // the current player's bit goes.
    if (flags & kFlagShared) Store8(base, at, 0);
    else if (p < 32) Store8(base, at, Load8(base, at) & static_cast<uint8_t>(~(1u << p)));
  }
  if (m < 1 || m > kLastEffect) {
    rex::GetLogger("game")->warn("no undo for modifier {}", m);
    return;
  }
  Effects e{ctx, base};
  // Ids without a case, such as the item codes, lose their active bit and nothing else: items
  // already given stay with the player.
  switch (m) {
    case 2:
      if (slots::GetCurrentPlayerByte4998.Call(ctx, base) != 0) e.Show(45086), slots::SetCurrentPlayerByte4998.Call(ctx, base, 0u);
      break;
    case 3:
      if (slots::GetCurrentPlayerWord4756.Call(ctx, base) != 0) e.Show(45087), slots::SetCurrentPlayerWord4756.Call(ctx, base, 0u);
      break;
    case 10:
      if (slots::GetSharedGameWord.Call(ctx, base) == 0) e.Show(45088), slots::SetSharedGameWord.Call(ctx, base, 1u);
      break;
    case 11: e.Show(45090); break;
    case 12: e.Show(45091); break;
    case 14: {
      if (n != 1) break;
      auto& stats = View<PlayerStatsRecord>(base, Load32(base, kMissionStats));
      // Written as a negated equality, so any value other than one, a NaN included, is set back.
      if (!(stats.factor_b == e.Image(kConstAD8))) e.Show(45092), stats.factor_b = ImageFloat(base, kConstAD8);
      break;
    }
    case 15: e.Show(45093); break;
    case 22:
      // Runs the same fade as ApplyModifier with the same first argument, but with kConstAD8 as
      // the target value instead of kConst3724.
      slots::StartPlayerBodyFade.Call(ctx, base, e.Image(kConst2EF4), e.Image(kConstAD8));
      break;
    case 24:
      if (slots::ReadModifierSwitchWord.Call(ctx, base) != 0) e.Show(45095), slots::SetModifierSwitchWord.Call(ctx, base, 0u);
      break;
    case 27: {
      const float one = e.Image(kConstAD8);
      // The mirror of the test in ApplyModifier: the scale is only raised, and one that is already
      // one or more stays.
      if (static_cast<float>(slots::CharacterAnimTimeScale.Call(ctx, base)) < one) {
        e.Show(45107);
        slots::SetCharacterAnimTimeScale.Call(ctx, base, one);
      }
      break;
    }
    default: break;
  }
}
