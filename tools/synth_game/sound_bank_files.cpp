// The sound banks into the synthetic image and its game data folder.
#include <fstream>

#include "guest_image.h"
#include "sound_banks.h"

namespace tb::synth {

bool WriteSoundBanks(GuestImage& image, const std::filesystem::path& out) {
  const SoundBankSet set = SyntheticSoundBanks();
  for (const ImageString& s : set.strings) image.PutString(s.address, s.text);
  for (const ImageWord& w : set.words) image.Put32(w.address, w.value);
  for (const SoundBankFile& f : set.files) {
    std::ofstream file(out / f.path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
    file.close();
    if (!file) return false;
  }
  return true;
}

}  // namespace tb::synth
