// The line a start without sound gives: no device at all, or a device that
// would not open.
#include <SDL.h>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "rex/system/audio_system.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

// Sets an environment variable for the scope, putting the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool says_no_device() {
  tb::test::LogCapture log;
  rex::audio::LogNoSoundOutput("test");
  return log.Contains("No sound device") && !log.Contains("could not be opened");
}

// No audio system, or a driver that counts no device, is a machine without
// sound; a driver with a device that failed is a fault worth a warning.
TEST(SoundLibrary, NoDeviceIsToldApartFromADeviceThatWouldNotOpen) {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "the audio system is up already";
  EXPECT_TRUE(says_no_device());

  // The sound library with a configuration of no device: its driver is up
  // and counts none.
  tb::test::ScratchFolder folder;
  folder.Write("asound.conf", "");
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv config("ALSA_CONFIG_PATH", (folder / "asound.conf").string());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    EXPECT_EQ(SDL_GetNumAudioDevices(0), 0);
    EXPECT_TRUE(says_no_device());
    // The sound library's own complaint about the missing device goes to
    // the log, not to standard error.
    rex::audio::RouteSoundLibraryMessages();
    tb::test::LogCapture log;
    SDL_AudioSpec want{};
    want.freq = 48000, want.format = AUDIO_S16SYS, want.channels = 2, want.samples = 1024;
    EXPECT_EQ(SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0), 0u);
    EXPECT_TRUE(log.Contains("|audio|ALSA ")) << testing::PrintToString(log.lines());
    // The message whole: its text with its arguments, after where it comes from.
    snd_pcm_t* pcm = nullptr;
    EXPECT_LT(snd_pcm_open(&pcm, "tb_no_such_pcm", SND_PCM_STREAM_PLAYBACK, 0), 0);
    EXPECT_TRUE(log.Contains("(snd_pcm_open_noupdate): Unknown PCM tb_no_such_pcm"))
        << testing::PrintToString(log.lines());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // The dummy driver counts its one device.
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    EXPECT_EQ(SDL_GetNumAudioDevices(0), 1);
    tb::test::LogCapture log;
    rex::audio::LogNoSoundOutput("test");
    EXPECT_TRUE(log.Contains("could not be opened"));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

}  // namespace
