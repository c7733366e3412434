// The current player's start values for a life, the spawn pad table's
// accessors and the choice of the pad a player starts on.
#include <algorithm>
#include <cmath>

#include "world_records/world_records.h"
#include "consolelib/crt.h"
#include "game_setup/game_setup.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/player_life.h"
#include "player_control/spawn_points.h"
#include "players/player_record.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "players/profile_progress.h"
#include "rex/logging.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"

namespace tb {
namespace {

using life::kSpawnPadCapacity;
using life::kSpawnPadCount;
using life::kSpawnPads;

// Resets the current player's record from a table of offsets and values, and picks a spawn pad by
// walking the pad table from a random start. The pick returns a pad index, not an address;
// GetSpawnPad turns such an index into the pad's address. Both limit the stored count to the
// table's capacity through UsablePadCount. The walk keeps its position in the player's record and
// tries each pad against a strict distance first, then against a loose one, before it settles for
// a random pad.
constexpr uint32_t kStartPitch = 0x82003AF0;

// A start value: a word, or a float copied from the image.
struct StartValue {
  // kWord, kHalf and kByte store the value itself in 4, 2 or 1 bytes; kImage loads a float from
  // the image at run time and stores that.
  enum Kind : uint8_t { kWord, kImage, kHalf, kByte } kind;
  // Byte offset from the start of the player record. The rows are raw offsets, so a change to the
  // record's layout must be carried over here by hand.
  uint32_t offset;
  uint32_t value;  // the word, or the image float's address
  uint32_t count = 1;  // consecutive fields of 4 bytes with the same value
};

// For kImage rows these are addresses of floats, not the floats themselves; used in a kWord row
// they would store the address.
constexpr uint32_t Z = kConstA80, U = kConstAD8, T = kImageMinusOne;
// Gaps between rows are deliberate to respect: the reset leaves bytes that no row covers as they
// were. The row at 132 with count 5 fills 132, 136, 140, 144 and 148, and the next row takes over
// at 152.
constexpr StartValue kStartValues[] = {
    {StartValue::kWord, 128, 0},       {StartValue::kImage, 132, Z, 5}, {StartValue::kImage, 152, U},
    {StartValue::kImage, 156, Z},      {StartValue::kImage, 160, U},    {StartValue::kImage, 164, Z, 4},
    {StartValue::kWord, 180, 0},       {StartValue::kImage, 184, Z, 9}, {StartValue::kImage, 392, Z, 2},
    {StartValue::kWord, 400, 0},       {StartValue::kImage, 404, Z},    {StartValue::kWord, 408, 0},
    {StartValue::kImage, 412, Z},      {StartValue::kWord, 416, 2},     {StartValue::kImage, 420, Z, 2},
    {StartValue::kWord, 432, 1},       {StartValue::kWord, 468, 0, 2},  {StartValue::kWord, 480, 0},
    {StartValue::kImage, 484, U},      {StartValue::kImage, 488, Z},    {StartValue::kImage, 492, U},
    {StartValue::kImage, 496, Z},      {StartValue::kImage, 500, U},    {StartValue::kImage, 504, Z},
    {StartValue::kImage, 508, T, 2},   {StartValue::kWord, 524, 0, 4},  {StartValue::kWord, 540, 1, 2},
    {StartValue::kWord, 548, 0},       {StartValue::kWord, 552, 1},     {StartValue::kWord, 556, 0},
    {StartValue::kWord, 564, 1},       {StartValue::kImage, 568, Z},    {StartValue::kWord, 572, 0},
    {StartValue::kWord, 576, 0xFFFFFFFF}, {StartValue::kWord, 580, 1},  {StartValue::kImage, 584, Z},
    {StartValue::kWord, 588, 0},       {StartValue::kWord, 592, 0xFFFFFFFF}, {StartValue::kImage, 600, Z},
    {StartValue::kImage, 604, U},      {StartValue::kImage, 608, Z},    {StartValue::kImage, 612, kStartPitch},
    {StartValue::kImage, 620, Z},      {StartValue::kImage, 624, U},    {StartValue::kImage, 628, Z, 4},
    {StartValue::kImage, 644, U},      {StartValue::kWord, 648, 0},     {StartValue::kImage, 652, Z, 8},
    {StartValue::kImage, 684, T, 2},   {StartValue::kImage, 692, Z, 3}, {StartValue::kWord, 704, 0},
    {StartValue::kWord, 736, 0, 3},    {StartValue::kWord, 748, 1},     {StartValue::kWord, 752, 0},
    {StartValue::kWord, 800, 0, 2},    {StartValue::kImage, 808, Z, 5}, {StartValue::kWord, 828, 0},
    {StartValue::kWord, 836, 0},       {StartValue::kImage, 840, Z},    {StartValue::kWord, 1240, 0, 2},
    {StartValue::kImage, 1260, Z, 2},  {StartValue::kImage, 1268, U},   {StartValue::kWord, 1272, 255, 3},
    {StartValue::kImage, 1284, Z},     {StartValue::kImage, 1288, T, 2}, {StartValue::kWord, 1296, 255, 6},
    {StartValue::kImage, 1320, Z, 2},  {StartValue::kWord, 1364, 2},    {StartValue::kWord, 1368, 0},
    {StartValue::kImage, 4892, Z, 3},  {StartValue::kImage, 8256, kConst3864}, {StartValue::kWord, 8316, 2},
    {StartValue::kHalf, 8324, 0xFFFF}, {StartValue::kImage, 8328, Z, 2}, {StartValue::kImage, 8396, Z},
    {StartValue::kWord, 8428, 0, 2},   {StartValue::kImage, 8512, Z, 2}, {StartValue::kByte, 8520, 0},
    {StartValue::kWord, 8524, 8},
};

// The pads the table really holds: a count beyond the table's places reads
// no further than its last place.
int32_t UsablePadCount(const uint8_t* base) {
  // The comparison is signed, so a stored count with its top bit set comes out negative, and
  // callers treat it as an empty table.
  return std::min(static_cast<int32_t>(Load32(base, kSpawnPadCount)), static_cast<int32_t>(kSpawnPadCapacity));
}

// Height is left out, so a body directly above or below a pad counts as standing on it. Offsets of
// 3 in x and 4 in z give 5.
float HorizontalDistance(const uint8_t* base, uint32_t body, uint32_t pad) {
  auto& b = View<PositionRecord>(base, body);
  const auto& p = View<StagePad>(base, pad);
  const float dx = b.x - p.position[0];
  const float dz = b.z - p.position[2];
  const float dx2 = dx * dx;
  return std::sqrt(std::fmaf(dz, dz, dx2));
}

// True when no other player's body stands nearer the pad than `limit`.
bool PadIsClear(const uint8_t* base, uint32_t pad, uint32_t me, int32_t players, float limit) {
  for (int32_t w = 0; w < players && w < static_cast<int32_t>(kMaxLocalPlayers); ++w) {
    // The player being placed may still have a body near a pad, and it must not block its own
    // choice.
    if (static_cast<uint32_t>(w) == me) continue;
    const uint32_t record = PlayerRecordAddress(base, static_cast<uint32_t>(w));
    const uint32_t body = record != 0 ? View<PlayerRecord>(base, record).body_object.get() : 0;
    // A player without a record or a body takes up no room, so it cannot block a pad.
    if (body == 0) {
      rex::GetLogger("player")->debug("Spawn choice: player {} has no body", w + 1);
      continue;
    }
    // A body at exactly the limit does not block the pad; one such body nearer than that is enough
    // to refuse it.
    if (HorizontalDistance(base, body, pad) < limit) return false;
  }
  return true;
}

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(PlayerSpawnSetup) {
  // With fewer than two players the control layout is left untouched; otherwise the layout looked
  // up for this player's index is applied again for the new life.
  if (static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) >= 2) {
    const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
    const uint32_t layout = slots::GetPlayerControlLayout.Call(ctx, base, index);
    slots::SetCurrentPlayerControlLayout.Call(ctx, base, layout);
  }
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  for (const StartValue& v : kStartValues) {
    for (uint32_t k = 0; k < v.count; ++k) {
      // Repeated fields are always 4 bytes apart, whatever the kind, so a half or byte row with a
      // count above 1 would leave gaps.
      const uint32_t at = v.offset + 4 * k;
      switch (v.kind) {
        case StartValue::kWord: Store32(base, player + at, v.value); break;
        case StartValue::kImage: StoreF32(base, player + at, ImageFloat(base, v.value)); break;
        case StartValue::kHalf: Store16(base, player + at, static_cast<uint16_t>(v.value)); break;
        case StartValue::kByte: Store8(base, player + at, static_cast<uint8_t>(v.value)); break;
      }
    }
  }
  // Stored after the table loop so that no row can overwrite it: the start pitch moved up by one
  // full turn.
  pl.tilt_input = ImageFloat(base, kStartPitch) + ImageFloat(base, kFullTurnDegrees);
}

TB_GUEST_SIGNED_FUNCTION(GetSpawnPad, int32_t n) {
  // A negative index, or one at or past the usable count, gives 0 instead of reading outside the
  // table.
  return n >= 0 && n < UsablePadCount(base) ? Load32(base, kSpawnPads + 4 * static_cast<uint32_t>(n)) : 0;
}

// This is the stored count without the capacity limit, so it can be larger than the range of
// indices GetSpawnPad accepts.
TB_GUEST_SIGNED_FUNCTION(GetSpawnPadCount) { return Load32(base, kSpawnPadCount); }

// Besides returning an index, this updates the last pad tried in the player's record. With one
// player there is no other body to check, so the pad after the random start is taken at once.
TB_GUEST_SIGNED_FUNCTION(PlayerSpawnPointPick) {
  const uint32_t me = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const int32_t players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  auto& last_tried = CurrentPlayerRecord(base).last_spawn_tried;
  const int32_t count = UsablePadCount(base);
  if (count <= 0) {
    // No pad to choose from: index 0, which the placement turns into the
    // origin when the table is empty.
    rex::GetLogger("player")->warn("Spawn choice for player {}: the stage has no spawn pads", me + 1);
    return 0;
  }
  const int32_t start = static_cast<int32_t>(CallGuest(ctx, base, slots::CrtRand, {})) % count;
  last_tried = start;
  rex::GetLogger("player")->debug("Spawn choice for player {}: random start {}", me + 1, start);

  const float strict = ImageFloat(base, kConst371C), loose = ImageFloat(base, kConstB80);
  // Two full rounds: with 5 pads, tries 0 to 4 use the strict limit and 5 to 9 the loose one. The
  // start pad comes last in each round, because the walk steps on before it tests.
  for (int32_t tries = 0; tries < 2 * count; ++tries) {
    // A stale index from a table that has since shrunk still walks the pads
    // in order.
    const int32_t last = last_tried;
    // The inner remainders fold any stored value into 0 to count - 1 before stepping. With 5 pads,
    // 4 wraps to 0, 7 folds to 2 and gives 3, and -1 folds to 4 and gives 0.
    const int32_t candidate = ((last % count + count) % count + 1) % count;
    // Stored before the test, so the next try moves on even when this pad is refused.
    last_tried = candidate;
    const uint32_t pad = Load32(base, kSpawnPads + 4 * static_cast<uint32_t>(candidate));
    if (players <= 0 || PadIsClear(base, pad, me, players, tries < count ? strict : loose)) {
      return static_cast<uint32_t>(candidate);
    }
  }
  rex::GetLogger("player")->debug("Spawn choice for player {}: every pad is taken, a random one", me + 1);
  // No distance is checked here, so the player may start close to another one. The unsigned
  // remainder keeps the index in range even when the random word has its top bit set.
  return life::RandomWord(ctx, base) % static_cast<uint32_t>(count);
}
