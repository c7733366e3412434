// Any bytes, walked as the updater walks a download: every entry's name is
// checked, its data inflated and its checksum compared.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "update/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  tb::launcher::WalkZip(
      std::span<const uint8_t>(data, size),
      [](const tb::launcher::ZipEntryInfo& entry, std::vector<uint8_t>&) {
        // Whatever reaches the writer must be a name that stays inside.
        if (!tb::launcher::IsSafeZipName(entry.name)) __builtin_trap();
        return true;
      },
      error);
  return 0;
}
