#pragma once
// The console audio engine in place of the one inside the game image: its
// objects (engine, sound bank, in-memory wave bank, cue) are records in guest
// memory whose word +0 points at a table of guest function addresses, one
// per interface slot; the functions are host code here. Word +4 of a record
// names the host state behind it. Slots nobody calls answer 0x80004001.
//
// Cue states: 0x02 preparing, 0x04 prepared, 0x08 playing, 0x10 stopping,
// 0x20 stopped. A prepared cue's waves are decoded when it is prepared; a
// state query moves preparing to prepared, and playing or stopping to
// stopped once its voices have ended.
#include <chrono>
#include <cstdint>
#include <string>

#include "tb_pch.h"

namespace tb::audio {

inline constexpr uint32_t kCuePreparing = 0x02;
inline constexpr uint32_t kCuePrepared = 0x04;
inline constexpr uint32_t kCuePlaying = 0x08;
inline constexpr uint32_t kCueStopping = 0x10;
inline constexpr uint32_t kCueStopped = 0x20;

inline constexpr uint32_t kStatusOk = 0;
inline constexpr uint32_t kStatusNotImplemented = 0x80004001;
inline constexpr uint32_t kStatusNullPointer = 0x80004003;
inline constexpr uint32_t kStatusFail = 0x80004005;
inline constexpr uint32_t kStatusInvalidArgument = 0x80070057;
inline constexpr uint16_t kInvalidIndex = 0xFFFF;

// The table slots the game calls.
namespace slot {
inline constexpr uint32_t kEngineFinalMixFormat = 2, kEngineInitialize = 3, kEngineShutDown = 4,
                          kEngineCreateSoundBank = 6, kEngineCreateWaveBank = 7, kEngineValueIndex = 18,
                          kEngineSetValue = 19, kEngineGetValue = 20, kEngineSlots = 21;
inline constexpr uint32_t kSoundBankCueIndex = 0, kSoundBankPrepare = 3, kSoundBankPlay = 4,
                          kSoundBankDestroy = 6, kSoundBankSlots = 7;
inline constexpr uint32_t kWaveBankDestroy = 0, kWaveBankSlots = 1;
inline constexpr uint32_t kCuePlay = 0, kCueStop = 1, kCueGetState = 2, kCueDestroy = 3, kCueSetMatrix = 8,
                          kCueVariableIndex = 9, kCueSetVariable = 10, kCueSlots = 11;
}  // namespace slot

// The final mix: six channels (front pair, centre, low frequencies, back
// pair) folded to the stereo output.
inline constexpr uint32_t kFinalMixChannels = 6;
inline constexpr uint32_t kFinalMixChannelMask = 0x3F;
inline constexpr uint32_t kFinalMixFormatSize = 40;

// Where the mix goes. kDevice opens the default audio device through SDL2
// and falls back to kNull (a thread that mixes at the output's pace and
// drops the sound) when none opens; kManual mixes only through MixForTest.
enum class OutputMode { kDevice, kNull, kManual };
// Takes effect at the next start of the output (an engine's initialise).
void SetOutputMode(OutputMode mode);
OutputMode ActiveOutput();
// Closes the device or stops the null thread.
void StopOutput();
// The mix follows the setting master_volume from now on (its current value
// and each change); the output's start calls it.
void FollowMasterVolume();
// Frames mixed by the output since it started.
uint64_t MixedFrames();
// Waits until the output has mixed `frames` frames in all; false on time-out.
bool WaitForMixedFrames(uint64_t frames, std::chrono::milliseconds timeout);
// Mixes `frames` frames into `out` (interleaved stereo) as the output would.
void MixForTest(float* out, size_t frames);
// Voices still in the mixer (all engines).
size_t PlayingVoices();

}  // namespace tb::audio

// (creation flags, address of the engine word) -> status; the engine's
// record is written to the word.
TB_DECLARE_GUEST(AudioEngineCreate, 0x823CE6B0)

// The interface functions behind the tables (arguments after the object as
// the slots above take them). The image's engine lies past its create
// function at places no description gives, so the tables name the port's
// own routine addresses (outside the image).
TB_DECLARE_GUEST(AudioEngineUnsupported, 0)
TB_DECLARE_GUEST(AudioEngineFinalMixFormat, 0)
TB_DECLARE_GUEST(AudioEngineInitialize, 0)
TB_DECLARE_GUEST(AudioEngineShutDown, 0)
TB_DECLARE_GUEST(AudioEngineCreateSoundBank, 0)
TB_DECLARE_GUEST(AudioEngineCreateWaveBank, 0)
TB_DECLARE_GUEST(AudioEngineValueIndex, 0)
TB_DECLARE_GUEST(AudioEngineSetValue, 0)
TB_DECLARE_GUEST(AudioEngineGetValue, 0)
TB_DECLARE_GUEST(SoundBankCueIndex, 0)
TB_DECLARE_GUEST(SoundBankPrepareCue, 0)
TB_DECLARE_GUEST(SoundBankPlayCue, 0)
TB_DECLARE_GUEST(SoundBankDestroy, 0)
TB_DECLARE_GUEST(WaveBankDestroy, 0)
TB_DECLARE_GUEST(CuePlay, 0)
TB_DECLARE_GUEST(CueStop, 0)
TB_DECLARE_GUEST(CueGetState, 0)
TB_DECLARE_GUEST(CueDestroy, 0)
TB_DECLARE_GUEST(CueSetMatrix, 0)
TB_DECLARE_GUEST(CueVariableIndex, 0)
TB_DECLARE_GUEST(CueSetVariable, 0)

// The positioning library: (speaker channel mask, f1 speed of sound,
// address of the 20-byte instance) -> status; (instance, listener, emitter,
// flags, DSP settings) -> status, filling the DSP settings' matrix and
// results.
TB_DECLARE_GUEST(PositionalInitialize, 0)
TB_DECLARE_GUEST(PositionalCalculate, 0)
