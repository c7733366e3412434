// Input: three control bytes (players, the selector of this game, the spawn
// pick's answer), then the list as big-endian words; an end entry follows the
// input. Each present player runs the stage set-up, then the last one
// respawns.
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "active_objects/pending_entries.h"
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "net_transport/net_transport.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "player_control/player_view.h"
#include "player_control/spawn_points.h"
#include "player_control/view_steps.h"
#include "player_control/view_update.h"
#include "player_support/player_support.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;

constexpr uint32_t kList = 0x3C000000, kPads = 0x3C100000, kRecords = 0x3C200000, kBodies = 0x3C300000;
constexpr uint32_t kRecordBytes = 0x4000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr size_t kInputMax = 4096;

// The replacement functions capture nothing, so what they reply must live at namespace scope. The
// whole record is assigned anew for each input, which also sets the count of bodies handed out
// back to zero.
struct Answers {
  uint32_t players = 1, selector = 0, pick = 0, index = 0, bodies = 0;
};
Answers answers;
uint8_t* g_base = nullptr;

void install() {
  g_base = fuzz::GuestMemoryForRun();
  rex::GetLogger("player")->set_level(spdlog::level::off);
  // Clears both the integer and the floating-point result register, so one function serves slots
  // of either return type.
  const auto zero = [](PPCContext& c, uint8_t*) { c.r3.u64 = 0, c.f1.f64 = 0; };
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::CurrentStage, &slots::GiveInventoryItem, &slots::GiveInventoryPair, &slots::GivePlayerAmmo,
        &slots::AssetLoadOnce, &slots::PlayerStageSetupLeaf, &slots::ResetPlayerMessages, &slots::ActiveListAppend,
        &slots::SetPositionFlag4, &slots::PlayerViewUpdate, &slots::AltControlProbe, &slots::AngleOfVector2,
        &slots::SnapPointToTiles, &slots::RandomInt, &slots::PlayerSpawnSetup, &slots::HandStartAction,
        &slots::PlayerBodyModelStep, &slots::IsNetworkGame, &slots::NetModeGet})
    rex::SetDouble(*s, zero);
  rex::SetDouble(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x3C400000u + c.r3.u32; });
  rex::SetDouble(slots::TimedSpriteWordPick, [](PPCContext& c, uint8_t*) { c.r3.u64 = answers.selector; });
  rex::SetDouble(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = answers.players; });
  rex::SetDouble(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = answers.index; });
  rex::SetDouble(slots::PlayerSpawnPointPick, [](PPCContext& c, uint8_t*) { c.r3.u64 = answers.pick; });
  // Hands out three bodies, 0x3C300000, 0x3C300100 and 0x3C300200, then replies 0, so code that
  // asks a fourth time meets an exhausted supply.
  rex::SetDouble(slots::TakeFreePosition, [](PPCContext& c, uint8_t*) {
    c.r3.u64 = answers.bodies < 3 ? kBodies + 0x100 * answers.bodies++ : 0;
  });
}

void call(PPCContext& ctx, const rex::GuestFunctionSlot& slot) {
  ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(ctx, g_base, slot, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > kInputMax) return 0;
  if (g_base == nullptr) install();
  uint8_t* base = g_base;
  // A first byte of 5 gives 1 + 5 % 4 = 2 players. The pick stays unreduced, so it can be any
  // value from 0 to 255.
  answers = {1u + data[0] % 4u, data[1] % 4u, data[2], 0, 0};
  const size_t words = (size - 3) / 4;
  for (size_t i = 0; i < words; ++i) {
    const uint8_t* w = data + 3 + 4 * i;
    Store32(base, kList + 4 * static_cast<uint32_t>(i),
            uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3]);
  }
  // Ends the list right after the last whole word, which hides words left by a longer earlier
  // input. Up to three trailing bytes are dropped: 12 input bytes give (12 - 3) / 4 = 2 words.
  Store32(base, kList + 4 * static_cast<uint32_t>(words), life::kSetupEnd);
  Store32(base, life::kPlayerSetupListWord, kList);
  Store32(base, tb::kSetupPadsWord, kPads);
  Store32(base, tb::kBodyPoseList, 0);
  std::memset(rex::GuestToHost(base, kRecords), 0, 4 * kRecordBytes);
  // Clears one word more than the table holds. That extra word is the guard tested at the end.
  std::memset(rex::GuestToHost(base, life::kSpawnPads), 0, 4 * (life::kSpawnPadCapacity + 1));
  PPCContext ctx{};
  for (uint32_t i = 0; i < answers.players; ++i) Store32(base, kPlayerRecords + 4 * i, kRecords + kRecordBytes * i);
  for (uint32_t i = 0; i < answers.players; ++i) {
    // The index reply and the three guest words below must name the same player, since the code
    // under test can read either.
    answers.index = i;
    Store32(base, kCurrentPlayerWord, kRecords + kRecordBytes * i);
    Store32(base, kControlPlayerIndex, i);
    Store32(base, kMissionStats, kPlayerStatsRecords + kPlayerStatsRecordSize * i);
    call(ctx, slots::PlayerStageSetup);
  }
  call(ctx, slots::PlayerRespawn);
  // The pad table keeps to its places.
  if (Load32(base, life::kSpawnPads + 4 * life::kSpawnPadCapacity) != 0) __builtin_trap();
  // A completely full table passes, as the count may equal the capacity.
  if (static_cast<int32_t>(Load32(base, life::kSpawnPadCount)) > static_cast<int32_t>(life::kSpawnPadCapacity))
    __builtin_trap();
  return 0;
}
