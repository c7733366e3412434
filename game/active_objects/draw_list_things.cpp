// The drawing of the view-ordered thing list room by room: each thing is
// drawn in the first of its rooms that the pass draws, in the pass its flag
// byte chooses, by the kind of thing.
#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "active_objects/position_queries.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "active_objects/upper_calls.h"
#include "active_objects/draw_list_things.h"
#include "world_geometry/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

constexpr int32_t kStageWithoutFirstPass = 54;
constexpr uint8_t kSecondDrawing = 0x20;
constexpr uint32_t kRoomListWords = kMaxThingRooms + 1;

bool belongs_to_room(PPCContext& ctx, uint8_t* base, uint32_t thing, uint32_t rooms, int32_t room) {
  slots::PositionRoomList.Call(ctx, base, thing, rooms);
  for (uint32_t k = 0; k < kRoomListWords; ++k) {
    const int32_t r = static_cast<int32_t>(Load32(base, rooms + 4 * k));
    if (r < 0) return false;
    if (Load8(base, kRoomStateTable + kDrawPassRoomSize * static_cast<uint32_t>(r)) != 0) return r == room;
  }
  return false;
}

void draw(PPCContext& ctx, uint8_t* base, uint32_t thing, uint32_t mode) {
  switch (Load8(base, thing)) {
    case kThingCharacter: ActiveObjectsCallsUp().draw_character_model.Call(ctx, base, thing, mode); break;
    case kThingObject:
    case kThingDoor:
    case kThingModelObject:
      slots::DrawPlacedObject.Call(ctx, base, thing, mode, 0u);
      break;
    case kThingExplosion: ActiveObjectsCallsUp().draw_explosion_flames.Call(ctx, base, thing, mode); break;
    case kThingEffect: ActiveObjectsCallsUp().draw_sprite_effect.Call(ctx, base, thing, mode); break;
    case kThingPlayerBody: ActiveObjectsCallsUp().player_body_draw.Call(ctx, base, thing, mode); break;
    default:
      break;
  }
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DrawListThingStep, int32_t room, int32_t pass) {
  if (static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kStageWithoutFirstPass) {
    if (pass == 0) return;
    if (pass == 2) pass = 0;
  }
  GuestFrame frame(ctx, 4 * kRoomListWords);
  const uint32_t rooms = frame.locals();
  if (pass == 0 || pass == 2) {
    // Nearest first.
    for (uint32_t at = Load32(base, kGatheredEnd); at > kGatheredPositions;) {
      at -= 4;
      const uint32_t thing = Load32(base, at);
      if (thing == 0) continue;
      const uint8_t flags = View<PositionRecord>(base, thing).flags;
      const bool wanted = pass == 0 ? (flags & (kPositionFlagPassChoice | kSecondDrawing)) == 0
                                    : (flags & kPositionFlagPassChoice) != 0 && (flags & kSecondDrawing) == 0;
      if (wanted && belongs_to_room(ctx, base, thing, rooms, room)) draw(ctx, base, thing, 0);
    }
    return;
  }
  // Farthest first; a drawing may change the list, so its end is read anew.
  for (uint32_t at = kGatheredPositions; at < Load32(base, kGatheredEnd); at += 4) {
    const uint32_t thing = Load32(base, at);
    if (thing == 0 || !belongs_to_room(ctx, base, thing, rooms, room)) continue;
    if (View<PositionRecord>(base, thing).flags & kSecondDrawing) draw(ctx, base, thing, 0);
    draw(ctx, base, thing, 1);
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_draw_list_thing_step{tb::WorldGeometryCallsUp().draw_list_thing_step,
                                                     tb::slots::DrawListThingStep};
}  // namespace
