// Start-up of the pad layer for the game: its stick hooks and the starting
// state of the stick filter records; the float hook; the records' flag.
#include "game_input/stick_filter.h"
#include "game_pads/pads.h"
#include "players/local_players.h"

namespace {

using namespace tb;

// Records 4..7 serve the right sticks.
constexpr uint32_t kRightStickRecords = 4;
// The finest step starts above any step a stick can make.
constexpr int32_t kFinestStepStart = 32767;

// The previous samples and the bytes after the flag are not part of the
// starting state.
void start_filter_record(uint8_t* base, uint32_t record) {
  auto& r = View<StickFilterRecord>(base, StickFilterRecordAddress(record));
  const float neutral = ImageFloat(base, kConstA80);
  for (int a = 0; a < 2; ++a) {
    r.centre[a] = neutral;
    r.dead_band[a] = neutral;
    r.fine_dead_band[a] = neutral;
  }
  r.previous_valid = 0;
  for (int a = 0; a < 2; ++a) {
    r.finest_step[a] = kFinestStepStart;
    r.rest_sum[a] = 0;
    r.rest_count[a] = 0;
  }
  r.learning = 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PadSetup) {
  // The reset fills the hook words with the pad layer's own hooks; the game's
  // replace them afterwards.
  TB_CALL(ResetPads);
  slots::SetPadConfigA.Call(ctx, base, slots::StickFilterLeft.guest_address());
  slots::SetPadConfigC.Call(ctx, base, slots::StickFloatScale.guest_address());
  slots::SetPadConfigB.Call(ctx, base, slots::StickFilterRight.guest_address());
  slots::SetPadConfigD.Call(ctx, base, slots::StickFloatScale.guest_address());
  for (uint32_t record = 0; record < kStickFilterRecords; ++record)
    start_filter_record(base, record);
}

TB_GUEST_SIGNED_FUNCTION(StickFloatScale, uint32_t, uint32_t x_address, uint32_t y_address) {
  const float factor = ImageFloat(base, kStickFloatFactor);
  const uint32_t x = x_address;
  const uint32_t y = y_address;
  StoreF32(base, x, LoadF32(base, x) * factor);
  StoreF32(base, y, LoadF32(base, y) * factor);
}

TB_GUEST_SIGNED_FUNCTION(SetStickFilterFlag, uint32_t record, uint8_t right, uint8_t learning) {
  if (right != 0) record += kRightStickRecords;
  // The index is not tested, as in the game.
  View<StickFilterRecord>(base, StickFilterRecordAddress(record)).learning = learning;
}
