// The audio engine's three bank readers over one input each: the wave bank
// (and the decoding of every entry it accepts), the sound bank and the
// global settings.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio_engine/banks.h"
#include "audio_engine/wave_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  if (auto waves = tb::audio::ReadWaveBank(file)) {
    for (const auto& entry : waves.value->entries) {
      std::string why;
      tb::audio::DecodeWave(entry, file, waves.value->big_endian, &why);
    }
  }
  tb::audio::ReadSoundBank(file);
  tb::audio::ReadGlobalSettings(file);
  return 0;
}
