// Any bytes, read as a version file and as the processor list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tb_native_menu/pc_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string version = tb::menu::VersionFromFileBytes(bytes);
  if (version.size() > 32 || (!version.empty() && version[0] != 'v')) std::abort();
  const std::string cpu = tb::menu::CpuNameFromCpuinfo(bytes);
  if (cpu.empty() || cpu.size() > 255) std::abort();
  return 0;
}
