// The stage objects by graphics mode, the portal switch, room texts for
// diagnostics and the debug menu's step to the previous or next stage.
#include "consolelib/crt.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "world_geometry/room_data.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"

using namespace tb;
using namespace tb::tiles;

namespace {

constexpr uint32_t kRoomTextSize = 9, kRoomTextCount = 10;
constexpr uint32_t kRoomTextFormat = 0x820068B4;

uint32_t stage_object(const uint8_t* base, uint32_t n) { return Load32(base, kStageObjects + 4 * (n - 1)); }

uint32_t portal_count(const uint8_t* base) {
  uint32_t n = 0;
  while (n < kMaxPortals && Load32(base, Load32(base, kPortalTable) + 8 * n) != 0) ++n;
  return n;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StageResourceForMode, uint32_t arg1) { return stage_object(base, (arg1 & 0xFF) != 0 ? 1 : 3); }
TB_GUEST_SIGNED_FUNCTION(StageModelForMode, uint32_t arg1) { return stage_object(base, (arg1 & 0xFF) != 0 ? 2 : 5); }
TB_GUEST_SIGNED_FUNCTION(StageResourceFourForMode,
                         uint32_t arg1) { return (arg1 & 0xFF) != 0 ? 0 : stage_object(base, 4); }

// An index the table does not hold (an object with no portal passes -1)
// changes nothing.
TB_GUEST_SIGNED_FUNCTION(SetPortalOpen, int32_t portal, uint32_t arg2) {
  const bool open = arg2 != 0;
  if (portal < 0 || static_cast<uint32_t>(portal) >= portal_count(base)) {
    Log()->debug("Stage rooms: portal {} is not in the table; left as it is", portal);
    return;
  }
  auto e = Portal(base, static_cast<uint32_t>(portal));
  e.flags = static_cast<uint8_t>((e.flags | kPortalClosed) ^ (open ? kPortalClosed : 0));
  StorePortal(base, static_cast<uint32_t>(portal), e);
}

TB_GUEST_SIGNED_FUNCTION(RoomDebugText, int32_t room) {
  const uint32_t slot = (Load32(base, kRoomTextSlot) + 1) % kRoomTextCount;
  Store32(base, kRoomTextSlot, slot);
  const uint32_t buffer = kRoomTextBuffers + kRoomTextSize * slot;
  CallGuest(ctx, base, slots::CrtSnprintf, {buffer, kRoomTextSize, kRoomTextFormat, static_cast<uint32_t>(room)});
  return buffer;
}

// At most one pass round the table: a table with no stage for the present
// players leaves the next stage as it is.
TB_GUEST_SIGNED_FUNCTION(DebugStepStage, int32_t step) {
  const int32_t current = static_cast<int32_t>(slots::CurrentStage.Call(ctx, base));
  int32_t i = -1;
  for (uint32_t k = 0; k < kStageSettingsCount && i < 0; ++k)
    if (View<StageSettings>(base, kStageSettingsTable + 56 * k).key == current) i = static_cast<int32_t>(k);
  for (uint32_t tries = 0; tries < kStageSettingsCount; ++tries) {
    i += step;
    if (i < 0)
      i = kStageSettingsCount - 1;
    else if (i >= static_cast<int32_t>(kStageSettingsCount))
      i = 0;
    const auto& s = View<StageSettings>(base, kStageSettingsTable + 56 * static_cast<uint32_t>(i));
    const bool one = slots::CountPlayers.Call(ctx, base) == 1;
    if ((one ? s.one_player.get() : s.several_players.get()) != 0) {
      slots::SetNextStage.Call(ctx, base, static_cast<uint32_t>(s.key.get()));
      return;
    }
  }
  Log()->warn("Stage rooms: no stage of the table is playable by the present players");
}
