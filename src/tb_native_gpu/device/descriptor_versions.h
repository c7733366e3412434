#pragma once
// The draws' texture and sampler tables. A descriptor set that a command
// list has bound may not change until the GPU is done with it (without
// update-after-bind, which not every driver has, the change invalidates the
// frame's commands). So a table is written in place only until a frame binds
// it; writes after that go to a copy of its entries, and the next bind makes
// a fresh set from them. A replaced set is kept for three frames.
#include <cstdint>
#include <memory>
#include <vector>

#include "rex/render/render.h"

namespace tb::native {

class VersionedSet final : public rex::render::DescriptorSet {
 public:
  // Null when the device cannot make the set.
  static std::unique_ptr<VersionedSet> Create(rex::render::Device& device, const rex::render::DescriptorSetDesc& desc);

  void SetTexture(uint32_t slot, const rex::render::Texture* texture, rex::render::TextureLayout layout) override;
  void SetSampler(uint32_t slot, const rex::render::Sampler* sampler) override;
  void SetBuffer(uint32_t slot, const rex::render::Buffer* buffer, uint64_t offset, uint64_t size) override;

  // A texture about to be destroyed leaves every slot that holds it to the
  // fallback, so no later copy names it.
  void SetFallbackTexture(const rex::render::Texture* texture) { fallback_ = texture; }
  void Forget(const rex::render::Texture* texture);

  // What the slot holds, as a write of it (nothing past the table's end).
  rex::render::DescriptorWrite Held(uint32_t slot) const;

  // Written since the last Bind while that set was bound.
  bool Changed() const { return changed_; }
  // The set to bind in frame `frame`; from here on it counts as bound.
  // Releases the sets replaced three or more frames ago.
  rex::render::DescriptorSet* Bind(uint64_t frame);
  // Sets made so far, the first included.
  uint64_t Versions() const { return versions_; }
  // Writes of a slot so far: what Held answers for any slot changes only
  // with this count.
  uint64_t Writes() const { return writes_; }

 private:
  struct Entry {
    const rex::render::Texture* texture = nullptr;
    rex::render::TextureLayout layout = rex::render::TextureLayout::kShaderRead;
    const rex::render::Sampler* sampler = nullptr;
    const rex::render::Buffer* buffer = nullptr;
    uint64_t offset = 0, size = 0;
  };
  struct Retired {
    uint64_t frame = 0;
    std::unique_ptr<rex::render::DescriptorSet> set;
  };
  VersionedSet(rex::render::Device& device, const rex::render::DescriptorSetDesc& desc);
  Entry* entry(uint32_t slot);
  void write(rex::render::DescriptorSet& set, uint32_t slot, const Entry& e) const;

  rex::render::Device& device_;
  std::vector<rex::render::DescriptorRange> ranges_;
  std::vector<Entry> entries_;
  std::unique_ptr<rex::render::DescriptorSet> set_;
  std::vector<Retired> retired_;
  const rex::render::Texture* fallback_ = nullptr;
  bool bound_ = false, changed_ = false;
  uint64_t versions_ = 1;
  uint64_t writes_ = 0;
};

}  // namespace tb::native
