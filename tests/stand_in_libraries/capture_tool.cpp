// The frame capture tool's library for the capture hook's tests, loaded by
// path before the hook looks it up by name: a function table of version
// 1.0.1 whose used entries write each call to stderr. A capture ends written
// for device 0x40 only. With TB_CAPTURE_TOOL_REFUSES set it refuses every
// version, as a tool too old for the hook does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void mask_overlay_bits(uint32_t and_bits, uint32_t or_bits) { std::fprintf(stderr, "mask %u %u\n", and_bits, or_bits); }
void trigger_capture() { std::fprintf(stderr, "trigger\n"); }
void start_frame_capture(void* device, void*) { std::fprintf(stderr, "start %zu\n", reinterpret_cast<size_t>(device)); }
uint32_t end_frame_capture(void* device, void*) { return device == reinterpret_cast<void*>(0x40) ? 1 : 0; }

void* g_table[22] = {};

}  // namespace

extern "C" __attribute__((visibility("default"))) int RENDERDOC_GetAPI(int version, void** table) {
  if (version != 10001 || std::getenv("TB_CAPTURE_TOOL_REFUSES") != nullptr) return 0;
  g_table[8] = reinterpret_cast<void*>(&mask_overlay_bits);
  g_table[15] = reinterpret_cast<void*>(&trigger_capture);
  g_table[19] = reinterpret_cast<void*>(&start_frame_capture);
  g_table[21] = reinterpret_cast<void*>(&end_frame_capture);
  *table = g_table;
  return 1;
}
