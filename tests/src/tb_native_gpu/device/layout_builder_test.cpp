/*
 * Checks that a pipeline layout description assembled piece by piece stays valid once the caller's
 * arrays are gone. The builder copies the ranges and immutable samplers of each added set, and
 * Finish gives a description whose pointers lead to those copies. The builder therefore has to
 * stay alive while the description is read. One test grows the arrays over many sets, the other
 * covers parts that were never added.
 */
#include <gtest/gtest.h>

#include "tb_native_gpu/device/layout_builder.h"

namespace {

using namespace rex::render;
using tb::native::LayoutDescBuilder;

TEST(LayoutBuilderTest, SetsPointAtTheirOwnRangesAfterTheArraysGrew) {
  LayoutDescBuilder builder;
  // Made-up addresses, which are only compared and never dereferenced.
  const Sampler* samplers[2] = {reinterpret_cast<const Sampler*>(0x10), reinterpret_cast<const Sampler*>(0x20)};
  // The vector of ranges dies at the end of each turn, so a description that still pointed at it
  // would dangle. The first range's count, i + 1, tells the sets apart afterwards.
  for (uint32_t i = 0; i < 40; ++i) {
    // A third range past the set's count, whose samplers are not the set's.
    std::vector<DescriptorRange> ranges{{DescriptorType::kTexture, i + 1},
                                        {DescriptorType::kSampler, 2, 0, samplers},
                                        {DescriptorType::kSampler, 1, 0, samplers}};
    EXPECT_EQ(builder.AddDescriptorSet({ranges.data(), 2}), i);
  }
  samplers[0] = nullptr;  // the caller's array is not referred to any more
  const auto& desc = builder.Finish();
  ASSERT_EQ(desc.set_count, 40u);
  // One copied array for each set. Copying the third range's samplers too would make 80.
  EXPECT_EQ(builder.SamplerCopyCount(), 40u);
  for (uint32_t i = 0; i < 40; ++i) {
    ASSERT_EQ(desc.sets[i].range_count, 2u);
    EXPECT_EQ(desc.sets[i].ranges[0].count, i + 1);
    EXPECT_NE(desc.sets[i].ranges[1].immutable_samplers, samplers);
    EXPECT_EQ(desc.sets[i].ranges[1].immutable_samplers[0], reinterpret_cast<const Sampler*>(0x10));
    EXPECT_EQ(desc.sets[i].ranges[1].immutable_samplers[1], reinterpret_cast<const Sampler*>(0x20));
  }
}

TEST(LayoutBuilderTest, EmptyPartsStayNull) {
  LayoutDescBuilder builder;
  DescriptorRange textures{DescriptorType::kTexture, 1024};
  builder.AddDescriptorSet({&textures, 1});
  builder.AddDescriptorSet({&textures, 1});
  const auto& desc = builder.Finish();
  EXPECT_EQ(builder.SamplerCopyCount(), 0u);
  EXPECT_EQ(desc.push_constant_ranges, nullptr);
  EXPECT_EQ(desc.push_constant_count, 0u);
  EXPECT_EQ(desc.root_descriptors, nullptr);
  EXPECT_EQ(desc.root_descriptor_count, 0u);
  EXPECT_EQ(desc.specialisation, nullptr);
  EXPECT_EQ(desc.specialisation_count, 0u);
  EXPECT_EQ(desc.sets[1].ranges[0].count, 1024u);
  // Each set points at the builder's copy of its ranges, not the caller's.
  EXPECT_NE(desc.sets[0].ranges, &textures);
  EXPECT_NE(desc.sets[1].ranges, &textures);
  // The copies lie one after another in the order added: set 0 has one range, so set 1 starts one
  // further on.
  EXPECT_EQ(desc.sets[1].ranges, desc.sets[0].ranges + 1);
  // One of each part counts one.
  LayoutDescBuilder with_push;
  with_push.AddPushConstantRange({0, 24});
  with_push.AddRootDescriptor({DescriptorType::kConstantBuffer, 3, 1});
  with_push.AddSpecialisation({1, 4096});
  const auto& d2 = with_push.Finish();
  // No set was added, so this pointer is null while the other three parts are filled.
  EXPECT_EQ(d2.sets, nullptr);
  EXPECT_EQ(d2.push_constant_count, 1u);
  EXPECT_EQ(d2.push_constant_ranges[0].size, 24u);
  ASSERT_EQ(d2.root_descriptor_count, 1u);
  ASSERT_NE(d2.root_descriptors, nullptr);
  EXPECT_EQ(d2.root_descriptors[0].shader_register, 3u);
  EXPECT_EQ(d2.root_descriptors[0].register_space, 1u);
  ASSERT_EQ(d2.specialisation_count, 1u);
  EXPECT_EQ(d2.specialisation[0].id, 1u);
  EXPECT_EQ(d2.specialisation[0].value, 4096u);
}

}  // namespace
