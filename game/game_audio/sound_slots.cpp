// Audio start-up and the 200 sound slots: every started cue lives in a slot
// until the frame update finds it stopped; the frame update also places the
// listeners and gives positional slots their 3D mix.
#include "audio_engine/engine.h"
#include "consolelib/crt.h"
#include "game_audio/audio_calls.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "game_audio/upper_calls.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "players/player_record.h"

namespace {

using namespace tb;

constexpr uint32_t kBankRecordSize = 28;
constexpr uint32_t kMatrixBlockSize = 24;
constexpr uint32_t kDistanceCurvePointCount = 2;

// The 32-byte stride is written out again in AllocSoundSlot, AudioFrameUpdate and
// ReleaseAllSounds, so all of them must change together: slot 3 lies at kSoundSlotTable + 96.
SoundSlot& slot_at(uint8_t* base, uint32_t i) { return View<SoundSlot>(base, kSoundSlotTable + 32 * i); }

// Offset 0 of the block is the shared emitter itself, which is why kAudio3DState is also passed
// directly as an emitter address.
uint32_t state_block(uint32_t offset) { return kAudio3DState + offset; }

void store3(Vec3& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
}

// The slot freed: the owner's handle word cleared only while it still names
// this slot, the cue destroyed.
void release_slot(PPCContext& ctx, uint8_t* base, uint32_t address) {
  SoundSlot& s = View<SoundSlot>(base, address);
  const uint32_t handle = s.handle_word;
  // AllocSoundSlot overwrites the owner's word when the owner starts another sound through it.
  // Clearing it without this comparison would then lose the newer slot.
  if (handle != 0 && Load32(base, handle) == address) {
    Store32(base, handle, 0);
    s.handle_word = 0;
  }
  CallInterface(ctx, base, s.cue, audio::slot::kCueDestroy, {});
  // A zero cue is what marks the slot free, so it is written only after the destroy call has used
  // the cue.
  s.cue = 0;
}

// Returns 0 when the record cannot be allocated. count_word is the address of the count, read
// here, so the count must already be stored when this runs.
uint32_t create_bank(PPCContext& ctx, uint8_t* base, uint32_t wave, uint32_t sound, uint32_t settings,
                     uint32_t names, uint32_t count_word) {
  const uint32_t record = slots::GameAlloc.Call(ctx, base, kBankRecordSize);
  if (record == 0) return 0;
  return slots::CreateAudioEngine.Call(ctx, base, record, wave, sound, settings, names, Load32(base, count_word));
}

// Only the low 16 bits of the level count: 0x10005 scales as 5. The bank word is read at each
// call, so the record made by the latest AudioInit is used.
void set_volume(PPCContext& ctx, uint8_t* base, uint32_t level, uint32_t scale, uint32_t bank_word, uint32_t name) {
  const double value = static_cast<double>(level & 0xFFFF) * static_cast<double>(ImageFloat(base, scale));
  // The float argument travels in f1, outside the integer argument list, and must be set before
  // the call.
  ctx.f1.f64 = static_cast<float>(value);
  CallGuest(ctx, base, slots::SetAudioCategoryVolume, {Load32(base, bank_word), name});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AudioInit) {
  // This only marks the slots free and destroys no cue, so live sounds have to be released
  // beforehand, as AudioRestart does.
  for (uint32_t i = 0; i < kSoundSlotCount; ++i) slot_at(base, i).cue = 0;
  // Both counts go in before the banks are created, because create_bank reads them back from these
  // words.
  Store32(base, kEffectSoundCount, kSoundBankCount);
  Store32(base, kMusicSoundCount, kMusicCount);
  Store32(base, kEffectsBankWord,
          create_bank(ctx, base, kEffectsWaveBankName, kEffectsSoundBankName, kEffectsSettingsName, kEffectCueNames,
                      kEffectSoundCount));
  Store32(base, kMusicBankWord,
          create_bank(ctx, base, kMusicWaveBankName, kMusicSoundBankName, kMusicSettingsName, kMusicCueNames,
                      kMusicSoundCount));
  // Without an effects bank there is no engine to set up the 3D audio with;
  // Init3DAudio answers its null-engine status.
  const uint32_t effects = Load32(base, kEffectsBankWord);
  const uint32_t engine = effects == 0 ? 0 : uint32_t(View<SoundBankRecord>(base, effects).engine);
  CallGuest(ctx, base, slots::Init3DAudio, {engine, state_block(k3DInstanceOffset)});

  for (uint32_t n = 0; n < kListenerCount; ++n) Store32(base, state_block(kListenerPlayersOffset + 4 * n), 0xFFFFFFFF);
  // Entry 0 names player 0 and the rest stay at -1, matching the listener count of 1 stored
  // further down.
  Store32(base, state_block(kListenerPlayersOffset), 0);
  const float a = ImageFloat(base, kConstA80), b = ImageFloat(base, kConstAD8), c = ImageFloat(base, kListenerStartZ);
  for (uint32_t n = 0; n < kListenerCount; ++n) {
    auto& l = View<AudioListener>(base, state_block(kListenersOffset + kListenerSize * n));
    store3(l.front, a, a, b);
    store3(l.top, a, b, a);
    store3(l.position, a, a, c);
    store3(l.velocity, a, a, a);
    l.cone = 0;
  }
  // One emitter serves all slots: AudioFrameUpdate moves it to each positional slot in turn. Its
  // cone and curve pointers lead back into this same state block, whose contents are filled in
  // below.
  auto& e = View<AudioEmitter>(base, kAudio3DState);
  e.cone = state_block(kConeOffset);
  store3(e.front, a, a, b);
  store3(e.top, a, b, a);
  store3(e.position, a, a, a);
  store3(e.velocity, a, a, a);
  e.inner_radius = a;
  e.inner_radius_angle = a;
  e.channel_count = 1;
  e.channel_radius = a;
  e.azimuths = kEmitterAzimuth;
  // Both curves share one two-point table. Being non-zero, they also keep Calculate3DAudio from
  // substituting its default curve.
  e.volume_curve = state_block(kDistanceCurveOffset);
  e.low_frequency_curve = state_block(kDistanceCurveOffset);
  e.low_pass_direct_curve = 0;
  e.low_pass_reverb_curve = 0;
  e.reverb_curve = 0;
  e.doppler_scaler = b;
  e.distance_scaler = ImageFloat(base, kConst45B8);
  // Called after the image's scaler is stored, so a value the hook writes is the one that stands.
  AudioCallsUp().audio_distance_scale.Call(ctx, base, kAudio3DState);
  const float cone[8] = {a, a, a, b, a, b, a, b};
  for (uint32_t i = 0; i < 8; ++i) StoreF32(base, state_block(kConeOffset + 4 * i), cone[i]);
  Store32(base, state_block(kDistanceCurveOffset), kDistanceCurvePoints);
  Store32(base, state_block(kDistanceCurveOffset + 4), kDistanceCurvePointCount);
  Store32(base, state_block(kListenerCountOffset), 1);
  auto& dsp = View<AudioDspSettings>(base, state_block(kDspSettingsOffset));
  // Must agree with the emitter's channel count of 1 set above.
  dsp.source_channels = 1;
  dsp.destination_channels = kDspOutputChannels;
  // The block has a fixed 24 bytes and is not sized from the channel counts, so raising either
  // count means revisiting kMatrixBlockSize.
  dsp.matrix = slots::GameAlloc.Call(ctx, base, kMatrixBlockSize);
}

// Takes the first free slot and returns its guest address, or 0 when all are in use. On failure
// neither the handle word nor the cue is touched, so the cue remains the caller's to destroy.
TB_GUEST_SIGNED_FUNCTION(AllocSoundSlot, uint32_t cue, uint32_t handle, uint32_t file, int32_t line) {
  for (uint32_t i = 0; i < kSoundSlotCount; ++i) {
    SoundSlot& s = slot_at(base, i);
    if (s.cue != 0) continue;
    s.source_line = line;
    s.handle_word = handle;
    // These defaults only fill the fields: with positional at 0 the frame update ignores them
    // until SetSoundPosition is called.
    s.position[0] = LoadF32(base, kSlotDefaultX);
    s.position[1] = ImageFloat(base, kConstA80);
    s.position[2] = LoadF32(base, kSlotDefaultZ);
    s.source_file = file;
    s.cue = cue;
    s.positional = 0;
    const uint32_t address = kSoundSlotTable + 32 * i;
    // The handle is optional. When given, the owner's word names the slot until release_slot
    // clears it.
    if (handle != 0) Store32(base, handle, address);
    return address;
  }
  CallGuest(ctx, base, slots::CrtDebugPrint, {kSlotsFullText});
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(AudioRestart) {
  // The cues go first, since they were made from the banks released next.
  TB_CALL(ReleaseAllSounds);
  for (uint32_t word : {kEffectsBankWord, kMusicBankWord}) {
    const uint32_t record = Load32(base, word);
    // A bank whose creation failed left 0 here and has nothing to release.
    if (record == 0) continue;
    // The bank's contents are released while its record still exists; only then is the record's
    // own memory freed.
    CallGuest(ctx, base, slots::ReleaseSoundBank, {record});
    slots::GameFree.Call(ctx, base, record);
    Store32(base, word, 0);
  }
  TB_CALL(AudioInit);
}

TB_GUEST_FUNCTION(Init3DAudio) {
  // Both arguments are copied out at once, because the engine calls below reuse the argument
  // registers.
  const uint32_t engine = ctx.r3.u32, instance = ctx.r4.u32;
  if (engine == 0) {
    ctx.r3.u64 = kStatusNullPointer;
    return;
  }
  GuestFrame frame(ctx, 16 + kFinalMixFormatBytes);
  // The engine writes its answers to guest addresses, so they need guest stack space: 16 bytes for
  // the speed of sound, then the mix format.
  const uint32_t speed = frame.locals();
  const uint32_t format = speed + 16;
  const uint32_t index = CallInterface(ctx, base, engine, audio::slot::kEngineValueIndex, {kSpeedOfSoundName}) & 0xFFFF;
  uint32_t status = CallInterface(ctx, base, engine, audio::slot::kEngineGetValue, {index, speed});
  // Statuses are judged by sign: 0x80000000 and above are failures, handed back unchanged.
  if (static_cast<int32_t>(status) < 0) {
    ctx.r3.u64 = status;
    return;
  }
  status = CallInterface(ctx, base, engine, audio::slot::kEngineFinalMixFormat, {format});
  if (static_cast<int32_t>(status) < 0) {
    ctx.r3.u64 = status;
    return;
  }
  // (channel mask, f1 speed of sound, instance): the float takes position 2.
  ctx.f1.f64 = LoadF32(base, speed);
  // An extensible wave format holds its channel mask at byte 20, after the 18-byte basic header
  // and a 2-byte field.
  ctx.r3.u64 = Load32(base, format + 20);
  ctx.r5.u64 = instance;
  TB_CALL(PositionalInitialize);
}

// Listeners are placed first, because each positional slot is then mixed against the nearest one.
// The slot pass applies the mix before it queries the cue's state, starts prepared cues and frees
// stopped ones.
TB_GUEST_SIGNED_FUNCTION(AudioFrameUpdate) {
  for (uint32_t n = 0; n < kListenerCount; ++n) Store32(base, state_block(kListenerPlayersOffset + 4 * n), 0xFFFFFFFF);
  const float k = ImageFloat(base, kConstA80);
  if (static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == game_main::kFrontEndStage) {
    // The front end uses a single fixed listener and reads no player record.
    Store32(base, state_block(kListenerCountOffset), 1);
    Store32(base, state_block(kListenerPlayersOffset), 0);
    auto& l = View<AudioListener>(base, state_block(kListenersOffset));
    store3(l.front, ImageFloat(base, kConstAD8), k, k);
    store3(l.top, k, ImageFloat(base, kImageMinusOne), k);
    store3(l.position, k, k, k);
    store3(l.velocity, k, k, k);
  } else {
    const uint32_t players = AudioCallsUp().count_players.Call(ctx, base);
    uint32_t count = 0;
    // Players whose listener word is -1 are skipped and the others packed together: with players 0
    // to 2 and player 1 skipped, the entries are 0 and 2 and the count is 2.
    for (uint32_t i = 0; i < players && count < kListenerCount; ++i) {
      const uint32_t p = PlayerRecordAddress(base, i);
      if (p == 0 || static_cast<int32_t>(Load32(base, p + kPlayerListenerWord)) == -1) continue;
      Store32(base, state_block(kListenerPlayersOffset + 4 * count), i);
      ++count;
    }
    Store32(base, state_block(kListenerCountOffset), count);
    for (uint32_t n = 0; n < count; ++n) {
      // The record is found through the stored player number, not n; in the example above listener
      // 1 is player 2.
      const auto& p = View<PlayerRecord>(base, PlayerRecordAddress(base, Load32(base, state_block(kListenerPlayersOffset + 4 * n))));
      auto& l = View<AudioListener>(base, state_block(kListenersOffset + kListenerSize * n));
      // The y axis is negated for listeners here and for slot positions below. The two must stay
      // alike, or distances and directions between them come out wrong.
      store3(l.front, p.view_direction[0], -p.view_direction[1], p.view_direction[2]);
      store3(l.top, p.view_up[0], -p.view_up[1], p.view_up[2]);
      store3(l.position, p.view_eye[0], -p.view_eye[1], p.view_eye[2]);
      store3(l.velocity, k, k, k);
    }
  }
  auto& emitter = View<AudioEmitter>(base, kAudio3DState);
  store3(emitter.velocity, k, k, k);

  GuestFrame frame(ctx, 16);
  const uint32_t state_word = frame.locals();
  for (uint32_t i = 0; i < kSoundSlotCount; ++i) {
    const uint32_t address = kSoundSlotTable + 32 * i;
    SoundSlot& s = slot_at(base, i);
    if (s.cue == 0) continue;
    if (s.positional != 0) {
      // Must precede NearestListener and Calculate3DAudio, which both read the position from the
      // shared emitter.
      store3(emitter.position, s.position[0], -s.position[1], s.position[2]);
      const int32_t n = static_cast<int32_t>(slots::NearestListener.Call(ctx, base, kAudio3DState));
      // Without a listener there is nothing to place the sound against.
      if (n >= 0) {
        slots::Calculate3DAudio.Call(ctx, base, state_block(k3DInstanceOffset),
                                     state_block(kListenersOffset + kListenerSize * static_cast<uint32_t>(n)), kAudio3DState, state_block(kDspSettingsOffset));
        // The settings block is shared too, so the result is handed to the cue before the next
        // positional slot overwrites it.
        CallGuest(ctx, base, slots::Apply3DAudio, {state_block(kDspSettingsOffset), s.cue});
      }
    }
    Store32(base, state_word, 0);
    const uint32_t status = CallInterface(ctx, base, s.cue, audio::slot::kCueGetState, {state_word});
    // A failed query leaves the slot as it is for this frame.
    if (static_cast<int32_t>(status) < 0) continue;
    const uint32_t state = Load32(base, state_word);
    // A prepared cue starts only after the mix above, so a positional sound with a listener is
    // placed before it is first heard.
    if (state == kCueStatePrepared) {
      CallInterface(ctx, base, s.cue, audio::slot::kCuePlay, {});
    } else if (state == kCueStateStopped) {
      // Frees the slot for AllocSoundSlot and zeroes the owner's handle if it still names this
      // slot.
      release_slot(ctx, base, address);
    }
  }
}

// Takes effect at the next frame update. The point is stored with its y sign unchanged, as the
// flip happens there, and the slot stays positional until it is allocated anew. The slot address
// must be a real one, not the 0 of a failed allocation.
TB_GUEST_SIGNED_FUNCTION(SetSoundPosition, uint32_t slot, uint32_t point) {
  SoundSlot& s = View<SoundSlot>(base, slot);
  s.positional = 1;
  for (uint32_t i = 0; i < 3; ++i) s.position[i] = LoadF32(base, point + 4 * i);
}

TB_GUEST_SIGNED_FUNCTION(SetSoundPositionForward, uint32_t slot, uint32_t point) {
  slots::SetSoundPosition.Call(ctx, base, slot, point);
}

// Answers 1 while the cue is preparing, prepared or playing, 2 while it is stopping, and 0
// otherwise.
TB_GUEST_SIGNED_FUNCTION(GetSoundState, uint32_t address) {
  if (address == 0 || View<SoundSlot>(base, address).cue == 0) {
    return 0;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t state_word = frame.locals();
  Store32(base, state_word, 0);
  const uint32_t status = CallInterface(ctx, base, View<SoundSlot>(base, address).cue, audio::slot::kCueGetState, {state_word});
  const uint32_t state = Load32(base, state_word);
  // A failed query also gives 0, although the frame update keeps such a slot, so 0 does not prove
  // that the slot was freed.
  if (static_cast<int32_t>(status) < 0) {
    return 0;
  } else if (state == kCueStateStopping) {
    return 2;
  } else if (state == kCueStatePlaying || state == kCueStatePrepared || state == kCueStatePreparing) {
    return 1;
  } else {
    return 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(ReleaseAllSounds) {
  // Cues are destroyed without a stop request, and the owners' handles are cleared as in the frame
  // update.
  for (uint32_t i = 0; i < kSoundSlotCount; ++i)
    if (slot_at(base, i).cue != 0) release_slot(ctx, base, kSoundSlotTable + 32 * i);
}

// The engine record is not read: the bank's cue plays on the engine it belongs to.
TB_GUEST_SIGNED_FUNCTION(PlaySoundEffect, uint32_t, uint32_t id, uint32_t handle, uint32_t bank, uint32_t file,
                         uint32_t line) {
  const uint32_t cue = CallGuest(ctx, base, slots::PlayBankCue, {bank, id});
  if (cue == 0) return 0;
  const uint32_t slot = slots::AllocSoundSlot.Call(ctx, base, cue, handle, file, static_cast<int32_t>(line));
  // A cue that finds no slot would be unreachable: it is destroyed at once.
  if (slot == 0) CallInterface(ctx, base, cue, audio::slot::kCueDestroy, {});
  return slot;
}

TB_GUEST_SIGNED_FUNCTION(StopSound, uint32_t address) {
  if (address == 0) return;
  const uint32_t cue = View<SoundSlot>(base, address).cue;
  // Only asks the cue to stop. The slot and the owner's handle stay valid until a frame update
  // finds the cue stopped.
  if (cue != 0) CallInterface(ctx, base, cue, audio::slot::kCueStop, {0});
}

TB_GUEST_SIGNED_FUNCTION(SetSoundEffectsVolume, uint32_t arg1) {
  set_volume(ctx, base, arg1, kEffectsVolumeScale, kEffectsBankWord, kEffectsCategoryName);
}

TB_GUEST_SIGNED_FUNCTION(SetMusicVolume, uint32_t arg1) {
  set_volume(ctx, base, arg1, kMusicVolumeScale, kMusicBankWord, kMusicCategoryName);
}

// Returns a listener index, or -1 as 0xFFFFFFFF when there is no listener or none lies within the
// starting limit.
TB_GUEST_SIGNED_FUNCTION(NearestListener, uint32_t emitter) {
  if (static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == game_main::kFrontEndStage) {
    return 0;
  }
  int32_t best = -1;
  // The limit is compared with squared distances, so it is itself a square.
  float best_distance = ImageFloat(base, kConst6F34);
  const Vec3& at = View<AudioEmitter>(base, emitter).position;
  const float ex = at.x, ey = at.y, ez = at.z;
  const int32_t count = static_cast<int32_t>(Load32(base, state_block(kListenerCountOffset)));
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(kListenerCount); ++i) {
    const Vec3& l = View<AudioListener>(base, state_block(kListenersOffset + kListenerSize * static_cast<uint32_t>(i))).position;
    const float dx = l.x - ex, dy = l.y - ey, dz = l.z - ez;
    // The square root is left out because it would not change the order: offsets of 1, 2 and 2
    // give 9. The fused steps round differently from plain sums, which could decide a near tie.
    const float d = std::fma(dz, dz, std::fma(dy, dy, dx * dx));
    // Strictly nearer wins, so a tie keeps the earlier listener.
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return static_cast<uint32_t>(best);
}

TB_GUEST_SIGNED_FUNCTION(Calculate3DAudio, uint32_t instance, uint32_t listener, uint32_t emitter, uint32_t dsp) {
  if (listener == 0 || emitter == 0 || dsp == 0) {
    return kStatusNullPointer;
  }
  AudioEmitter& e = View<AudioEmitter>(base, emitter);
  const uint32_t channels = e.channel_count;
  if (channels > 1 && e.azimuths == 0) {
    // The standard speaker layouts are for emitters of several channels; the
    // game's has one.
    return kStatusUnsupportedChannels;
  }
  // The default is written into the caller's emitter and stays there for later calls.
  if (e.volume_curve == 0) e.volume_curve = kDefaultDistanceCurve;
  if (e.low_frequency_curve == 0) e.low_frequency_curve = kDefaultDistanceCurve;
  CallGuest(ctx, base, slots::PositionalCalculate, {instance, listener, emitter, k3DCalculateFlags, dsp});
  return 0;
}

// Sets the cue's output matrix, then its distance, Doppler and angle variables, stopping at the
// first failure and returning that status. If Doppler fails, the matrix and distance remain
// applied and the angle is not set.
TB_GUEST_FUNCTION(Apply3DAudio) {
  const uint32_t dsp = ctx.r3.u32, cue = ctx.r4.u32;
  if (dsp == 0 || cue == 0) {
    ctx.r3.u64 = kStatusNullPointer;
    return;
  }
  const auto& settings = View<AudioDspSettings>(base, dsp);
  uint32_t status = CallInterface(ctx, base, cue, audio::slot::kCueSetMatrix,
                                  {settings.source_channels.get(), settings.destination_channels.get(), settings.matrix.get()});
  const struct {
    uint32_t name;
    float value;
  } values[] = {{kCueDistanceName, settings.emitter_distance},
                {kCueDopplerName, settings.doppler_factor},
                {kCueAngleName, static_cast<float>(settings.emitter_angle * ImageFloat(base, kRadiansToDegrees))}};
  for (const auto& v : values) {
    if (static_cast<int32_t>(status) < 0) break;
    const uint32_t index = CallInterface(ctx, base, cue, audio::slot::kCueVariableIndex, {v.name}) & 0xFFFF;
    // Loaded after the index lookup, since that call may overwrite f1, and directly before the
    // call that takes it.
    ctx.f1.f64 = v.value;
    status = CallInterface(ctx, base, cue, audio::slot::kCueSetVariable, {index});
  }
  ctx.r3.u64 = status;
}
