/*
 * Starts and stops SDL's audio subsystem, and makes the default input system.
 */
#include <SDL.h>

#include "rex/logging.h"
#include "rex/system/audio_system.h"
#include "rex/system/input_system.h"

namespace rex::audio::sdl {

std::unique_ptr<system::IAudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher*) {
  return std::make_unique<SDLAudioSystem>();
}

SDLAudioSystem::~SDLAudioSystem() {
  if (available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

X_STATUS SDLAudioSystem::Setup() {
  // SDL counts subsystem starts, so a repeated call must not add one: the destructor quits once.
  if (available_) return X_STATUS_SUCCESS;
  // Comes before the SDL start so that ALSA messages raised by it already reach the log.
  RouteSoundLibraryMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    // The game's audio output says so once, when it starts.
    GetLogger("audio")->debug("Audio: SDL audio could not start: {}", SDL_GetError());
    return X_STATUS_UNSUCCESSFUL;
  }
  available_ = true;
  return X_STATUS_SUCCESS;
}

}  // namespace rex::audio::sdl

namespace rex::input {
std::unique_ptr<system::IInputSystem> CreateDefaultInputSystem(bool) {
  return std::make_unique<InputSystem>();
}
}  // namespace rex::input
