// What the renderer chooses by its device: the scene's size and samples, the
// depth copy, the adapter by name.
#include "tb_native_gpu/device/device_creation.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "rex/logging.h"
#include "tb_native_gpu/core/native_settings.h"

namespace tb::native {
namespace {

using namespace rex::render;

auto log() { return rex::GetLogger("krnl"); }

std::string lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

SceneSize SceneSizeFor(double render_scale) {
  // The clamp comes first, so the returned scale is the one the size was made with: 1.5 gives 1920
  // by 1080, while 0.5 gives 1280 by 720 and scale 1.
  double x = std::clamp(render_scale, 1.0, 3.0);
  return {uint32_t(std::lround(x * 1280.0)), uint32_t(std::lround(x * 720.0)), x};
}

uint32_t ChooseSampleCount(int32_t requested, uint32_t colour, uint32_t depth) {
  // Colour and depth targets must share one count, so only bits set in both masks matter. With
  // colour 7 and depth 5 the common mask is 5: a request for 4 gets 4, but a request for 2 gets 1.
  uint32_t both = colour & depth;
  if (requested >= 4 && (both & 4)) return 4;
  if (requested >= 2 && (both & 2)) return 2;
  return 1;
}

bool DrawsOnTheCpu(const NativeRendererState& s) {
  // False before the device exists, so this may be asked early; ChooseSampleCount for the state
  // needs the device.
  return s.device && s.device->Description().type == DeviceType::kCpu;
}

int32_t DefaultSampleRequest(DeviceType type) { return type == DeviceType::kCpu ? 1 : 4; }

uint32_t ChooseSampleCount(const NativeRendererState& s) {
  const int32_t requested = cfg::msaa > 0 ? cfg::msaa : DefaultSampleRequest(s.device->Description().type);
  return ChooseSampleCount(requested, s.device->SampleCountsSupported(Format::kB8G8R8A8Unorm),
                           s.device->SampleCountsSupported(Format::kD32Float));
}

bool FxaaInPlaceOfSamples(const NativeRendererState& s) {
  // A positive gpu_native_msaa turns this off even on a CPU device, since the samples were then
  // asked for explicitly.
  return cfg::msaa <= 0 && DrawsOnTheCpu(s);
}

std::string SampleCountReason(int32_t setting, bool one_for_the_cpu, bool output_pass) {
  if (setting > 0) return fmt::format("gpu_native_msaa {}", setting);
  if (!one_for_the_cpu) return "the default";
  return fmt::format("the default on a device that draws on the CPU, where more samples take a frame past 16.7 ms; {}",
                     output_pass ? "the output pass's FXAA in their place"
                                 : "the program's own swap chain smooths no edges in their place");
}

std::string SampleCountReason(const NativeRendererState& s, bool output_pass) {
  return SampleCountReason(cfg::msaa, FxaaInPlaceOfSamples(s), output_pass);
}

bool ChooseDepthCopy(const DeviceDescription& d) {
  if (d.vendor_id != 0x8086) return cfg::depth_copy;
  // Either sign is enough: less than 1 GiB of dedicated memory, or the reported type. An Intel
  // card with more memory of its own follows depth_copy alone.
  bool integrated = d.dedicated_video_memory < 0x40000000ull || d.type == DeviceType::kIntegrated;
  if (!integrated) return cfg::depth_copy;
  bool on = cfg::depth_copy && cfg::depth_copy_intel;
  log()->info("TBNATIVE Intel integrated graphics: depth copy {}", on ? "on" : "off");
  return on;
}

std::string MatchDeviceName(const std::string& wanted, const std::vector<std::string>& names) {
  // An empty needle would be found in every name and pick the first adapter, so an empty wish is
  // returned unchanged.
  if (wanted.empty()) return wanted;
  std::string needle = lower(wanted);
  for (const auto& name : names)
    if (lower(name).find(needle) != std::string::npos) return name;
  return wanted;
}

}  // namespace tb::native
