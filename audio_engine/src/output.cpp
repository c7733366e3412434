// The output: the default audio device through SDL2's callback, or a thread
// that mixes at the device's pace when no device opens, so cues still end and
// their slots come free.
#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_engine/engine.h"
#include "audio_engine/mixer.h"
#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/system/audio_system.h"

namespace tb::audio {
namespace {

// Tied to the 10 ms step in null_loop(): changing one without the other makes the thread mix
// faster or slower than real time.
constexpr uint32_t kBufferFrames = 480;  // 10 ms

// The mutex guards the plain fields below. The one condition variable serves two kinds of waiter:
// WaitForMixedFrames(), watching frames, and null_loop(), watching stop_null.
struct Output {
  std::mutex mutex;
  std::condition_variable mixed;
  OutputMode wanted = OutputMode::kDevice;
  OutputMode active = OutputMode::kManual;
  bool running = false;
  SDL_AudioDeviceID device = 0;
  std::thread null_thread;
  bool stop_null = false;
  uint64_t frames = 0;

  ~Output() { Stop(); }

  // Called after a block is mixed, so frames counts finished audio only. notify_all is needed
  // because waiters with different conditions share the variable, and waking just one could pick
  // the wrong one.
  void Counted(size_t n) {
    {
      std::lock_guard lock(mutex);
      frames += n;
    }
    mixed.notify_all();
  }

  void Stop() {
    std::unique_lock lock(mutex);
    if (device != 0) {
      const SDL_AudioDeviceID d = device;
      device = 0;
      // Closing the device waits for a running callback to finish, and that callback takes this
      // mutex in Counted(). Holding the lock here would deadlock.
      lock.unlock();
      SDL_CloseAudioDevice(d);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      lock.lock();
    }
    if (null_thread.joinable()) {
      stop_null = true;
      // The thread needs the mutex to see stop_null and to leave Counted(), so join() has to run
      // unlocked.
      lock.unlock();
      mixed.notify_all();
      null_thread.join();
      lock.lock();
    }
    running = false;
    active = OutputMode::kManual;
  }
};

Output& output() {
  static Output out;
  return out;
}

void device_callback(void*, Uint8* stream, int length) {
  // SDL gives the length in bytes: with two float channels, 4096 bytes are 512 frames.
  const size_t frames = static_cast<size_t>(length) / (sizeof(float) * kOutputChannels);
  Mixer::Get().Mix(reinterpret_cast<float*>(stream), frames);
  output().Counted(frames);
}

bool open_device(Output& out) {
  rex::audio::RouteSoundLibraryMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    rex::audio::LogNoSoundOutput(SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOutputRate);
  want.format = AUDIO_F32SYS;
  want.channels = kOutputChannels;
  want.samples = 512;
  want.callback = device_callback;
  SDL_AudioSpec have{};
  // The final 0 allows no changes to the wanted format, so SDL converts for the device and the
  // callback can rely on float samples at kOutputRate.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    rex::audio::LogNoSoundOutput(SDL_GetError());
    // Undone here because Stop() quits the subsystem only when a device was recorded.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rex::GetLogger("audio")->info("Audio output on {} at {} Hz", SDL_GetCurrentAudioDriver(), have.freq);
  out.device = device;
  // SDL opens devices paused; the callbacks begin with this call.
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void null_loop() {
  std::vector<float> buffer(kBufferFrames * kOutputChannels);
  auto next = std::chrono::steady_clock::now();
  Output& out = output();
  for (;;) {
    {
      std::unique_lock lock(out.mutex);
      // True means a stop was asked for, false that the deadline passed. Wake-ups from Counted()
      // fail the predicate and go back to waiting, so they cause no early mix.
      if (out.mixed.wait_until(lock, next, [&] { return out.stop_null; })) return;
    }
    Mixer::Get().Mix(buffer.data(), kBufferFrames);
    out.Counted(kBufferFrames);
    // Advancing the deadline, not the current time, keeps mixing time from adding up as drift;
    // after a late pass the next wait ends at once and catches up.
    next += std::chrono::milliseconds(10);
  }
}

}  // namespace

void FollowMasterVolume() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto apply = [](std::string_view text) {
      // Text that does not parse leaves the volume as it was; 1.5 is clamped to 1.
      if (const auto volume = rex::cvar::ParseDoubleText(text))
        Mixer::Get().SetMasterVolume(static_cast<float>(std::clamp(*volume, 0.0, 1.0)));
    };
    rex::cvar::RegisterChangeCallback("master_volume", apply);
    if (const auto text = rex::cvar::GetFlagByName("master_volume")) apply(*text);
  });
}

// Starts the output chosen by SetOutputMode once; later calls keep it.
void StartOutput() {
  FollowMasterVolume();
  Output& out = output();
  std::lock_guard lock(out.mutex);
  if (out.running) return;
  out.running = true;
  out.frames = 0;
  OutputMode mode = out.wanted;
  if (mode == OutputMode::kDevice && !open_device(out)) mode = OutputMode::kNull;
  if (mode == OutputMode::kNull) {
    out.stop_null = false;
    // The new thread blocks on the mutex until StartOutput() returns. In kManual mode nothing is
    // started, and frames advance only through MixForTest().
    out.null_thread = std::thread(null_loop);
  }
  out.active = mode;
}

void SetOutputMode(OutputMode mode) {
  std::lock_guard lock(output().mutex);
  output().wanted = mode;
}

OutputMode ActiveOutput() {
  std::lock_guard lock(output().mutex);
  return output().active;
}

void StopOutput() { output().Stop(); }

uint64_t MixedFrames() {
  std::lock_guard lock(output().mutex);
  return output().frames;
}

// The target is a total since the last start, not an increment: to wait for 480 more, pass
// MixedFrames() + 480. Returns false on timeout.
bool WaitForMixedFrames(uint64_t frames, std::chrono::milliseconds timeout) {
  Output& out = output();
  std::unique_lock lock(out.mutex);
  return out.mixed.wait_for(lock, timeout, [&] { return out.frames >= frames; });
}

void MixForTest(float* out, size_t frames) {
  Mixer::Get().Mix(out, frames);
  output().Counted(frames);
}

size_t PlayingVoices() { return Mixer::Get().VoiceCount(); }

}  // namespace tb::audio
