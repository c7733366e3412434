#pragma once
// The runtime's audio output.
#include <memory>
#include <string_view>

#include "rex/status.h"

namespace rex::runtime {
class FunctionDispatcher;
}

namespace rex::system {

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;
  virtual X_STATUS Setup() = 0;
  virtual bool available() const = 0;
};

}  // namespace rex::system

namespace rex::audio {

// Sends the sound library's own messages (ALSA prints on standard error while
// SDL looks for a device, and with no sound card that is several lines of
// "cannot find card") to the audio log at debug level. Call before SDL's
// audio starts; later calls do nothing.
void RouteSoundLibraryMessages();

// The one line about the sound output when SDL's audio cannot start or no
// device opens: at info level when the system has no sound device at all (a
// silent game is then what is expected), else a warning. `what` is SDL's
// error.
void LogNoSoundOutput(std::string_view what);

}  // namespace rex::audio

namespace rex::audio::sdl {

// SDL's audio output. Without a sound device the game runs silent.
class SDLAudioSystem : public system::IAudioSystem {
 public:
  static std::unique_ptr<system::IAudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
  ~SDLAudioSystem() override;
  X_STATUS Setup() override;
  bool available() const override { return available_; }

 private:
  bool available_ = false;
};

}  // namespace rex::audio::sdl
