// The local users of a split-screen set-up and the per-player set-up tables:
// which user plays which player index, each player's character row and row
// of the player value table.
#include "game_setup/game_setup.h"

using namespace tb;

namespace {

constexpr uint32_t kUsers = 4;
// The value row given to player slots that nobody occupies.
constexpr int32_t kFreeValueRow = 5;

int32_t user_player(const uint8_t* base, uint32_t u) { return LoadS32(base, kUserPlayerIndex + 4 * u); }

// A negative character entry means the player shows its own index's row; so
// does one past the table, which the set-up screens could otherwise leave.
uint32_t character_row(const uint8_t* base, uint32_t p) {
  const int32_t c = LoadS32(base, kPlayerCharacter + 4 * p);
  // Accepts 0 to 63 only. For player 2, an entry of -1 or 64 gives row 2, while an entry of 7
  // gives row 7.
  return c >= 0 && static_cast<uint32_t>(c) < kCharacterRows ? static_cast<uint32_t>(c) : p;
}

const CharacterRow& row_of(const uint8_t* base, uint32_t p) {
  return View<CharacterRow>(base, kCharacterTable + 12 * character_row(base, p));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AssignedUserCount) {
  uint32_t n = 0;
  if (Load8(base, kUserAssignmentActive) != 0)
    for (uint32_t u = 0; u < kUsers; ++u) n += user_player(base, u) != -1 ? 1 : 0;
  return n;
}

// Searches the table backwards, as it is indexed by user: with the words 0, -1, 1, -1, player 1
// belongs to user 2.
TB_GUEST_SIGNED_FUNCTION(LocalUserIndexForPlayer, int32_t player) {
  if (Load8(base, kUserAssignmentActive) != 0)
    for (uint32_t u = 0; u < kUsers; ++u)
      if (user_player(base, u) == player) return static_cast<int32_t>(u);
  return -1;
}

// The count of users already in becomes the new player's index, which is free only while the
// indices are dense; the compaction at the end keeps them so. The assignment byte has to be set
// first, because the count is 0 without it. A user who already has a player is left alone.
TB_GUEST_SIGNED_FUNCTION(AssignUserToPlayer, uint32_t u) {
  if (user_player(base, u) != -1) return;
  const uint32_t k = slots::AssignedUserCount.Call(ctx, base);
  Store32(base, kUserPlayerIndex + 4 * u, k);
  uint32_t c = u;
  // Tries row u first and moves on, modulo 4, when an earlier player shows it. The search restarts
  // at player 0 because the new candidate may clash with a player already passed. With players on
  // rows 1 and 0, user 0 goes from 0 to 1 to 2 and takes row 2.
  for (uint32_t j = 0; j < k;) {
    if (character_row(base, j) == c) {
      c = (c + 1) % kUsers;
      j = 0;
    } else {
      ++j;
    }
  }
  Store32(base, kPlayerCharacter + 4 * k, c);
  slots::CompactUserAssignment.Call(ctx, base);
}

// Collects everything in local arrays before storing, since a new index may be the old index of a
// user not yet handled. User words -1, 2, 0, -1 become -1, 0, 1, -1: user 1 turns into player 0
// with old player 2's character and value row, and user 2 into player 1 with those of old player
// 0.
TB_GUEST_SIGNED_FUNCTION(CompactUserAssignment) {
  int32_t users[kUsers], characters[kUsers], values[kUsers];
  for (uint32_t i = 0; i < kUsers; ++i) users[i] = characters[i] = -1, values[i] = kFreeValueRow;
  uint32_t n = 0;
  for (uint32_t u = 0; u < kUsers; ++u) {
    const int32_t q = user_player(base, u);
    if (q == -1) continue;
    users[u] = static_cast<int32_t>(n);
    // The player keeps the character it showed under its old index.
    characters[n] = static_cast<int32_t>(character_row(base, static_cast<uint32_t>(q)));
    values[n] = LoadS32(base, kPlayerValueRow + 4 * static_cast<uint32_t>(q));
    ++n;
  }
  // Writes all four slots, so places left by departed players return to -1, -1 and the free value
  // row.
  for (uint32_t i = 0; i < kUsers; ++i) {
    Store32(base, kUserPlayerIndex + 4 * i, static_cast<uint32_t>(users[i]));
    Store32(base, kPlayerValueRow + 4 * i, static_cast<uint32_t>(values[i]));
    Store32(base, kPlayerCharacter + 4 * i, static_cast<uint32_t>(characters[i]));
  }
}

TB_GUEST_SIGNED_FUNCTION(PlayerCharacterByte2,
                         uint32_t arg1) { return static_cast<uint32_t>(row_of(base, arg1).byte2); }
TB_GUEST_SIGNED_FUNCTION(PlayerCharacterByte3,
                         uint32_t arg1) { return static_cast<uint32_t>(row_of(base, arg1).byte3); }
TB_GUEST_SIGNED_FUNCTION(PlayerCharacterHalf4,
                         uint32_t arg1) { return static_cast<uint32_t>(row_of(base, arg1).half4); }
TB_GUEST_SIGNED_FUNCTION(PlayerCharacterHalf6,
                         uint32_t arg1) { return static_cast<uint32_t>(row_of(base, arg1).half6); }

TB_GUEST_SIGNED_FUNCTION(PlayerCharacterFloat, uint32_t arg1) {
  const bool own = (Load8(base, kSetupFlagsByte) >> 5) & 1;
  return own ? static_cast<float>(row_of(base, arg1).value) : ImageFloat(base, kConstAD8);
}

TB_GUEST_SIGNED_FUNCTION(PlayerValueRowFloat, uint32_t arg1) {
  const uint32_t row = Load32(base, kPlayerValueRow + 4 * arg1);
  // The float is the second word of an 8-byte row, so row 5 is read at offset 44.
  return LoadF32(base, kPlayerValueTable + 8 * row + 4);
}
