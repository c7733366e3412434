// Resolves on the null back end: colour copies into textures registered by
// destination address, and constant depth pictures after a depth clear.
#include "tb_native_gpu/render_targets.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>

#include "native_fixture.h"
#include "tb_native_gpu/device_creation.h"
#include "tb_native_gpu/entry_points.h"
#include "tb_native_gpu/native_settings.h"

namespace {

using namespace tb::native;

// Resolved pictures are kept by destination address, so these two must get separate entries.
constexpr uint32_t kDest = 0x45000000, kOther = 0x45001000;

class RenderTargetsTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    ASSERT_TRUE(EnsureDevice(state()));
    state().base = base();
    // Drops the calls recorded while the device was made, since the tests compare exact counts.
    recorder_.Clear();
  }
  // Adds up both kinds of call, so the tests hold whichever one a colour resolve records.
  size_t copies() { return recorder_.Count("ResolveTexture") + recorder_.Count("CopyTexture"); }
};

TEST_F(RenderTargetsTest, ColourResolvesCopyOnlyWhenSomethingChanged) {
  NativeResolve(state(), 0, kDest);
  ASSERT_EQ(copies(), 1u);
  NativeResolve(state(), 0, kDest);  // nothing drawn in between
  EXPECT_EQ(copies(), 1u);
  NativeResolve(state(), 0, kOther);  // another destination
  EXPECT_EQ(copies(), 2u);
  NativeResolve(state(), 0, kOther);
  EXPECT_EQ(copies(), 2u);
  // Set by hand in place of a real draw; without it this third resolve to kOther would be skipped
  // like the second.
  state().draw.drawn_since_colour_resolve = true;  // a draw
  NativeResolve(state(), 0, kOther);
  EXPECT_EQ(copies(), 3u);
  auto& e = ResolvedImageEntry(state(), kDest);
  ASSERT_NE(e.texture, nullptr);
  EXPECT_FALSE(e.constant);
  EXPECT_NE(e.descriptor, ResolvedImageEntry(state(), kOther).descriptor);
  // Five resolves went to two addresses, so the repeats reused their entries.
  EXPECT_EQ(state().draw.resolved.size(), 2u);
}

TEST_F(RenderTargetsTest, DepthAfterAClearBecomesAConstantPicture) {
  state().scene_depth_drawn = false;
  state().last_depth_clear = 0.25f;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  auto& e = ResolvedImageEntry(state(), kDest);
  ASSERT_NE(e.texture, nullptr);
  EXPECT_TRUE(e.constant);
  // The bits of 0.25f: 2 to the power -2 gives the exponent 127 - 2 = 125, and 125 << 23 is
  // 0x3E800000.
  EXPECT_EQ(e.stored, 0x3E800000u);
  EXPECT_EQ(recorder_.Count("CopyBufferToTexture"), 1u);
  const float written = [&] {
    float f;
    // The recorded call has the upload offset after its '+', so the value is read back from the
    // mapped upload memory the copy takes it from.
    const auto line = recorder_.CallsStartingWith("CopyBufferToTexture")[0];
    const uint64_t offset = std::stoull(line.substr(line.find('+') + 1));
    std::memcpy(&f, state().upload_mapped + offset, 4);
    return f;
  }();
  EXPECT_EQ(written, 0.25f);
  NativeResolve(state(), kResolveDepthFlag, kDest);  // same clear value: nothing new
  EXPECT_EQ(recorder_.Count("CopyBufferToTexture"), 1u);
  state().last_depth_clear = 1.0f;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  EXPECT_EQ(recorder_.Count("CopyBufferToTexture"), 2u);
  EXPECT_EQ(state().draw.retired_resolves.size(), 1u);  // the 0.25 picture waits for the GPU
  // Two frames on, the replaced picture must still be held; the third frame lets it go.
  state().frame_number += 2;
  ReleaseRetiredResolves(state());
  EXPECT_EQ(state().draw.retired_resolves.size(), 1u);
  state().frame_number += 1;
  ReleaseRetiredResolves(state());
  EXPECT_TRUE(state().draw.retired_resolves.empty());
}

TEST_F(RenderTargetsTest, NoNativeWorkForDestinationZeroOrWithResolvesSkipped) {
  NativeResolve(state(), 0, 0);
  NativeResolve(state(), kResolveDepthFlag, 0);
  // The setting is global, so it is put back before the checks, where a failure cannot leave it
  // changed for later tests.
  const bool saved = cfg::skip_resolves;
  cfg::skip_resolves = true;
  NativeResolve(state(), 0, kDest);
  cfg::skip_resolves = saved;
  EXPECT_EQ(copies(), 0u);
  EXPECT_TRUE(state().draw.resolved.empty());
}

TEST_F(RenderTargetsTest, TheReplacementResolvesBeforeTheLibrary) {
  std::vector<std::string> order;
  // Notes how many copies were already recorded when the original is called: 1 means the native
  // resolve came first, 0 would mean it came after or not at all.
  tb::native::testing::SetOriginal([&](uint32_t address, rex::PPCContext&, uint8_t*) {
    order.push_back(fmt::format("original {:08X} copies {}", address, copies()));
  });
  auto& c = ctx();
  c.r3.u64 = 0x50000000;
  // r4 and r6 carry the values that the tests above pass to NativeResolve as its second and third
  // arguments.
  c.r4.u64 = 0;
  c.r6.u64 = kDest;
  ReplacementFor(kResolve)(c, base());
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "original 82197C48 copies 1");
}

}  // namespace
