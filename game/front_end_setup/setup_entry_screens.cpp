// The multiplayer set-up screens' entries (16 to 21, 32), the two tests of a
// held character, and the player card's entry.
#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_controls.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "front_end_setup/screen_hooks.h"
#include "players/present_players.h"
#include "net_records/net_player_table.h"
#include "matchmaking/net_player_objects.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Prepares the guest memory words of the multiplayer set-up screens each time one is entered. The
// per-player state sits in parallel tables of four words, one word per set-up player, so clearing
// a screen means zeroing the flags and tables it uses. The character select entry runs
// CharacterTaken to move players off characters that are not on offer, and the two predicates read
// the same tables. Each screen entry finishes with EnsureMenuModel, while the player card's entry
// reads its character from the set-up table through the network player object.
constexpr uint32_t kCountStage = 17, kCountHookValue = 33;
constexpr uint32_t kNoFixedType = 6;

uint32_t player_word(uint32_t table, uint32_t k) { return table + 4 * k; }

void clear_four(uint8_t* base, uint32_t table) {
  for (uint32_t k = 0; k < kSetupPlayers; ++k) Store32(base, player_word(table, k), 0);
}

void clear_screen_flags(uint8_t* base) {
  for (uint32_t w : {kMenuAltChosen, kMenuConfirmed, kMenuBackChosen, kBackHighlight, kPointerOnPrompt2,
                     kPointerOnPrompt1})
    Store32(base, w, 0);
}

// The players the predicates walk: the set-up count, never past the four
// tables' words.
uint32_t walked_players(const uint8_t* base) {
  // Read as signed so that a negative count walks nobody: -1 gives 0, 3 gives 3 and 6 gives 4.
  const int32_t n = LoadS32(base, kFrontEndPlayerCount);
  return n <= 0 ? 0 : n > static_cast<int32_t>(kSetupPlayers) ? kSetupPlayers : static_cast<uint32_t>(n);
}


}  // namespace

// A walked player holding c blocks it while the has-chosen word is 0 or once the confirmed word is
// set. A player who has chosen but not yet confirmed does not block it.
TB_GUEST_SIGNED_FUNCTION(CharacterTaken, int32_t c) {
  uint32_t taken = 0;
  for (uint32_t i = 0; i < walked_players(base); ++i) {
    if (LoadS32(base, player_word(kPlayerCharacter, i)) != c) continue;
    if (Load32(base, player_word(kSetupPlayerHasChosen, i)) == 0 ||
        Load32(base, player_word(kSetupPlayerConfirmed, i)) != 0)
      taken = 1;
  }
  return taken;
}

// Stricter than CharacterTaken: the player must be confirmed, and both the character and the
// appearance word must equal c.
TB_GUEST_SIGNED_FUNCTION(CharacterPairTaken, int32_t c) {
  uint32_t taken = 0;
  for (uint32_t i = 0; i < walked_players(base); ++i)
    if (Load32(base, player_word(kSetupPlayerConfirmed, i)) != 0 &&
        LoadS32(base, player_word(kPlayerCharacter, i)) == c && LoadS32(base, player_word(kPlayerAppearance, i)) == c)
      taken = 1;
  return taken;
}

TB_GUEST_SIGNED_FUNCTION(CharacterSelectEnter) {
  clear_screen_flags(base);
  if (Load32(base, kSelectableCharacterCount) != kAllCharactersOffered) {
    if (slots::StageCompletionAnyPlayer.Call(ctx, base, kCountStage, 0u) == 3) {
      // The hook works on a stack copy of 33, and the first of the pair is that word as the hook
      // left it; the hook's own answer is not used.
      Store32(base, kSelectableCharacterCount, screen::ThroughHook(ctx, base, slots::FrontEndValue50Hook, kCountHookValue).first);
    } else {
      Store32(base, kSelectableCharacterCount, kOfferedCharacters);
      for (uint32_t k = 0; k < kSetupPlayers; ++k) {
        // Players whose character is still on offer keep it.
        if (LoadS32(base, player_word(kPlayerCharacter, k)) < static_cast<int32_t>(kOfferedCharacters)) continue;
        // The player being moved holds an index outside the offer, so it cannot block its own
        // search. The new character is stored at once, which lets the search for the next walked
        // player see it as held.
        uint32_t c = 0;
        while (c < kOfferedCharacters && slots::CharacterTaken.Call(ctx, base, static_cast<int32_t>(c)) != 0) ++c;
        Store32(base, player_word(kPlayerCharacter, k), c);
      }
    }
  }
  // Cleared after the search above, because CharacterTaken reads the confirmed and has-chosen
  // tables.
  for (uint32_t t : {kSetupPlayerConfirmFrames, kSetupPlayerConfirmed, kSetupPlayerHasChosen, kSetupPlayerStickHeld})
    clear_four(base, t);
  // Both browse words are seeded after any reassignment, so browsing starts on the character the
  // player now holds.
  for (uint32_t k = 0; k < kSetupPlayers; ++k) {
    const uint32_t c = Load32(base, player_word(kPlayerCharacter, k));
    Store32(base, player_word(kCharacterBrowse, k), c);
    Store32(base, player_word(kCharacterBrowseShown, k), c);
  }
  Store32(base, kSetupReadyFrames, 0);
  EnsureMenuModel(ctx, base);
}

// Confirmations start afresh, but the character words are left alone, so earlier choices carry
// over.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen17Enter) {
  clear_screen_flags(base);
  clear_four(base, kSetupPlayerStickFree);
  clear_four(base, kSetupPlayerConfirmed);
  Store32(base, kSetupReadyFrames, 0);
  EnsureMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen18Enter) {
  for (uint32_t k = 0; k < kSetupPlayers; ++k) Store32(base, player_word(kControlSetupRow, k), 2);
  clear_screen_flags(base);
  clear_four(base, kSetupPlayerStickFree);
  clear_four(base, kSetupPlayerConfirmed);
  Store32(base, kSetupReadyFrames, 0);
  EnsureMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen19Enter) {
  clear_screen_flags(base);
  Store32(base, kScreen19Highlight, static_cast<uint32_t>(-1));
  EnsureMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(Screens20And32Enter) {
  clear_screen_flags(base);
  EnsureMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen21Enter) {
  clear_screen_flags(base);
  // Both low option bits start set, except for game type 6, which starts with none.
  Store32(base, kScreen21OptionBits, Load32(base, kGameTypeIndex) == kNoFixedType ? 0 : 3);
  Store32(base, kScreen21BlinkCounter, 0);
  EnsureMenuModel(ctx, base);
}

// The object's player number indexes the four set-up tables only when it
// names a set-up player; any other number shows character 0.
TB_GUEST_SIGNED_FUNCTION(PlayerCardEnter) {
  const uint32_t object = slots::FindNetPlayerStateForPlayer.Call(ctx, base, Load32(base, kPointerLobbyPlayer));
  Store32(base, kPlayerCardObject, object);
  StoreF32(base, kFrontEndCursorX, ImageFloat(base, kConstB7C));
  StoreF32(base, kFrontEndCursorY, ImageFloat(base, kConstB7C));
  auto character = [&]() -> uint32_t {
    // The comparison is unsigned, so a negative player number also fails it and takes the 0
    // branch.
    const uint32_t n = slots::NetPlayerSettingGet.Call(ctx, base, object);
    return n < kSetupPlayers ? Load32(base, player_word(kPlayerCharacter, n)) : 0;
  };
  Store32(base, kPlayerCardCharacter, character());
  const uint32_t shown = character();
  Store32(base, kPlayerCardWordB, 0);
  // One word is cleared here, the table's first, where the set-up screens clear all four.
  Store32(base, kSetupPlayerStickFree, 0);
  Store32(base, kPlayerCardWordA, shown);
}
