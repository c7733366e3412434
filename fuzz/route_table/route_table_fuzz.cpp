// Reads the input as the route table: every gateway found names an
// interface that the text holds and is not 0.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tb_lan_diagnostics/local_addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, gateway] : tb::ParseRouteGateways(text)) {
    if (name.empty() || gateway == 0 || text.find(name) == std::string_view::npos) std::abort();
  }
  return 0;
}
