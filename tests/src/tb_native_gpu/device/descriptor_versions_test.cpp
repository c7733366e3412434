#include "tb_native_gpu/device/descriptor_versions.h"

#include <gtest/gtest.h>

#include "rex/render/null.h"

namespace tb::native {
namespace {

using namespace rex::render;

class VersionedSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    interface_ = CreateNullInterface(recorder_);
    device_ = interface_->CreateDevice("");
    ASSERT_NE(device_, nullptr);
    set_ = VersionedSet::Create(*device_, {ranges_, 2});
    ASSERT_NE(set_, nullptr);
    white_ = device_->CreateTexture({});
    picture_ = device_->CreateTexture({});
    point_ = device_->CreateSampler({});
    linear_ = device_->CreateSampler({});
  }
  size_t Writes(const DescriptorSet* set) {
    return recorder_.Count("SetTexture " + NullName(set) + " ") + recorder_.Count("SetSampler " + NullName(set) + " ");
  }

  DescriptorRange ranges_[2] = {{DescriptorType::kTexture, 4}, {DescriptorType::kSampler, 2}};
  NullRecorder recorder_;
  std::unique_ptr<RenderInterface> interface_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<VersionedSet> set_;
  std::unique_ptr<Texture> white_, picture_;
  std::unique_ptr<Sampler> point_, linear_;
};

TEST_F(VersionedSetTest, WritesGoInPlaceUntilABindThenToAFreshSetTheNextBindGives) {
  set_->SetTexture(1, picture_.get(), TextureLayout::kShaderRead);
  set_->SetSampler(4, point_.get());
  EXPECT_FALSE(set_->Changed());
  DescriptorSet* first = set_->Bind(0);
  EXPECT_EQ(Writes(first), 2u);

  // Bound: the set the GPU may read stays as it was.
  set_->SetSampler(5, linear_.get());
  set_->SetTexture(2, picture_.get(), TextureLayout::kShaderRead);
  EXPECT_TRUE(set_->Changed());
  EXPECT_EQ(Writes(first), 2u);
  DescriptorSet* second = set_->Bind(0);
  EXPECT_NE(second, first);
  EXPECT_FALSE(set_->Changed());
  EXPECT_EQ(set_->Versions(), 2u);
  // The fresh set holds every entry, old and new.
  const std::string name = NullName(second);
  EXPECT_EQ(recorder_.Count("SetTexture " + name + " 1 " + NullName(picture_.get()) + " "), 1u);
  EXPECT_EQ(recorder_.Count("SetTexture " + name + " 2 " + NullName(picture_.get()) + " "), 1u);
  EXPECT_EQ(recorder_.Count("SetSampler " + name + " 4 " + NullName(point_.get())), 1u);
  EXPECT_EQ(recorder_.Count("SetSampler " + name + " 5 " + NullName(linear_.get())), 1u);

  // Bound again (a later frame may still read it): no change, same set;
  // a write makes the next one.
  EXPECT_EQ(set_->Bind(1), second);
  set_->SetSampler(4, linear_.get());
  EXPECT_NE(set_->Bind(1), second);
  EXPECT_EQ(set_->Versions(), 3u);
}

// A set replaced by a fresh one lives on while the frames in flight may read
// it: it goes with the first bind three frames after it was retired.
TEST_F(VersionedSetTest, AReplacedSetGoesThreeFramesAfterItWasRetired) {
  const DescriptorSet* first = set_->Bind(0);
  const std::string first_name = NullName(first);
  set_->SetSampler(4, point_.get());
  set_->Bind(0);  // retires the first at frame 0
  set_->SetSampler(4, linear_.get());
  set_->Bind(2);
  EXPECT_EQ(NullName(first), first_name) << "frame 2 may still read it";
  set_->SetSampler(4, point_.get());
  set_->Bind(3);
  EXPECT_NE(NullName(first), first_name);
  EXPECT_EQ(set_->Versions(), 4u);
}

TEST_F(VersionedSetTest, AForgottenTextureLeavesItsSlotsToTheFallback) {
  set_->SetFallbackTexture(white_.get());
  set_->SetTexture(0, picture_.get(), TextureLayout::kShaderRead);
  set_->SetTexture(1, picture_.get(), TextureLayout::kShaderRead);
  set_->SetTexture(3, picture_.get(), TextureLayout::kShaderRead);
  set_->SetTexture(5, picture_.get(), TextureLayout::kShaderRead);  // the last slot
  set_->Bind(0);
  set_->Forget(nullptr);  // no texture: the empty slot 2 stays empty
  EXPECT_FALSE(set_->Changed());
  EXPECT_EQ(set_->Held(2).texture, nullptr);
  set_->Forget(picture_.get());
  EXPECT_TRUE(set_->Changed());
  const std::string name = NullName(set_->Bind(0));
  for (uint32_t slot : {0u, 1u, 3u, 5u})
    EXPECT_EQ(recorder_.Count("SetTexture " + name + " " + std::to_string(slot) + " " + NullName(white_.get()) + " "), 1u)
        << slot;
  EXPECT_EQ(recorder_.Count("SetTexture " + name + " 0 " + NullName(picture_.get())), 0u);
  EXPECT_EQ(recorder_.Count("SetTexture " + name + " 1 " + NullName(picture_.get())), 0u);
  // Slots that held another texture or none keep what they held.
  EXPECT_EQ(set_->Held(2).texture, nullptr);
  EXPECT_EQ(set_->Held(4).texture, nullptr);
  // Slots beyond the table are ignored, by each kind of write.
  const uint64_t writes = set_->Writes();
  auto buffer = device_->CreateBuffer({1024, 0, HeapType::kDefault});
  set_->SetTexture(6, picture_.get(), TextureLayout::kShaderRead);
  set_->SetSampler(6, point_.get());
  set_->SetBuffer(6, buffer.get(), 0, 256);
  EXPECT_FALSE(set_->Changed());
  EXPECT_EQ(set_->Writes(), writes);
  // What a slot holds reads back up to the last slot; past it, nothing.
  set_->SetSampler(5, point_.get());
  EXPECT_EQ(set_->Held(5).sampler, point_.get());
  EXPECT_EQ(set_->Held(3).texture, white_.get());
  const DescriptorWrite past = set_->Held(6);
  EXPECT_EQ(past.slot, 6u);
  EXPECT_EQ(past.texture, nullptr);
  EXPECT_EQ(past.sampler, nullptr);
  EXPECT_EQ(past.layout, TextureLayout::kShaderRead);
}

// A buffer goes into the unbound set with its range; a fresh set carries it
// over with that range, and writes no buffer into a slot that has none.
TEST_F(VersionedSetTest, AFreshSetHoldsTheBuffersWithTheirRanges) {
  DescriptorRange ranges[2] = {{DescriptorType::kConstantBuffer, 2}, {DescriptorType::kTexture, 1}};
  auto set = VersionedSet::Create(*device_, {ranges, 2});
  ASSERT_NE(set, nullptr);
  auto buffer = device_->CreateBuffer({1024, 0, HeapType::kDefault});
  set->SetBuffer(1, buffer.get(), 256, 512);
  const std::string first = NullName(set->Bind(0));
  EXPECT_EQ(recorder_.Count("SetBuffer " + first + " 1 " + NullName(buffer.get()) + " 256 512"), 1u);
  set->SetTexture(2, picture_.get(), TextureLayout::kShaderRead);
  const std::string name = NullName(set->Bind(0));
  EXPECT_EQ(recorder_.Count("SetBuffer " + name + " 1 " + NullName(buffer.get()) + " 256 512"), 1u);
  EXPECT_EQ(recorder_.Count("SetBuffer " + name + " "), 1u);
  // A buffer written while bound goes to the next fresh set, not the bound one.
  set->SetBuffer(0, buffer.get(), 0, 128);
  EXPECT_TRUE(set->Changed());
  EXPECT_EQ(recorder_.Count("SetBuffer " + name + " 0 "), 0u);
  const std::string third = NullName(set->Bind(0));
  EXPECT_EQ(recorder_.Count("SetBuffer " + third + " 0 " + NullName(buffer.get()) + " 0 128"), 1u);
}

// A device that cannot make the set makes no table.
TEST_F(VersionedSetTest, NoTableWhenTheDeviceCannotMakeTheSet) {
  NullOptions options;
  options.fail_descriptor_set = [](const DescriptorSetDesc&) { return true; };
  NullRecorder recorder;
  auto interface = CreateNullInterface(recorder, options);
  auto device = interface->CreateDevice("");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(VersionedSet::Create(*device, {ranges_, 2}), nullptr);
}

}  // namespace
}  // namespace tb::native
