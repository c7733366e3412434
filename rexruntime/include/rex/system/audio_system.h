#pragma once
// The runtime's audio output.
#include <memory>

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
