#pragma once
// The output pass: a compute pass (shaders/output_pass.comp, compiled at build
// time) that turns a finished frame into the picture that is shown, steered by
// OutputConstants. It owns its pipeline, one descriptor set per frame slot,
// the gamma-ramp texture and the two backdrop pictures, whose uploads it
// records on the list of the next pass it records.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "rex/render/render.h"
#include "tb_native_gpu/output/backdrop_picture.h"
#include "tb_native_gpu/output/output_constants.h"

namespace tb::native {

inline constexpr uint32_t kOutputSlots = 3;
inline constexpr uint32_t kOutputGroupSize = 8;

// The game's ramp (red 0..255, green, blue; 16-bit) moved from the sRGB curve
// it was made for to the BT.709 curve of the shown picture, entry by entry.
std::array<uint16_t, 768> ReencodeGammaRamp(const std::array<uint16_t, 768>& ramp);
// Texel i of the ramp texture: (red i, green i, blue i, 65535).
std::array<uint16_t, 1024> GammaRampTexels(const std::array<uint16_t, 768>& encoded);

class OutputPass {
 public:
  // Null when the device cannot make the pass (logged).
  static std::unique_ptr<OutputPass> Create(rex::render::Device& device, std::filesystem::path program_folder);
  ~OutputPass();
  OutputPass(const OutputPass&) = delete;
  OutputPass& operator=(const OutputPass&) = delete;

  // The picture source of FillOutputConstants: loads picture `index` on
  // first use (a picture that failed once is never tried again) and sets
  // tb_backdrop_ready. Its upload is recorded by the next Record.
  bool Backdrop(int index, uint32_t& width, uint32_t& height);

  // Records the pass for frame slot `slot` (whose earlier use the caller has
  // waited for): reads `frame`, writes `target` (a kR10G10B10A2Unorm storage
  // texture of the constants' size, left in the general layout). `backdrop`
  // is FillOutputConstants' answer. With a ramp whose change counter is not 0
  // the ramp is used (flag 8), uploaded again when the counter changed.
  void Record(rex::render::CommandList& list, uint32_t slot, const rex::render::Texture& frame,
              const rex::render::Texture& target, OutputConstants constants, int backdrop,
              const std::array<uint16_t, 768>* ramp, uint32_t ramp_version);

  bool ramp_valid() const { return ramp_valid_; }
  uint32_t ramp_uploads() const { return ramp_uploads_; }

 private:
  OutputPass(rex::render::Device& device, std::filesystem::path program_folder);
  bool init();

  struct Picture {
    std::unique_ptr<rex::render::Texture> texture;
    std::unique_ptr<rex::render::Buffer> staging;
    uint32_t width = 0, height = 0;
    bool tried = false, uploaded = false;
  };

  // The pipeline of one mode (the output_mode flags), made on its first use.
  struct Variant {
    std::unique_ptr<rex::render::PipelineLayout> layout;
    std::unique_ptr<rex::render::Pipeline> pipeline;
    bool tried = false;
  };
  static constexpr uint32_t kModes = 64;
  const Variant* variant(uint32_t mode);

  rex::render::Device& device_;
  std::filesystem::path program_folder_;
  std::unique_ptr<rex::render::Shader> shader_;
  std::array<Variant, kModes> variants_;
  std::unique_ptr<rex::render::Sampler> sampler_;
  std::array<std::unique_ptr<rex::render::DescriptorSet>, kOutputSlots> sets_;
  std::unique_ptr<rex::render::Texture> placeholder_;
  std::unique_ptr<rex::render::Buffer> placeholder_staging_;
  bool placeholder_filled_ = false;
  std::unique_ptr<rex::render::Texture> ramp_texture_;
  std::array<std::unique_ptr<rex::render::Buffer>, kOutputSlots> ramp_staging_;
  bool ramp_valid_ = false;
  uint32_t ramp_version_ = 0, ramp_uploads_ = 0;
  std::array<Picture, 2> pictures_;
};

}  // namespace tb::native
