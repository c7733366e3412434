// Commands that show texts, start sounds on the eight AI sound channels,
// describe and stop them, and hand the music slot commands to the port.
#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "game_audio/game_audio.h"
#include "render_text/text_bank.h"
#include "ai_commands/upper_calls.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "image_constants.h"
#include "ai_commands/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Drives the AI's texts, sounds and music from command lists. A sound starts through PlayAiSound,
// which resets a free channel's record and hands its address on as the place for the handle;
// commands 0xC5 to 0xC8 then describe that sound by an object, a pad, a volume or a distance.
// Because starting a sound resets the record, a description has to follow the start. The records
// are the same memory that the stage start clears and the unload walks to stop sounds.
constexpr uint32_t kSoundLine = 117;
constexpr int32_t kFullLevel = 32767;

// One channel of the AI's sounds.
struct AiSoundChannel {
  be<uint32_t> handle;  // +0 the sound's slot, 0 none
  be<int32_t> level;    // +4 compared by 0xCA
  // 0xFFFFFFFF after a start, until a describing command stores its own 16-bit operand here.
  be<uint32_t> value;   // +8
  be<int32_t> volume;   // +12
  // Pad and object exclude each other: each command that sets one clears the other, and both are 0
  // when a plain volume applies.
  be<uint32_t> pad;     // +16 pad record
  be<uint32_t> object;  // +20 object record
};
// The stage start and unload code steps through these records by that size and takes the handle at
// offset 0, so the layout must not change.
static_assert(sizeof(AiSoundChannel) == kAiSoundRecordSize);

// Does no range check; callers test the channel first, as a larger number would address memory
// beyond the table.
AiSoundChannel& channel_record(uint8_t* base, uint32_t channel) {
  return View<AiSoundChannel>(base, kAiSoundRecords + kAiSoundRecordSize * channel);
}

// The channel operand of the describing commands is a signed byte: only
// 0..7 name a channel.
bool names_channel(uint8_t operand) { return operand < kAiSoundRecordCount; }

// Numbers from kBoundPadBase up index a second table with larger records: pad 3 lies at table +
// 132, and kBoundPadBase + 2 at its own table + 136. Returns 0 when the table is not set.
uint32_t pad_record(const uint8_t* base, uint32_t pad) {
  const bool bound = pad >= static_cast<uint32_t>(kBoundPadBase);
  const uint32_t table = Load32(base, bound ? kSetupBoundPadsWord : kSetupPadsWord);
  if (table == 0) return 0;
  return bound ? table + 68u * (pad - kBoundPadBase) : table + 44u * pad;
}

uint32_t text_of(PPCContext& ctx, uint8_t* base, uint32_t id) {
  return slots::TextById.Call(ctx, base, id);
}

AiNext hud_text(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t text = text_of(ctx, base, AiOperand16(base, run, 1));
  StageObjectsCallsUp().show_on_screen_message.Call(ctx, base, text);
  return AiAdvance(run, 3);
}

AiNext blink_text(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t text = text_of(ctx, base, AiOperand16(base, run, 1));
  AiCommandsCallsUp().ai_player_helper.Call(ctx, base, text);
  return AiAdvance(run, 3);
}

AiNext play_sound(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Sign extension keeps negative numbers negative: 0xFFFF becomes -1, not 65535.
  const auto sound = static_cast<int16_t>(AiOperand16(base, run, 1));
  slots::PlayAiSound.Call(ctx, base, AiOperand8(base, run, 3), static_cast<uint32_t>(static_cast<int32_t>(sound)));
  return AiAdvance(run, 4);
}

AiNext channel_object(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint8_t channel = AiOperand8(base, run, 1);
  const uint32_t object = slots::TaggedObject.Call(ctx, base, AiOperand8(base, run, 2));
  // An object that is not found leaves the earlier description in place; the command is stepped
  // over either way.
  if (names_channel(channel) && object != 0) {
    AiSoundChannel& c = channel_record(base, channel);
    c.value = AiOperand16(base, run, 3);
    c.pad = 0;
    c.object = object;
  }
  return AiAdvance(run, 5);
}

AiNext channel_pad(AiRun& run, PPCContext&, uint8_t* base) {
  const uint8_t channel = AiOperand8(base, run, 1);
  if (names_channel(channel)) {
    AiSoundChannel& c = channel_record(base, channel);
    c.value = AiOperand16(base, run, 4);
    // With no pad table this stores 0, which leaves the channel with neither pad nor object.
    c.pad = pad_record(base, AiOperand16(base, run, 2));
    c.object = 0;
  }
  return AiAdvance(run, 6);
}

AiNext channel_volume(AiRun& run, PPCContext&, uint8_t* base) {
  const uint8_t channel = AiOperand8(base, run, 1);
  if (names_channel(channel)) {
    AiSoundChannel& c = channel_record(base, channel);
    c.value = AiOperand16(base, run, 4);
    // Read as signed, whereas the distance of 0xC8 is unsigned: 0xFFFF is -1 here and 65535 there.
    c.volume = static_cast<int16_t>(AiOperand16(base, run, 2));
    c.pad = 0;
    c.object = 0;
  }
  return AiAdvance(run, 6);
}

AiNext channel_distance(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint8_t channel = AiOperand8(base, run, 1);
  if (names_channel(channel)) {
    // The distance goes in through f1 and the volume comes back in r3, so it is taken out before
    // anything else can use the register.
    ctx.f1.f64 = static_cast<float>(AiOperand16(base, run, 2));
    TB_CALL(ObjectStepWithConstantsA);
    const auto volume = static_cast<int32_t>(ctx.r3.u32);
    AiSoundChannel& c = channel_record(base, channel);
    c.value = AiOperand16(base, run, 4);
    c.volume = volume;
    c.pad = 0;
    c.object = 0;
  }
  return AiAdvance(run, 6);
}

AiNext channel_stop(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint8_t channel = AiOperand8(base, run, 1);
  // Writes nothing to the record itself; the description stays until another command or a new
  // sound replaces it.
  if (names_channel(channel)) slots::StopSound.Call(ctx, base,
                                                    static_cast<uint32_t>(channel_record(base, channel).handle));
  return AiAdvance(run, 2);
}

AiNext channel_level_below(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint8_t channel = AiOperand8(base, run, 1);
  const auto level = static_cast<int16_t>(AiOperand16(base, run, 2));
  // An operand that names no channel makes the condition false. A freshly started sound stands at
  // 32767, the highest signed 16-bit value, so no operand can find it below.
  return AiCondition(run, ctx, base, names_channel(channel) && channel_record(base, channel).level.get() < level);
}

// The hook reads its operands and moves the offset itself; a hook that left
// the offset where it was would have the run meet the same command for ever.
AiNext music_hook(AiRun& run, PPCContext& ctx, uint8_t* base, const UpperRoutine<void()>& hook, uint32_t length) {
  const uint32_t before = run.offset;
  hook.Call(ctx, base);
  // The length is used only if the hook did not move the offset; adding it after a hook that did
  // would skip part of the list.
  if (run.offset == before) return AiAdvance(run, length);
  return AiNext::kGoOn;
}

AiNext music_play(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return music_hook(run, ctx, base, AiCommandsCallsUp().music_xtrack_play, 4);
}

AiNext music_stop(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return music_hook(run, ctx, base, AiCommandsCallsUp().music_xtrack_stop, 2);
}

TB_AI_COMMAND(0xC2, hud_text)
TB_AI_COMMAND(0xC3, blink_text)
TB_AI_COMMAND(0xC4, play_sound)
TB_AI_COMMAND(0xC5, channel_object)
TB_AI_COMMAND(0xC6, channel_pad)
TB_AI_COMMAND(0xC7, channel_volume)
TB_AI_COMMAND(0xC8, channel_distance)
TB_AI_COMMAND(0xC9, channel_stop)
TB_AI_COMMAND(0xCA, channel_level_below)
TB_AI_COMMAND(0xF4, music_play)
TB_AI_COMMAND(0xF5, music_stop)

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayAiSound, uint32_t channel, uint32_t sound) {
  // Zero stands for no channel and is kept for numbers of 8 and above as well as for a busy
  // channel.
  uint32_t handle_address = 0;
  if (channel < kAiSoundRecordCount) {
    AiSoundChannel& c = channel_record(base, channel);
    if (c.handle.get() != 0 && slots::GetSoundState.Call(ctx, base, static_cast<uint32_t>(c.handle)) != 0) {
      // A busy channel never holds a sound back: it plays without one.
      rex::GetLogger("game")->debug("AI: sound channel {} still plays; sound {} starts without a channel", channel,
                                    static_cast<int32_t>(sound));
    } else {
      // Full level and volume with no pad or object, so that nothing described for the channel's
      // previous sound carries over to this one.
      c.level = kFullLevel;
      c.value = 0xFFFFFFFFu;
      c.volume = kFullLevel;
      c.pad = 0;
      c.object = 0;
      handle_address = kAiSoundRecords + kAiSoundRecordSize * channel;
    }
  }
  // The handle's address is passed rather than a value, and it equals the record's address because
  // the handle is its first field.
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, handle_address,
                              Load32(base, kEffectsBankWord),
             kConst3C80, kSoundLine);
}
