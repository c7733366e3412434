#pragma once
// Effects and game audio: sound effects, sound slots, music control and the
// in-game effect steps.
#include "render_front/texture_pick.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The sound bank of the sound effects.
inline constexpr uint32_t kEffectsBankWord = 0x83064DE8;
inline constexpr uint32_t kMusicBankWord = 0x83064DEC;

inline constexpr uint32_t kAudioEngineRecordWord = 0x83064DE0;

// --- sound banks ---
// SoundBankRecord (28 bytes, game heap): the engine's interfaces, the cue
// index table (one u16 per game number) and the three file buffers.
struct SoundBankRecord {
  be<uint32_t> engine;
  be<uint32_t> wave_bank;
  be<uint32_t> sound_bank;
  be<uint32_t> cue_indices;
  be<uint32_t> settings_buffer;
  be<uint32_t> wave_bank_buffer;
  be<uint32_t> sound_bank_buffer;
};
static_assert(sizeof(SoundBankRecord) == 28);

inline constexpr uint32_t kEffectSoundCount = 0x83064CB0;
inline constexpr uint32_t kMusicSoundCount = 0x83064C84;
inline constexpr uint32_t kEffectCueNames = 0x82DEE4D8;  // 262 string pointers
inline constexpr uint32_t kMusicCueNames = 0x82DEE8F0;   // 64 string pointers
// File names of the image: wave bank, sound bank, global settings.
inline constexpr uint32_t kEffectsWaveBankName = 0x82017CA4;
inline constexpr uint32_t kEffectsSoundBankName = 0x82017CB4;
inline constexpr uint32_t kEffectsSettingsName = 0x82017CC4;
inline constexpr uint32_t kMusicWaveBankName = 0x82017C74;
inline constexpr uint32_t kMusicSoundBankName = 0x82017C84;
inline constexpr uint32_t kMusicSettingsName = 0x82017C94;
// Diagnostics of the bank creation (formats of the image).
inline constexpr uint32_t kEngineCreateFailedText = 0x82000A58;
inline constexpr uint32_t kSettingsLoadFailedText = 0x82000A3C;
inline constexpr uint32_t kEngineInitFailedText = 0x82000A14;
inline constexpr uint32_t kWaveBankFailedText = 0x820009E4;
inline constexpr uint32_t kSoundBankFailedText = 0x820009BC;
inline constexpr uint32_t kCueFailedText = 0x820009A0;
inline constexpr uint32_t kSoundBankCount = 262;
inline constexpr uint32_t kMusicCount = 64;
// The engine's look-ahead, in milliseconds.
inline constexpr uint32_t kEngineLookAhead = 250;
inline constexpr uint16_t kNoCue = 0xFFFF;

// Statuses of the file loaders.
inline constexpr uint32_t kStatusCannotOpen = 0x80070006;
inline constexpr uint32_t kStatusNoMemory = 0x8007000E;
inline constexpr uint32_t kStatusShortRead = 0x80004005;
inline constexpr uint32_t kStatusNullPointer = 0x80004003;
inline constexpr uint32_t kStatusUnsupportedChannels = 0x80004005;

// --- sound slots ---
// SoundSlot (32 bytes; 200 in the table): the cue (0 = free), the owner's
// handle word, the caller's source file and line, the positional flag and
// the position.
struct SoundSlot {
  be<uint32_t> cue;
  be<uint32_t> handle_word;
  be<uint32_t> source_file;
  be<int32_t> source_line;
  uint8_t positional;
  uint8_t unused[3];
  be<float> position[3];
};
static_assert(sizeof(SoundSlot) == 32);
inline constexpr uint32_t kSoundSlotTable = 0x83064E00;
inline constexpr uint32_t kSoundSlotCount = 200;
// Two floats copied into a new slot's z and x.
inline constexpr uint32_t kSlotDefaultZ = 0x83066710;
inline constexpr uint32_t kSlotDefaultX = 0x83066714;
inline constexpr uint32_t kSlotsFullText = 0x82017C58;

// Cue states and the cue slots the game calls.
inline constexpr uint32_t kCueStatePreparing = 0x02;
inline constexpr uint32_t kCueStatePrepared = 0x04;
inline constexpr uint32_t kCueStatePlaying = 0x08;
inline constexpr uint32_t kCueStateStopping = 0x10;
inline constexpr uint32_t kCueStateStopped = 0x20;

// --- the 3D-audio block ---
inline constexpr uint32_t kAudio3DState = 0x83064C20;
inline constexpr uint32_t kEmitterAzimuth = 0x83066700;  // never written: 0.0
// Offsets into it.
inline constexpr uint32_t kEmitterConeOffset = 0;
inline constexpr uint32_t kEmitterFrontOffset = 4;
inline constexpr uint32_t kEmitterTopOffset = 16;
inline constexpr uint32_t kEmitterPositionOffset = 28;
inline constexpr uint32_t kEmitterVelocityOffset = 40;
inline constexpr uint32_t kEmitterChannelCountOffset = 60;
inline constexpr uint32_t kEmitterAzimuthsOffset = 68;
inline constexpr uint32_t kEmitterVolumeCurveOffset = 72;
inline constexpr uint32_t kEmitterScalerOffset = 92;
inline constexpr uint32_t kDistanceCurveOffset = 104;
inline constexpr uint32_t kConeOffset = 112;
inline constexpr uint32_t k3DInstanceOffset = 148;
inline constexpr uint32_t kListenerCountOffset = 168;
inline constexpr uint32_t kDspSettingsOffset = 172;
inline constexpr uint32_t kListenersOffset = 224;
inline constexpr uint32_t kListenerSize = 52;
inline constexpr uint32_t kListenerPlayersOffset = 432;
inline constexpr uint32_t kListenerCount = 4;

// The block's emitter (+0), DSP settings (+172) and listeners (+224), in the
// layouts the positioning library reads.
struct AudioEmitter {
  be<uint32_t> cone;             // +0
  Vec3 front, top;               // +4, +16
  Vec3 position, velocity;       // +28, +40
  be<float> inner_radius;        // +52
  be<float> inner_radius_angle;  // +56
  be<uint32_t> channel_count;    // +60
  be<float> channel_radius;      // +64
  be<uint32_t> azimuths;         // +68
  be<uint32_t> volume_curve;     // +72
  be<uint32_t> low_frequency_curve;  // +76
  be<uint32_t> low_pass_direct_curve, low_pass_reverb_curve, reverb_curve;  // +80, +84, +88
  be<float> distance_scaler;     // +92
  be<float> doppler_scaler;      // +96
};
static_assert(sizeof(AudioEmitter) == 100 && offsetof(AudioEmitter, position) == kEmitterPositionOffset &&
              offsetof(AudioEmitter, channel_count) == kEmitterChannelCountOffset &&
              offsetof(AudioEmitter, azimuths) == kEmitterAzimuthsOffset &&
              offsetof(AudioEmitter, volume_curve) == kEmitterVolumeCurveOffset &&
              offsetof(AudioEmitter, low_frequency_curve) == 76 &&
              offsetof(AudioEmitter, distance_scaler) == kEmitterScalerOffset);
struct AudioDspSettings {
  be<uint32_t> matrix;                // +0 the coefficient block
  be<uint32_t> delay_times;           // +4 never set
  be<uint32_t> source_channels;       // +8
  be<uint32_t> destination_channels;  // +12
  uint8_t results16[12];
  be<float> doppler_factor;           // +28
  be<float> emitter_angle;            // +32 radians
  be<float> emitter_distance;         // +36
  uint8_t velocities40[8];
};
static_assert(sizeof(AudioDspSettings) == 48 && offsetof(AudioDspSettings, doppler_factor) == 28 &&
              offsetof(AudioDspSettings, emitter_distance) == 36);
struct AudioListener {
  Vec3 front, top, position, velocity;  // +0, +12, +24, +36
  be<uint32_t> cone;                    // +48
};
static_assert(sizeof(AudioListener) == kListenerSize && offsetof(AudioListener, position) == 24);
// The curve distance scaler the port's hook puts in place.
inline constexpr float kAudioDistanceScale = 6500.0f;
inline constexpr uint32_t kDistanceCurvePoints = 0x82DEE9FC;  // two points
inline constexpr uint32_t kDefaultDistanceCurve = 0x82DEEA0C;
inline constexpr uint32_t kListenerStartZ = 0x82003D3C;
inline constexpr uint32_t kSpeedOfSoundName = 0x82017C14;
inline constexpr uint32_t kCueAngleName = 0x82017C24;
inline constexpr uint32_t kCueDopplerName = 0x82017C38;
inline constexpr uint32_t kCueDistanceName = 0x82017C4C;
// The player's word that is -1 while the player hears nothing.
inline constexpr uint32_t kPlayerListenerWord = 8528;
inline constexpr uint32_t kDspOutputChannels = 6;
inline constexpr uint32_t kFinalMixFormatBytes = 40;
// The 3D calculation's flags: matrix, Doppler, emitter angle.
inline constexpr uint32_t k3DCalculateFlags = 0x61;

// --- volumes ---
inline constexpr uint32_t kEffectsVolumeScale = 0x82DEEA24;
inline constexpr uint32_t kMusicVolumeScale = 0x82DEEA28;
inline constexpr uint32_t kEffectsCategoryName = 0x82017CD4;
inline constexpr uint32_t kMusicCategoryName = 0x82017CE0;

// --- music ---
inline constexpr uint32_t kMusicState = 0x83066750;
inline constexpr uint32_t kStageMusicKey = 0x8306674C;
inline constexpr uint32_t kMusicSlotWords = 0x83066704;   // u32 x 3
inline constexpr uint32_t kMusicSlotNumbers = 0x82DEE9F0; // s32 x 3
inline constexpr uint32_t kMusicSlotSounds = 0x83064DF4;  // handle words x 3
inline constexpr uint32_t kMusicCueBase = 0x83064DF0;
inline constexpr uint32_t kStageMusicTable = 0x82DEEA30;  // 8-byte records
inline constexpr uint32_t kRandomMusicList = 0x82DEEAF0;  // u16, ends at 0
inline constexpr uint32_t kMusicSourceFile = 0x82017CEC;
inline constexpr uint32_t kMusicStateText = 0x82017D04;
inline constexpr uint32_t kMusicSlotCountGame = 3;
inline constexpr int32_t kMusicSourceLine = 840;
inline constexpr uint32_t kMusicTrack24 = 24;
inline constexpr uint32_t kMusicTrack58 = 58;

// --- sounds at points ---
inline constexpr uint32_t kPointSoundHandles = 0x82F1E8B0;  // four handle words
inline constexpr uint32_t kPointSoundHandleCount = 4;
inline constexpr uint32_t kLastSoundSet = 0x82420484;
inline constexpr uint32_t kSoundSetTable = 0x82DEEC30;
inline constexpr uint32_t kSoundSetText = 0x820036F8;

}  // namespace tb

// --- sound banks ---
// (record, wave bank file, sound bank file, settings file, cue-name table,
// count) -> the record.
TB_DECLARE_GUEST_SIGNED(CreateAudioEngine, 0x82090998, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (file name, address of the buffer word, address of the size word or 0) -> status.
TB_DECLARE_GUEST_SIGNED(LoadFileToHeap, 0x82090618, uint32_t(uint32_t, uint32_t, uint32_t))
// (file name, buffer word, size word or 0, alignment) -> status.
TB_DECLARE_GUEST_SIGNED(LoadFileToPhysicalMemory, 0x82090518, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (record, cue-name table, count) -> the cue-index table.
TB_DECLARE_GUEST_SIGNED(BuildCueIndexTable, 0x820907D8, uint32_t(uint32_t, uint32_t, int32_t))
// (record, game number) -> the cue, or 0.
TB_DECLARE_GUEST(PlayBankCue, 0x82090870)
// (record, value name, f1 value).
TB_DECLARE_GUEST(SetAudioCategoryVolume, 0x82090930)
// (record): the engine, banks and buffers released.
TB_DECLARE_GUEST(ReleaseSoundBank, 0x82090708)  // also known as AudioReleaseSoundData

// --- sound slots, volumes and the 3D steps ---
// (cue, handle word or 0, source file, line) -> the slot or 0.
TB_DECLARE_GUEST_SIGNED(AllocSoundSlot, 0x82144058, uint32_t(uint32_t, uint32_t, uint32_t, int32_t))
// (engine, 20-byte instance) -> status.
TB_DECLARE_GUEST(Init3DAudio, 0x82143CE8)
// (volume level): the level into the bank's category.
TB_DECLARE_GUEST_SIGNED(SetSoundEffectsVolume, 0x82144A30, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetMusicVolume, 0x82144AD0, void(uint32_t))
// (emitter) -> the nearest listener 0..3, or -1.
TB_DECLARE_GUEST_SIGNED(NearestListener, 0x821443D0, uint32_t(uint32_t))
// (instance, listener, emitter, DSP settings) -> status.
TB_DECLARE_GUEST_SIGNED(Calculate3DAudio, 0x82143DA8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as Audio3DCalculate
// (DSP settings, cue) -> status.
TB_DECLARE_GUEST(Apply3DAudio, 0x82143F18)  // also known as Audio3DApply

// --- music ---
// (stage key) -> the stage's second track, or -1.
TB_DECLARE_GUEST_SIGNED(StageMusicTrackB, 0x821454C0, int32_t(int32_t))
// (stage key) -> the stage's third track, or -1.
TB_DECLARE_GUEST_SIGNED(StageMusicTrackC, 0x82145518, int32_t(int32_t))
// (stage key) -> the stage's track, or one of the random list.
TB_DECLARE_GUEST_SIGNED(PickStageMusicTrack, 0x821453C0, int32_t(int32_t))
// (music slot).
TB_DECLARE_GUEST_SIGNED(StopMusicSlot, 0x82144A80, void(uint32_t))
// () -> the music level option.
TB_DECLARE_GUEST(MusicOptionLevel, 0x82144C48)

// --- sounds at points ---
// () -> the first free of the four point-sound handle words, or 0.
TB_DECLARE_GUEST_SIGNED(FindFreeSoundHandle, 0x820A3BD8, uint32_t())  // also known as TakeFreeSoundHandle
// The second sound of PlayRandomSoundAtObject, entered with its registers:
// r22 the point, r23 the second random value, r24 the sound set, r29 the
// source-file string.
TB_DECLARE_GUEST_SIGNED(PlaySecondarySoundAt, 0x820A3E9C, void())

// (engine record, sound number, address of the caller's handle word, sound
// bank, source-file string, line) -> the sound slot or 0; the slot is also
// written into the handle word.
TB_DECLARE_GUEST_SIGNED(PlaySoundEffect, 0x82144920, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (sound slot, address of three floats): the slot plays at that point.
TB_DECLARE_GUEST_SIGNED(SetSoundPosition, 0x821448F8, void(uint32_t, uint32_t))
// (sound slot, address of three floats): passed on to SetSoundPosition, for the
// placed things, effects and characters that place a sound.
TB_DECLARE_GUEST_SIGNED(SetSoundPositionForward, 0x820DD8D8, void(uint32_t, uint32_t))
// (sound slot) -> 0 when null or not playing, else 1 or 2.
TB_DECLARE_GUEST_SIGNED(GetSoundState, 0x82144970, uint32_t(uint32_t))
// (sound slot); a null slot is ignored.
TB_DECLARE_GUEST_SIGNED(StopSound, 0x82144A08, void(uint32_t))
// () -> the music state 0..6.
TB_DECLARE_GUEST_SIGNED(GetMusicState, 0x82144C50, uint32_t())
// (new state 0..6).
TB_DECLARE_GUEST_SIGNED(SetMusicState, 0x82144C60, void(uint32_t))

// Start-up: the sound banks and the 3D audio.
TB_DECLARE_GUEST_SIGNED(AudioInit, 0x82144128, void())
TB_DECLARE_GUEST_SIGNED(AudioFrameUpdate, 0x821445C0, void())
TB_DECLARE_GUEST_SIGNED(ReleaseAllSounds, 0x82144880, void())
// (): every sound released, both banks freed and the audio started again.
TB_DECLARE_GUEST_SIGNED(AudioRestart, 0x82144B20, void())
// (stage): the stage's music tracks.
TB_DECLARE_GUEST_SIGNED(ResetStageMusic, 0x82145130, void(int32_t))
// (item code, position, handle address or -1): a random variant of the item's sound at the position.
TB_DECLARE_GUEST_SIGNED(PlayRandomSoundAtObject, 0x820A3C20, void(int32_t, uint32_t, int32_t))
// (address of three floats): the fixed hit sound at that point.
TB_DECLARE_GUEST_SIGNED(PlayObjectSound, 0x820A3F30, void(uint32_t))
// (item code, point, -1): the item's impact sound at the point.
TB_DECLARE_GUEST_SIGNED(PlayRandomSoundAtPoint, 0x820A3FC0, void(int32_t, uint32_t, int32_t))

// (slot, number).
TB_DECLARE_GUEST_SIGNED(PlayMusicCue, 0x82144BA8, void(uint32_t, int32_t))
