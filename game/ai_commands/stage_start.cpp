// Stage start and end work of the AI: its globals and sound records, the
// models that stage lists may spawn, the fixed prop models, and the sounds
// stopped at unload.
#include <array>

#include "ai_commands/ai_commands.h"
#include "ai_commands/stage_start.h"
#include "game_audio/game_audio.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"
#include "characters/upper_calls.h"

using namespace tb;

namespace {

// Loader arguments of the two body models of 0xBD and 0xBE.
constexpr std::array<uint32_t, 8> kPropAssets = {186, 196, 199, 200, 201, 202, 203, 209};

void report_loaded(const char* what, uint32_t n) {
  rex::GetLogger("game")->debug("AI: preloaded {} {}", what, n);
}

void load_asset(PPCContext& ctx, uint8_t* base, uint32_t n, const char* what) {
  if (slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(n)) != 0) report_loaded(what, n);
}

// walks bytes: the operands of an AI command
void load_bodies(PPCContext& ctx, uint8_t* base, uint32_t command) {
  const uint8_t first = Load8(base, command + 1);
  if (slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(first),
                                        kConst3680) != 0) report_loaded("body", first);
  const int8_t second = static_cast<int8_t>(Load8(base, command + 2));
  if (second >= 0 &&
      slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(second), kConst3BD0) != 0) {
    report_loaded("body", static_cast<uint32_t>(second));
  }
}

// walks bytes: an AI command list, command by command
void preload_list(PPCContext& ctx, uint8_t* base, uint32_t list) {
  // Offsets are 16-bit: a list without its end command is read no further.
  for (uint32_t offset = 0; offset <= kAiListSpan;) {
    const uint32_t command = list + offset;
    const uint8_t byte = Load8(base, command);
    if (byte == kAiEnd) return;
    switch (byte) {
      case 0x1B:
        load_asset(ctx, base, Load16(base, command + 1), "asset");
        break;
      case 0xBD:
      case 0xBE:
        load_bodies(ctx, base, command);
        break;
      case 0xBF: {
        load_asset(ctx, base, Load16(base, command + 1), "asset");
        const uint8_t item = Load8(base, command + 3);
        if (StageObjectsCallsUp().ensure_item_asset_loaded.Call(ctx, base, item) != 0)
          report_loaded("item asset", item);
        break;
      }
      case 0xC0:
        load_asset(ctx, base, Load16(base, command + 1), "asset");
        break;
      default:
        break;
    }
    offset += CallGuest(ctx, base, slots::AiCommandLength, {command, 0});
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ResetAiGlobals) {
  const float one = ImageFloat(base, kConstAD8);
  Store32(base, kAiGlobalFlags, 0);
  StoreF32(base, kAiFactors, one);
  StoreF32(base, kAiFactors + 4, one);
  Store32(base, kAiMovementGate, 0);
  StoreF32(base, kAiFactors + 8, one);
  StoreF32(base, kAiFactors + 12, one);
}

TB_GUEST_SIGNED_FUNCTION(ResetAiRecordTable) {
  for (uint32_t i = 0; i < kAiSoundRecordCount; ++i) Store32(base, kAiSoundRecords + kAiSoundRecordSize * i, 0);
}

TB_GUEST_SIGNED_FUNCTION(AiStopSounds) {
  for (uint32_t i = 0; i < kAiSoundRecordCount; ++i) {
    const uint32_t handle = Load32(base, kAiSoundRecords + kAiSoundRecordSize * i);
    if (handle != 0 && slots::GetSoundState.Call(ctx, base, handle) != 0) {
      slots::StopSound.Call(ctx, base, handle);
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(PreloadAiListModels) {
  const uint32_t table = Load32(base, kStageAiListsWord);
  if (table == 0) return;
  for (uint32_t entry = table; Load32(base, entry) != 0; entry += 8) preload_list(ctx, base, Load32(base, entry));
}

TB_GUEST_SIGNED_FUNCTION(PreloadAiPropModels) {
  for (uint32_t n : kPropAssets) load_asset(ctx, base, n, "prop asset");
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_reset_ai_globals{tb::CharactersCallsUp().reset_ai_globals, tb::slots::ResetAiGlobals};
}  // namespace
