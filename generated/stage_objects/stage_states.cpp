// The stage states' share of the stage objects: flagged characters setting
// off armed proximity items every frame, and the stops of the two states'
// looping sounds.
#include "active_objects/world_records.h"
#include "characters/characters.h"
#include "game_audio/game_audio.h"
#include "stage_objects/stage_objects.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint16_t kCharacterTriggersProximity = 0x0200;

void stop_if_playing(PPCContext& ctx, uint8_t* base, uint32_t handle_word) {
  const uint32_t slot = Load32(base, handle_word);
  if (slot != 0 && CallGuest(ctx, base, slots::GetSoundState, {slot}) != 0)
    CallGuest(ctx, base, slots::StopSound, {slot});
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(CharacterProximityTriggers) {
  const int32_t count = static_cast<int32_t>(CallGuest(ctx, base, slots::CharacterSlotCount, {}));
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t chr = CharacterSlotAddress(base, i);
    if (Load32(base, chr + 28) == 0 || (Load16(base, chr + 18) & kCharacterTriggersProximity) == 0) continue;
    CallGuest(ctx, base, slots::CharacterReferencePoint, {chr, point});
    CallGuest(ctx, base, slots::ProximityItemTrigger, {point});
  }
}

TB_GUEST_FUNCTION(StopStageStateB) { stop_if_playing(ctx, base, kStageStateBSound); }

TB_GUEST_FUNCTION(StopStageStates) {
  TB_CALL(StopStageStateA);
  TB_CALL(StopStageStateB);
}
