// Voices and their sum. A voice steps through its PCM at its rate over the
// output rate (linear interpolation between frames), repeats its loop region
// while it has loops left and fades out over a few milliseconds when
// stopped.
#include "audio_engine/mixer.h"

#include <algorithm>
#include <cmath>

namespace tb::audio {
namespace {

constexpr float kFadeStep = 1.0f / (kOutputRate * 5 / 1000);  // 5 ms
constexpr float kCentre = 0.70710678f;

}  // namespace

Voice::Voice(std::shared_ptr<const Pcm> pcm, uint8_t loops, float pitch_ratio)
    : pcm_(std::move(pcm)), loops_left_(loops) {
  step_ = static_cast<double>(pcm_->sample_rate) / kOutputRate * pitch_ratio;
  // Plain placement: mono in the centre at unity, stereo to its sides, more
  // channels folded down front, centre and back.
  const uint32_t ch = pcm_->channels;
  if (ch == 1) {
    SetPan(0, 1, 1);
  } else if (ch == 2) {
    SetPan(0, 1, 0);
    SetPan(1, 0, 1);
  } else {
    const float fold[kMaxSourceChannels][2] = {{1, 0}, {0, 1}, {kCentre, kCentre}, {0, 0}, {1, 0}, {0, 1}};
    for (uint32_t k = 0; k < ch && k < kMaxSourceChannels; ++k) SetPan(k, fold[k][0], fold[k][1]);
  }
  if (pcm_->frames() == 0) done_ = true;
}

void Voice::SetPan(uint32_t k, float left, float right) {
  if (k >= kMaxSourceChannels) return;
  pan_[k][0] = left;
  pan_[k][1] = right;
}

void Voice::MixInto(float* out, size_t frames) {
  if (done()) return;
  const Pcm& p = *pcm_;
  const size_t total = p.frames();
  const uint32_t ch = std::min(p.channels, kMaxSourceChannels);
  const size_t loop_start = p.loop_length != 0 ? p.loop_start : 0;
  const size_t loop_end = p.loop_length != 0 ? p.loop_start + p.loop_length : total;
  const float volume = gain_ * (category_ ? category_->load(std::memory_order_relaxed) : 1.0f);
  const double step = step_ * rate_scale_;
  const float scale = volume / 32768.0f;
  for (size_t i = 0; i < frames; ++i) {
    if (stopping_) {
      fade_ -= kFadeStep;
      if (fade_ <= 0) {
        done_.store(true, std::memory_order_release);
        return;
      }
    }
    const size_t at = static_cast<size_t>(position_);
    const float t = static_cast<float>(position_ - static_cast<double>(at));
    const size_t next = at + 1 < total ? at + 1 : at;
    const int16_t* a = p.samples.data() + at * p.channels;
    const int16_t* b = p.samples.data() + next * p.channels;
    float left = 0, right = 0;
    for (uint32_t k = 0; k < ch; ++k) {
      const float s = (static_cast<float>(a[k]) + (static_cast<float>(b[k]) - a[k]) * t) * scale * fade_;
      left += s * pan_[k][0];
      right += s * pan_[k][1];
    }
    out[2 * i] += left;
    out[2 * i + 1] += right;
    position_ += step;
    const double length = static_cast<double>(loop_end - loop_start);
    while (position_ >= static_cast<double>(loop_end) && loops_left_ != 0 && length > 0) {
      if (loops_left_ != kLoopForever) --loops_left_;
      position_ -= length;
    }
    // Past the loop region, with no loops left, the wave plays on to its end.
    if (position_ >= static_cast<double>(total)) {
      done_.store(true, std::memory_order_release);
      return;
    }
  }
}

Mixer& Mixer::Get() {
  static Mixer* mixer = new Mixer();  // lives to the process's end: the output thread mixes until then
  return *mixer;
}

void Mixer::Add(std::shared_ptr<Voice> voice) {
  std::lock_guard lock(mutex_);
  voices_.push_back(std::move(voice));
}

void Mixer::Mix(float* out, size_t frames) {
  std::fill(out, out + frames * kOutputChannels, 0.0f);
  std::lock_guard lock(mutex_);
  for (auto& v : voices_) v->MixInto(out, frames);
  std::erase_if(voices_, [](const std::shared_ptr<Voice>& v) { return v->done(); });
  if (const float master = master_.load(std::memory_order_relaxed); master != 1.0f)
    for (size_t i = 0; i < frames * kOutputChannels; ++i) out[i] *= master;
}

size_t Mixer::VoiceCount() {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

}  // namespace tb::audio
