// The sound library's messages and the line about a missing sound output.
#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "rex/logging.h"
#include "rex/system/audio_system.h"

namespace rex::audio {
namespace {

void alsa_message(const char* file, int line, const char* function, int error, const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  GetLogger("audio")->debug("ALSA {}:{} ({}): {}{}{}", file ? file : "?", line, function ? function : "?", text,
                            error ? ": " : "", error ? snd_strerror(error) : "");
}

}  // namespace

void RouteSoundLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(alsa_message); });
}

void LogNoSoundOutput(std::string_view what) {
  // SDL counts the devices of its driver; with none the machine has nothing
  // to play on, so the silence is no fault of the game's.
  const bool no_device = SDL_WasInit(SDL_INIT_AUDIO) == 0 || SDL_GetNumAudioDevices(0) <= 0;
  const auto log = GetLogger("audio");
  if (no_device)
    log->info("No sound device: the game runs without sound ({})", std::string(what));
  else
    log->warn("The sound device could not be opened: the game runs without sound ({})", std::string(what));
}

}  // namespace rex::audio
