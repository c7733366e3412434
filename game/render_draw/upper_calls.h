#pragma once
// What the draw passes ask of the layers above them: the primary player's
// graphics option (the players), the stage's settings and view range (the
// world), the characters' overlay alpha and the placed things' list (the
// objects), and the port's followed strength of the view effect. Each place
// is filled at start-up
// by the folder that builds its routine (architecture page, "Calls up
// through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct DrawUpperCalls {
  // () -> the primary player's slot, 0 without one.
  UpperRoutine<uint32_t()> primary_player_slot;
  // (slot, option bit) -> 1 when the bit is set; (slot, option bit, value).
  UpperRoutine<uint32_t(uint32_t, int32_t)> test_player_option_bit;
  UpperRoutine<void(uint32_t, int32_t, uint32_t)> set_player_option_bit;
  // (stage key, -1 none) -> the stage picture's texture entry.
  UpperRoutine<uint32_t(int32_t)> stage_settings_picture;
  // () -> the view range record.
  UpperRoutine<uint32_t()> view_range_state;
  // () -> the alpha of the characters' model overlay.
  UpperRoutine<uint32_t()> model_overlay_alpha;
  // () -> the newest placed thing of the world list, 0 for none.
  UpperRoutine<uint32_t()> active_list_tail;
  // (record) -> its float at kFloatFromRecordOffset: the view effect's
  // strength for a followed object.
  UpperRoutine<float(uint32_t)> float_from_record;
};

inline DrawUpperCalls& DrawCallsUp() {
  static constinit DrawUpperCalls places{};
  return places;
}

}  // namespace tb
