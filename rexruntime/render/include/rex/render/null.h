#pragma once
// A back end that draws nothing and records every call as a line of text, so
// tests can check what the renderer asked for and in which order. Objects are
// named by kind and number ("texture3", "list1").
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rex/render/render.h"

namespace rex::render {

struct NullOptions {
  std::vector<std::string> device_names{"Null Device"};
  DeviceDescription description{"Null Device", 0, DeviceType::kDiscrete, 1ull << 30};
  uint32_t sample_counts = 0b111;  // 1, 2 and 4 samples
  bool fail_device = false;        // CreateDevice answers null
  bool fail_shaders = false;       // CreateShader answers null
  std::function<bool(const TextureDesc&)> fail_texture;  // CreateTexture answers null where it says so
  std::function<bool(const BufferDesc&)> fail_buffer;    // CreateBuffer answers null where it says so
  std::function<bool(const DescriptorSetDesc&)> fail_descriptor_set;  // CreateDescriptorSet likewise
  std::function<bool(const SamplerDesc&)> fail_sampler;  // CreateSampler likewise
  bool bc_textures = true;         // the BC formats can be sampled
  // The size a swap chain's surface has at its creation and at each Resize
  // (none: 1280 x 720), and the present modes it offers.
  std::function<std::pair<uint32_t, uint32_t>()> surface_size;
  uint32_t present_modes = 0b111;
  // What the device's Lost() answers (none: never lost).
  std::function<bool()> lost;
};

class NullRecorder {
 public:
  void Record(std::string line);
  // Command lists skip writing their lines while this is off (benchmarks
  // time the caller, not the text); they still count their calls.
  void KeepCommandLines(bool keep) { keep_command_lines_ = keep; }
  bool KeepsCommandLines() const { return keep_command_lines_; }
  uint64_t SkippedCommandLines() const { return skipped_; }
  void Skip() { ++skipped_; }
  std::vector<std::string> Calls() const;
  // Lines that start with `prefix`.
  std::vector<std::string> CallsStartingWith(std::string_view prefix) const;
  size_t Count(std::string_view prefix) const { return CallsStartingWith(prefix).size(); }
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  bool keep_command_lines_ = true;
  uint64_t skipped_ = 0;  // only the recording thread counts
};

// The recorder must outlive the interface and everything made from it.
std::unique_ptr<RenderInterface> CreateNullInterface(NullRecorder& recorder, NullOptions options = {});

// The name the null back end gives an object (empty for null).
std::string NullName(const void* object);

}  // namespace rex::render
