// Opens the input as a package, lists it, finds and extracts every file.
// Inputs shorter than the smallest package are padded with zeros, so the
// corpus stays small and the header fields are reached at once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "package/package_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMinimum = 0xC000;
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() < kMinimum) bytes.resize(kMinimum, 0);
  tb::launcher::PackageReader reader;
  std::string error;
  if (!reader.OpenBytes(bytes.data(), bytes.size(), error)) return 0;
  uint64_t total = 0;
  for (const auto& entry : reader.entries()) {
    if (entry.isFolder) continue;
    if (reader.Find(entry.path) == nullptr) __builtin_trap();
    reader.Extract(
        entry,
        [&](const uint8_t* chunk, uint64_t length) {
          if (length == 0 || length > 4096 || chunk < bytes.data() || chunk + length > bytes.data() + bytes.size()) {
            __builtin_trap();
          }
          total += chunk[0] + chunk[length - 1];
          return true;
        },
        error);
  }
  (void)reader.TotalFileBytes();
  return total == 0xFFFFFFFFFFFFull ? 1 : 0;
}
