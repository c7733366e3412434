// The runtime's audio output on SDL: a driver that cannot start leaves it
// unavailable, and a later start may still succeed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "rex/system/audio_system.h"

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

}  // namespace
