// The runtime's audio output on SDL: a driver that cannot start leaves it
// unavailable, and a later start may still succeed.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "rex/system/audio_system.h"
#include "support/guest_bench.h"

namespace {

using rex::X_STATUS_SUCCESS;
using rex::X_STATUS_UNSUCCESSFUL;
using rex::audio::sdl::SDLAudioSystem;

class DriverOverride {
 public:
  explicit DriverOverride(const char* name) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~DriverOverride() {
    if (old_)
      setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> old_;
};

TEST(SDLAudioSystem, ADriverThatCannotStartLeavesTheOutputUnavailableUntilOneStarts) {
  SDLAudioSystem audio;
  {
    DriverOverride none("tb_no_such_driver");
    EXPECT_EQ(audio.Setup(), X_STATUS_UNSUCCESSFUL);
    EXPECT_FALSE(audio.available());
  }
  DriverOverride dummy("dummy");
  EXPECT_EQ(audio.Setup(), X_STATUS_SUCCESS);
  EXPECT_TRUE(audio.available());
  EXPECT_EQ(audio.Setup(), X_STATUS_SUCCESS) << "started once, it stays started";
}

// A start, even one that fails, sends the sound library's messages to the
// log. In a fresh process, as any test before may have routed them already.
TEST(SDLAudioSystem, AStartRoutesTheSoundLibrarysMessagesToTheLog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SDLAudioSystem audio;
        {
          DriverOverride none("tb_no_such_driver");
          audio.Setup();
        }
        tb::test::LogCapture log;
        snd_pcm_t* pcm = nullptr;
        const bool refused = snd_pcm_open(&pcm, "tb_no_such_pcm", SND_PCM_STREAM_PLAYBACK, 0) < 0;
        std::exit(refused && log.Contains("|audio|ALSA ") && log.Contains("Unknown PCM tb_no_such_pcm") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
