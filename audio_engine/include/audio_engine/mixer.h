#pragma once
// The mixer: playing voices summed into interleaved stereo floats at the
// output rate. Voices read decoded PCM only (never guest memory), so the
// output thread mixes without touching the game's state.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_engine/wave_decode.h"

namespace tb::audio {

inline constexpr uint32_t kOutputRate = 48000;
inline constexpr uint32_t kOutputChannels = 2;
inline constexpr uint32_t kMaxSourceChannels = 6;
inline constexpr uint8_t kLoopForever = 255;

class Voice {
 public:
  Voice(std::shared_ptr<const Pcm> pcm, uint8_t loops, float pitch_ratio);

  // Gains of source channel k into the left and right output.
  void SetPan(uint32_t k, float left, float right);
  void SetGain(float gain) { gain_ = gain; }
  void SetCategoryVolume(std::shared_ptr<std::atomic<float>> volume) { category_ = std::move(volume); }
  void SetRateScale(float scale) { rate_scale_ = scale; }
  void Stop() { stopping_ = true; }
  // Ends at once, without a fade (a destroyed cue).
  void End() { done_.store(true, std::memory_order_release); }
  bool done() const { return done_.load(std::memory_order_acquire); }
  const Pcm& pcm() const { return *pcm_; }

  // Adds `frames` frames of this voice to `out`; called with the mixer's
  // lock held.
  void MixInto(float* out, size_t frames);

 private:
  std::shared_ptr<const Pcm> pcm_;
  double position_ = 0;
  double step_ = 1;
  float rate_scale_ = 1;
  uint8_t loops_left_ = 0;
  float gain_ = 1;
  float fade_ = 1;
  bool stopping_ = false;
  std::atomic<bool> done_{false};
  float pan_[kMaxSourceChannels][2] = {};
  std::shared_ptr<std::atomic<float>> category_;
};

class Mixer {
 public:
  static Mixer& Get();

  void Add(std::shared_ptr<Voice> voice);
  // Sums every playing voice into `out` (interleaved stereo, overwritten);
  // finished voices leave the list.
  void Mix(float* out, size_t frames);
  size_t VoiceCount();
  // Every change to a voice's parameters goes under this lock.
  std::mutex& lock() { return mutex_; }
  // The player's volume over the whole mix (0 silent, 1 as mixed).
  void SetMasterVolume(float volume) { master_.store(volume, std::memory_order_relaxed); }

 private:
  std::atomic<float> master_{1.0f};
  std::mutex mutex_;
  std::vector<std::shared_ptr<Voice>> voices_;
};

}  // namespace tb::audio
