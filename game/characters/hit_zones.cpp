// The zone of a character that a shot struck: the struck extra part's name
// found among the game's zone names.
#include "character_models/animated_model.h"
#include "characters/characters.h"
#include "characters/hit_zones.h"
#include "render_models/render_models.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// g_ZoneNames: name addresses, the zone number being the index; the list
// ends at a zero word.
constexpr uint32_t kZoneNames = 0x82C86CF0;
// The walk's bound, well past the zones that shots tell apart.
constexpr uint32_t kZoneNameLimit = 256;
// Part names are short; a longer compare would only run through other data.
constexpr uint32_t kNameLimit = 256;

// Header fields: the extra parts' names record, their count and the two
// arrays of part words, one per model file set.

bool same_name(const uint8_t* base, uint32_t a, uint32_t b) {
  if (a == b) return true;
  for (uint32_t i = 0; i < kNameLimit; ++i) {
    const uint8_t x = Load8(base, a + i), y = Load8(base, b + i);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// The name of the extra part whose word the hit reported, 0 when the model
// has no such part.
uint32_t part_name(const uint8_t* base, uint32_t header, uint32_t part) {
  const auto& h = View<ModelHeader>(base, header);
  const auto count = static_cast<int32_t>(h.extra_part_count.get());
  const uint32_t parts = h.extra_parts[Load8(base, kGraphicsMode) != 0 ? 0 : 1];
  const uint32_t names = h.joints;
  if (parts == 0 || names == 0 || count <= 0) return 0;
  const uint32_t list = View<ModelJoints>(base, names).extra_part_names;
  if (list == 0) return 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
    if (Load32(base, parts + 4 * i) == part) return Load32(base, list + 4 * i);
  return 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterHitPart, uint32_t character, uint32_t part) {
  auto& ch = View<CharacterRecord>(base, character);
  uint32_t result = 0;
  const uint32_t model = ch.model;
  auto& am = View<AnimatedModel>(base, model);
  if (model == 0) return result;
  const uint32_t name = part_name(base, am.header, part);
  if (name == 0) return result;
  for (uint32_t zone = 0; zone < kZoneNameLimit; ++zone) {
    const uint32_t entry = Load32(base, kZoneNames + 4 * zone);
    if (entry == 0) return result;
    if (same_name(base, entry, name)) {
      return zone;
    }
  }
  return result;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_hit_part{tb::StageObjectsCallsUp().character_hit_part,
                                                   tb::slots::CharacterHitPart};
}  // namespace
