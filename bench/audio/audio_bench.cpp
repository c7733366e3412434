// The per-frame audio update over a full slot table (200 positional cues
// playing, the 3D steps for each), and the mixer summing 32 voices into one
// 10 ms buffer, with the buffer's real time as the mark.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "audio_engine/engine.h"
#include "audio_engine/mixer.h"
#include "consolelib/file_io.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "image_constants.h"
#include "rex/thread.h"
#include "support/audio_banks.h"

namespace {

using namespace tb;

// Measures two separate parts of the sound code: the guest's frame update with all its sound slots
// in use, and the host mixer on its own. AudioWorld builds a small game around the first, with
// guest memory, three bank files in a temporary folder, and the names and constants the guest code
// looks up. Its Open must succeed before the update is timed, and its destructor undoes the global
// state again. The mixer benchmark needs none of this and works on samples made in memory.
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kNames = 0x82DF0000;
constexpr uint32_t kPoint = 0x7FE00100;

// Owns all that the guest audio code reads. The function table and guest base are also registered
// globally, so only one of these can be live at a time.
struct AudioWorld {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  rex::PPCContext ctx{};
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "tb_bench_audio";

  uint8_t* base() { return memory.base(); }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
    return CallGuest(ctx, base(), slot, args);
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // Returns false when memory, the effects bank or a slot is not to be had. The order matters:
  // files, names and constants have to be in place before AudioInit, and the bank it loads is
  // needed by every PlaySoundEffect call.
  bool Open() {
    if (!memory.Reserve()) return false;
    rex::SetCurrentGuestBase(base());
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base(), table.data());
    ctx.r1.u64 = kStackTop;
    audio::SetOutputMode(audio::OutputMode::kManual);
    std::filesystem::create_directories(folder);
    fileio::SetGameDataRoot(folder);
    // Ten seconds of sound, so nothing stops while the update is timed.
    Write("fx.xwb", test::WriteWaveBank("fx", {test::ConstantWave(1000, 480000)}));
    // The sound bank refers to its wave bank by the name "fx", the same one given to
    // WriteWaveBank, and its cue "shot" plays sound 0.
    Write("fx.xsb", test::WriteSoundBank("fxs", {"fx"}, {{.track = 0}}, {{"shot", {0}}}));
    Write("fx.xgs", test::WriteGlobalSettings({{"Global"}}, {}));
    const std::pair<uint32_t, const char*> strings[] = {
        {kEffectsWaveBankName, "fx.xwb"}, {kEffectsSoundBankName, "fx.xsb"}, {kEffectsSettingsName, "fx.xgs"},
        {kSpeedOfSoundName, "SpeedOfSound"}, {kCueDistanceName, "Distance"},
        {kCueDopplerName, "DopplerPitchScalar"}, {kCueAngleName, "OrientationAngle"}, {kNames, "shot"}};
    // The length plus one copies the terminating zero too.
    for (const auto& [at, text] : strings) rex::WriteBytes(base(), at, text, std::strlen(text) + 1);
    for (uint32_t i = 0; i < kSoundBankCount; ++i) Store32(base(), kEffectCueNames + 4 * i, 0);
    // Only entry 5 gets a name, and 5 is also the effect number passed to PlaySoundEffect below.
    Store32(base(), kEffectCueNames + 4 * 5, kNames);
    StoreF32(base(), kConstA80, 0.0f);
    StoreF32(base(), kConstAD8, 1.0f);
    StoreF32(base(), kImageMinusOne, -1.0f);
    // 180 divided by pi.
    StoreF32(base(), kRadiansToDegrees, 57.29578f);
    StoreF32(base(), kConst6F34, 1e30f);
    StoreF32(base(), kDistanceCurvePoints + 4, 1.0f);
    StoreF32(base(), kDistanceCurvePoints + 8, 1.0f);
    Store32(base(), game_main::kCurrentStage, static_cast<uint32_t>(game_main::kFrontEndStage));
    Call(slots::AudioInit);
    // A zero bank word after AudioInit means the effects bank was not loaded, and the calls below
    // need it.
    if (Load32(base(), kEffectsBankWord) == 0) return false;
    // Takes every slot, so the timed update has no idle one to skip. A zero slot address means the
    // sound was refused.
    for (uint32_t i = 0; i < kSoundSlotCount; ++i) {
      const uint32_t slot = Call(slots::PlaySoundEffect, {0, 5, 0, Load32(base(), kEffectsBankWord), 0, 1});
      if (slot == 0) return false;
      StoreF32(base(), kPoint, static_cast<float>(i) * 10.0f);
      Call(slots::SetSoundPosition, {slot, kPoint});
    }
    Call(slots::AudioFrameUpdate);  // starts every cue
    return true;
  }
  // Also runs after a failed Open, so it makes guest calls only if there is a base and a function
  // table. Sounds are released before the bank they play from.
  ~AudioWorld() {
    if (base() != nullptr && rex::CurrentFunctionTable() != nullptr) {
      Call(slots::ReleaseAllSounds);
      if (Load32(base(), kEffectsBankWord) != 0) Call(slots::ReleaseSoundBank, {Load32(base(), kEffectsBankWord)});
    }
    // Room for 16 stereo frames, mixed once after the releases while the guest base and table are
    // still set.
    std::vector<float> drain(2 * 16);
    audio::MixForTest(drain.data(), 16);
    // The members are destroyed only after this body ends, so clearing the global pointers here
    // keeps them from outliving the table and the memory.
    rex::SetFunctionTable(nullptr);
    rex::FillIndirectTable(nullptr, nullptr);
    rex::SetCurrentGuestBase(nullptr);
    std::filesystem::remove_all(folder);
  }
};

void BM_AudioFrameUpdate200Slots(benchmark::State& state) {
  AudioWorld world;
  // Opening the world lies outside the timed loop, so file writing and loading do not count.
  if (!world.Open()) {
    state.SkipWithError("the audio world did not open");
    return;
  }
  for (auto _ : state) world.Call(slots::AudioFrameUpdate);
  state.counters["slots"] = kSoundSlotCount;
}
BENCHMARK(BM_AudioFrameUpdate200Slots)->Unit(benchmark::kMicrosecond);

void BM_Mix32VoicesOf10ms(benchmark::State& state) {
  auto pcm = std::make_shared<audio::Pcm>();
  pcm->channels = 2;
  pcm->sample_rate = 44100;  // resampled to the output rate
  pcm->samples.resize(2 * 44100);
  // A rising ramp from 0 to at most 16383 that wraps: sample 442 is 16354, and sample 443 is 16391
  // & 0x3FFF = 7.
  for (size_t i = 0; i < pcm->samples.size(); ++i) pcm->samples[i] = static_cast<int16_t>((i * 37) & 0x3FFF);
  audio::Mixer mixer;
  for (int v = 0; v < 32; ++v) {
    // All voices share one sample buffer, but the last argument runs from 1.00 to 1.31, so no two
    // voices are set up alike.
    auto voice = std::make_shared<audio::Voice>(pcm, audio::kLoopForever, 1.0f + 0.01f * v);
    // 32 voices at 0.03 add up to a gain of 0.96, just under one.
    voice->SetGain(0.03f);
    mixer.Add(voice);
  }
  // A hundredth of the output rate is the number of frames in 10 ms; the buffer holds two floats
  // for each frame.
  constexpr size_t kFrames = audio::kOutputRate / 100;
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    mixer.Mix(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  // Seconds of sound mixed per second: above 1 keeps up with the output.
  state.counters["realtime_factor"] = benchmark::Counter(0.010 * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32VoicesOf10ms)->Unit(benchmark::kMicrosecond);

}  // namespace
