#pragma once
// A Vulkan device on whatever driver is installed (mesa's software one in the
// test machine), with the validation layer on: every validation message is
// collected and fails the test that caused it.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rex/render/vulkan.h"

namespace tb::test {

class VulkanValidation {
 public:
  VulkanValidation();
  // Null when no Vulkan driver or no validation layer is installed.
  rex::render::RenderInterface* vulkan() const { return vulkan_.get(); }
  std::vector<std::string> Messages() const;
  // Adds a test failure for every message so far and forgets them.
  void ExpectNoMessages();
  // The interface and everything made from it must go before the validation.
  void Reset() { vulkan_.reset(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::unique_ptr<rex::render::RenderInterface> vulkan_;
};

// Reads a whole texture's first level back (four bytes a texel) after the
// queue finished everything submitted before.
std::vector<uint32_t> ReadBackTexture(rex::render::Device& device, rex::render::CommandQueue& queue,
                                      const rex::render::Texture& texture);

}  // namespace tb::test
