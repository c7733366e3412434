// Accessors of the stage settings table: the current stage's record, and
// the front end's stage pictures by stage number.
#include "world_geometry/collision_tiles.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_settings.h"
#include "render_draw/upper_calls.h"

using namespace tb;

namespace {

// The current stage's record, or 0 for a stage the table has no record of.
uint32_t current_record(const uint8_t* base) {
  const int32_t index = static_cast<int32_t>(Load32(base, kCurrentStageIndex));
  if (index < 0 || index >= static_cast<int32_t>(kStageSettingsCount)) return 0;
  return kStageSettingsTable + sizeof(StageSettings) * static_cast<uint32_t>(index);
}

}  // namespace

// A stage the table does not hold gets the default picture, not the bytes
// before the table.
TB_GUEST_SIGNED_FUNCTION(StageSettingsPicture, int32_t key) {
  uint32_t picture = kDefaultStagePicture;
  for (uint32_t i = 0; key != -1 && i < kStageSettingsCount; ++i) {
    const uint32_t record = kStageSettingsTable + sizeof(StageSettings) * i;
    if (View<StageSettings>(base, record).key == key) {
      picture = record + offsetof(StageSettings, picture);
      break;
    }
  }
  return picture;
}

TB_GUEST_SIGNED_FUNCTION(CurrentStageFloat12) { return LoadF32(base, kCurrentStageFloat12); }

// Without a record the ratio is 1 and the words 0.
TB_GUEST_SIGNED_FUNCTION(CurrentStageRatio) {
  const uint32_t record = current_record(base);
  if (record == 0) {
    return CollisionUnit(base);
  }
  const auto& s = View<StageSettings>(base, record);
  return s.float16.get() / s.scale.get();
}

TB_GUEST_SIGNED_FUNCTION(CurrentStageWord24) {
  const uint32_t record = current_record(base);
  return record == 0 ? 0u : static_cast<uint32_t>(View<StageSettings>(base, record).one_player.get());
}

TB_GUEST_SIGNED_FUNCTION(CurrentStageWord28) {
  const uint32_t record = current_record(base);
  return record == 0 ? 0u : static_cast<uint32_t>(View<StageSettings>(base, record).several_players.get());
}

namespace {
// The front end's texture load takes the stages' pictures.
const tb::UpperRoutineFill fill_stage_settings_picture{tb::DrawCallsUp().stage_settings_picture, tb::slots::StageSettingsPicture};
}  // namespace
