// The order in which the rooms of a player's view are drawn: the stage
// models, then each visible room grouped by portal depth, near to far and
// then far to near, with the world effect lists in between.
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/room_drawing.h"
#include "world_geometry/upper_calls.h"

using namespace tb;

namespace {

constexpr int32_t kTowerStage = 13;  // its top room is drawn with the near rooms
constexpr uint8_t kTowerTopRoom = 35;
constexpr uint32_t kPlayerHeightFactor = 1460, kTowerPlayerHeight = 1468;
constexpr uint32_t kHeightScale = 0x828587E4, kHeightThreshold = 0x828587E0;
constexpr uint32_t kTowerTechniqueName = 0x82006B58;

int32_t visible_count(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kVisibleRoomCount)); }
const VisibleRoom& visible(uint8_t* base, int32_t i) {
  return View<VisibleRoom>(base, kVisibleRoomList + sizeof(VisibleRoom) * static_cast<uint32_t>(i));
}

// One room pass over the entries of depth k; a draw call may change the list,
// so the count is read again after each.
template <typename Draw>
void draw_depth(uint8_t* base, int16_t k, Draw draw) {
  for (int32_t i = 0; i < visible_count(base); ++i)
    if (visible(base, i).depth.get() == k) draw(visible(base, i).room);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawVisibleRooms) { TB_CALL(DrawRoomsForStage); }

TB_GUEST_SIGNED_FUNCTION(DrawRoomsForStage) {
  if (static_cast<int32_t>(Load32(base, kCurrentStageIndex)) == kTowerStage) {
    for (int32_t i = 0; i < visible_count(base); ++i) {
      auto& e = View<VisibleRoom>(base, kVisibleRoomList + sizeof(VisibleRoom) * static_cast<uint32_t>(i));
      if (e.room == kTowerTopRoom) {
        e.depth = static_cast<int16_t>(0);
        break;
      }
    }
    const uint32_t player = Load32(base, kCurrentPlayerWord);
    const float h = std::fma(LoadF32(base, player + kPlayerHeightFactor), LoadF32(base, kHeightScale),
                             LoadF32(base, player + kTowerPlayerHeight));
    const uint32_t below = h < LoadF32(base, kHeightThreshold) ? 1 : 0;
    slots::SelectShaderTechnique.Call(ctx, base, Load32(base, kStageObjects + 8), kTowerTechniqueName,
                                      static_cast<uint8_t>(below));
  }
  TB_CALL(DrawVisibleRoomsByDepth);
}

TB_GUEST_SIGNED_FUNCTION(DrawVisibleRoomsByDepth) {
  int16_t lo = 32767, hi = 0;
  for (int32_t i = 0; i < visible_count(base); ++i) {
    const int16_t d = visible(base, i).depth.get();
    if (d > hi) hi = d;
    if (d < lo) lo = d;
  }
  slots::DrawModelPassesById.Call(ctx, base, uint8_t{0});
  for (int32_t k = lo; k <= hi; ++k)
    draw_depth(base, static_cast<int16_t>(k), [&](uint32_t room) {
      WorldGeometryCallsUp().draw_list_thing_step.Call(ctx, base, static_cast<int32_t>(room), 0);
      WorldGeometryCallsUp().draw_list_thing_step.Call(ctx, base, static_cast<int32_t>(room), 2);
    });
  slots::DrawModelPassesById.Call(ctx, base, uint8_t{1});
  if (slots::GameWord0480.Call(ctx, base) != 0) {
    WorldGeometryCallsUp().draw_room_marks.Call(ctx, base);
    WorldGeometryCallsUp().draw_list_effect_b.Call(ctx, base);
  }
  for (int32_t k = hi; k >= lo; --k)
    draw_depth(base, static_cast<int16_t>(k), [&](uint32_t room) {
      WorldGeometryCallsUp().draw_list_thing_step.Call(ctx, base, static_cast<int32_t>(room), 1);
    });
}

TB_GUEST_SIGNED_FUNCTION(GetVisibleRoomRect, uint32_t room, uint32_t out) {
  for (int32_t i = 0; i < visible_count(base); ++i) {
    const uint32_t at = kVisibleRoomList + sizeof(VisibleRoom) * static_cast<uint32_t>(i);
    if (Load8(base, at) != room) continue;
    for (uint32_t k = 0; k < 4; ++k) Store32(base, out + 4 * k, Load32(base, at + 8 + 4 * k));
    return 1;
  }
  for (uint32_t k = 0; k < 4; ++k) Store32(base, out + 4 * k, Load32(base, kConstA80));
  return 0;
}
