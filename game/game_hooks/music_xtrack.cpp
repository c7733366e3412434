// The port's four extra music slots, driven by two AI commands: each hook
// reads its operands at the running list's command and moves the list on,
// then the slots are measured against the game's music state, which moves
// between its plain and its slot-driven form.
#include "ai_commands/ai_commands.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "rex/logging.h"

using namespace tb;

namespace {

struct MusicSlot {
  uint8_t playing;
  uint8_t pad1[3];
  be<uint32_t> minimum;
  be<uint32_t> total;
  uint8_t pad12[12];
};
static_assert(sizeof(MusicSlot) == kMusicSlotSize);

MusicSlot& slot(uint8_t* base, uint32_t i) { return View<MusicSlot>(base, kMusicSlots + kMusicSlotSize * i); }

bool active(const MusicSlot& s) { return s.total.get() > 0 && (s.playing != 0 || s.minimum.get() > 0); }

// Music states with a slot-driven form: 1 and 4 plain, 2 and 5 with slots.
bool plain(int32_t state) { return state == 1 || state == 4; }
bool with_slots(int32_t state) { return state == 2 || state == 5; }

}  // namespace

TB_GUEST_FUNCTION(tb_music_xtrack_play) {
  AiRun* run = CurrentAiRun();
  if (run == nullptr) return;
  const uint8_t index = AiOperand8(base, *run, 1);
  const uint8_t minimum = AiOperand8(base, *run, 2), total = AiOperand8(base, *run, 3);
  run->offset += 4;
  if (index >= kMusicSlotCount) {
    rex::GetLogger("audio")->error("TBXTRACK ignored F4 with invalid slot {}", index);
    return;
  }
  MusicSlot& s = slot(base, index);
  if (s.playing == 0) {
    s.playing = 1;
    s.minimum = minimum;
    s.total = total;
    rex::GetLogger("audio")->info("TBXTRACK F4 play slot={} minimum={} total={}", index, minimum, total);
  }
  TB_CALL(tb_refresh_xtrack_state);
}

TB_GUEST_FUNCTION(tb_music_xtrack_stop) {
  AiRun* run = CurrentAiRun();
  if (run == nullptr) return;
  const auto index = static_cast<int8_t>(AiOperand8(base, *run, 1));
  run->offset += 2;
  if (index < 0) {
    rex::FillBytes(base, kMusicSlots, 0, kMusicSlotCount * kMusicSlotSize);
    rex::GetLogger("audio")->info("TBXTRACK F5 stopped all slots");
  } else if (static_cast<uint32_t>(index) < kMusicSlotCount) {
    slot(base, index).playing = 0;
    rex::GetLogger("audio")->info("TBXTRACK F5 stop slot={}", index);
  } else {
    rex::GetLogger("audio")->error("TBXTRACK ignored F5 with invalid slot {}", index);
  }
  TB_CALL(tb_refresh_xtrack_state);
}

TB_GUEST_FUNCTION(tb_refresh_xtrack_state) {
  const auto state = static_cast<int32_t>(CallGuest(ctx, base, slots::GetMusicState, {}));
  const auto last = static_cast<int32_t>(Load32(base, kMusicLastState));
  Store32(base, kMusicLastState, static_cast<uint32_t>(state));
  bool any = false;
  for (uint32_t i = 0; i < kMusicSlotCount; ++i) any = any || active(slot(base, i));
  // Outside the mission music, or back in its plain form by the game's own
  // doing: what the slots held is stale.
  if ((!plain(state) && !with_slots(state)) || (with_slots(last) && plain(state))) {
    if (any) {
      for (uint32_t i = 0; i < kMusicSlotCount; ++i) {
        if (active(slot(base, i))) rex::FillBytes(base, kMusicSlots + kMusicSlotSize * i, 0, kMusicSlotSize);
      }
      rex::GetLogger("audio")->info("TBXTRACK cleared stale slots at native state {}", state);
    }
    return;
  }
  int32_t next = state;
  if (any && plain(state)) next = state + 1;
  if (!any && with_slots(state)) next = state - 1;
  if (next == state) return;
  // The state these slots moved to is the one remembered, so that only a move
  // the game makes itself reads as stale.
  Store32(base, kMusicLastState, static_cast<uint32_t>(next));
  CallGuest(ctx, base, slots::tb_set_mission_music_state, {static_cast<uint32_t>(next)});
}
