// The graphics card maker's clock library for the clock probe's tests,
// loaded by path before the probe loads the library by name: one device
// whose clocks and performance state are fixed numbers.
namespace {
int g_device;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int nvmlInit_v2() { return 0; }

__attribute__((visibility("default"))) int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** device) {
  if (index != 0) return 2;
  *device = &g_device;
  return 0;
}

// Clock 0 is the graphics clock, 2 the memory clock.
__attribute__((visibility("default"))) int nvmlDeviceGetClockInfo(void* device, int clock, unsigned* mhz) {
  if (device != &g_device || (clock != 0 && clock != 2)) return 2;
  *mhz = clock == 2 ? 7001 : 1905;
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetPerformanceState(void* device, int* state) {
  if (device != &g_device) return 2;
  *state = 3;
  return 0;
}

}  // extern "C"
