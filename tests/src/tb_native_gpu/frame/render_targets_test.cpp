// Resolves on the null back end: colour copies into textures registered by
// destination address, constant depth pictures after a depth clear, and
// depth copies of drawn depth.
#include "tb_native_gpu/frame/render_targets.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "console_d3d/console_d3d.h"
#include "rex/render/null.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/texture_lookup.h"
#include "tb_native_gpu/entry_points/entry_points.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/textures/draw_textures.h"

namespace {

using namespace tb::native;

// Destination addresses key the entries of draw->resolved, so two values give two separate
// pictures.
constexpr uint32_t kDest = 0x45000000, kOther = 0x45001000;

class RenderTargetsTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    // The hook reads the flag at each texture creation. A test can therefore let the device come
    // up normally and make later textures fail.
    null_options_.fail_texture = [this](const rex::render::TextureDesc&) { return textures_fail_; };
    ASSERT_TRUE(EnsureDevice(state()));
    state().base = base();
    recorder_.Clear();
  }
  // A colour copy is recorded under either name depending on its source, so both are summed; the
  // off-screen surface below takes CopyTexture.
  size_t copies() { return recorder_.Count("ResolveTexture") + recorder_.Count("CopyTexture"); }
  bool textures_fail_ = false;
};

// Whether to copy depends on the destination as well as on the draws: a second resolve to the same
// address is skipped, but a new address is filled even with nothing drawn since. The counts run 1,
// 1, 2, 2, 3.
TEST_F(RenderTargetsTest, ColourResolvesCopyOnlyWhenSomethingChanged) {
  NativeResolve(state(), 0, kDest);
  ASSERT_EQ(copies(), 1u);
  NativeResolve(state(), 0, kDest);  // nothing drawn in between
  EXPECT_EQ(copies(), 1u);
  NativeResolve(state(), 0, kOther);  // another destination
  EXPECT_EQ(copies(), 2u);
  NativeResolve(state(), 0, kOther);
  EXPECT_EQ(copies(), 2u);
  state().draw->drawn_since_colour_resolve = true;  // a draw
  NativeResolve(state(), 0, kOther);
  EXPECT_EQ(copies(), 3u);
  auto& e = ResolvedImageEntry(state(), kDest);
  ASSERT_NE(e.texture, nullptr);
  EXPECT_FALSE(e.constant);
  EXPECT_NE(e.descriptor, ResolvedImageEntry(state(), kOther).descriptor);
  EXPECT_EQ(state().draw->resolved.size(), 2u);

  // A destination whose texture cannot be made is copied nowhere and takes no descriptor.
  textures_fail_ = true;
  recorder_.Clear();
  NativeResolve(state(), 0, kDest + 0x2000);
  EXPECT_EQ(ResolvedImageEntry(state(), kDest + 0x2000).texture, nullptr);
  // The descriptor is compared with that of a default entry, which shows that the failed texture
  // used up no slot of the texture table.
  EXPECT_EQ(ResolvedImageEntry(state(), kDest + 0x2000).descriptor, ResolvedImage{}.descriptor);
  EXPECT_EQ(copies(), 0u);
  EXPECT_EQ(recorder_.Count("Barrier none"), 0u);
}

TEST_F(RenderTargetsTest, AResolveOfASurfaceOfItsOwnCopiesThatSurface) {
  auto& s = state();
  // The surface pair decides which target a resolve reads. A colour surface without depth selects
  // an off-screen target, kept under the colour surface's address.
  s.targets->colour_surface = 0x50030000;  // no depth: not the scene
  s.targets->depth_surface = 0;
  NativeResolve(s, 0, kDest);
  ASSERT_FALSE(s.targets->bound_is_scene);
  const auto& target = s.targets->offscreen_targets[0x50030000];
  const auto& e = ResolvedImageEntry(s, kDest);
  // The index operator above would insert an empty target if the resolve had made none, so the
  // texture itself has to be checked.
  ASSERT_TRUE(target.texture && e.texture);
  const auto lines = recorder_.CallsStartingWith("CopyTexture ");
  ASSERT_EQ(lines.size(), 1u);
  // The recorded line names the destination first, then the source.
  EXPECT_TRUE(lines[0].starts_with(fmt::format("CopyTexture {} {}", rex::render::NullName(e.texture.get()),
                                               rex::render::NullName(target.texture.get()))))
      << lines[0];
  EXPECT_EQ(recorder_.Count("ResolveTexture"), 0u);
  // The copy's source and destination are each moved into place before it.
  const auto calls = recorder_.Calls();
  const auto copy = std::find_if(calls.begin(), calls.end(), [](const std::string& l) { return l.starts_with("CopyTexture "); });
  // Walks back from the copy to the nearest barrier on the given texture and returns the state
  // word after its name. Barriers recorded after the copy are left out, since they could not have
  // prepared it.
  auto last_barrier_before_copy = [&](const rex::render::Texture* t) {
    const std::string prefix = fmt::format("Barrier {} ", rex::render::NullName(t));
    for (auto it = copy; it != calls.begin();)
      if ((--it)->starts_with(prefix)) return it->substr(prefix.size(), it->find(' ', prefix.size()) - prefix.size());
    return std::string("none");
  };
  EXPECT_EQ(last_barrier_before_copy(target.texture.get()), "copy-source");
  EXPECT_EQ(last_barrier_before_copy(e.texture.get()), "copy-dest");
}

TEST_F(RenderTargetsTest, DepthAfterAClearBecomesAConstantPicture) {
  state().targets->scene_depth_drawn = false;
  state().targets->last_depth_clear = 0.25f;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  auto& e = ResolvedImageEntry(state(), kDest);
  ASSERT_NE(e.texture, nullptr);
  EXPECT_TRUE(e.constant);
  // A constant picture remembers the bits of its clear value: 0.25f is 2^-2, so the exponent field
  // is 125 and the word 0x3E800000. A repeated clear value is recognised by it.
  EXPECT_EQ(e.stored, 0x3E800000u);
  EXPECT_EQ(recorder_.Count("CopyBufferToTexture"), 1u);
  // The recorded call gives the upload offset after its plus sign. The float is read back from the
  // mapped ring at that offset, which works only while nothing has overwritten that part of the
  // ring.
  const float written = [&] {
    float f;
    const auto line = recorder_.CallsStartingWith("CopyBufferToTexture")[0];
    const uint64_t offset = std::stoull(line.substr(line.find('+') + 1));
    std::memcpy(&f, state().upload->ring_mapped + offset, 4);
    return f;
  }();
  EXPECT_EQ(written, 0.25f);
  NativeResolve(state(), kResolveDepthFlag, kDest);  // same clear value: nothing new
  EXPECT_EQ(recorder_.Count("CopyBufferToTexture"), 1u);
  state().targets->last_depth_clear = 1.0f;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  EXPECT_EQ(recorder_.Count("CopyBufferToTexture"), 2u);
  EXPECT_EQ(state().draw->retired_resolves.size(), 1u);  // the 0.25 picture waits for the GPU
  // Two frames on, the retired picture is still held; the third frame lets it go.
  state().frame_number += 2;
  ReleaseRetiredResolves(state());
  EXPECT_EQ(state().draw->retired_resolves.size(), 1u);
  state().frame_number += 1;
  ReleaseRetiredResolves(state());
  EXPECT_TRUE(state().draw->retired_resolves.empty());
}

// A table a frame has bound keeps the textures it names; the next version
// must not name a retired picture, which goes three frames after its retire
// (not three after that version).
TEST_F(RenderTargetsTest, ARetiredPictureLeavesTheTextureTableAtOnce) {
  state().targets->scene_depth_drawn = false;
  state().targets->last_depth_clear = 0.25f;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  const ResolvedImage& e = ResolvedImageEntry(state(), kDest);
  // Pointer and slot are saved now because the entry is held by reference, and the next resolve
  // puts another texture in it.
  const rex::render::Texture* old = e.texture.get();
  const uint32_t slot = e.descriptor;
  ASSERT_NE(old, nullptr);
  ASSERT_NE(state().texture_set, nullptr);
  // Binding marks this version of the table as used by the current frame, so the change that
  // follows has to go into a fresh version.
  state().texture_set->Bind(state().frame_number.load());
  state().targets->last_depth_clear = 1.0f;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  ASSERT_EQ(state().draw->retired_resolves.size(), 1u);
  recorder_.Clear();
  const auto* fresh = state().texture_set->Bind(state().frame_number.load() + 1);
  // Without this guard the zero count below would also pass if no new version had been written at
  // all.
  ASSERT_GT(recorder_.Count("SetTexture " + rex::render::NullName(fresh) + " "), 0u) << "a fresh version was made";
  EXPECT_EQ(recorder_.Count(fmt::format("SetTexture {} {} {} ", rex::render::NullName(fresh), slot,
                                        rex::render::NullName(old))),
            0u);
}

// Depth resolves of drawn depth: a full-size float copy owed until the
// picture is needed, made by the compute pass and skipped while the depth
// generation has not moved.
class DepthCopyTest : public RenderTargetsTest {
 protected:
  // The base set-up comes first because the lines after it need a live device state. The compile
  // hook keeps each HLSL source it is given, so the tests can count compilations and look at the
  // defines.
  void SetUp() override {
    RenderTargetsTest::SetUp();
    Translation().compile_compute = [this](std::string_view hlsl, std::vector<uint8_t>& code, std::string& message) {
      compiled_.emplace_back(hlsl);
      if (!compiles_) {
        message = "error: no luck";
        return false;
      }
      code = {3, 2, 35, 7};
      return true;
    };
    state().targets->scene_depth_drawn = true;
    state().targets->depth_copy = true;
    state().targets->depth_generation = 5;
    // Texture slot 0 points at the resolve destination, so LookUpDrawTextures acts as a draw that
    // samples the picture.
    state().device_state->textures[0] = kDest;
  }
  // The picture is 1280 wide, so 160 groups across means 8 pixels a group.
  size_t dispatches() { return recorder_.Count("Dispatch 160 90 1"); }
  std::vector<std::string> compiled_;
  bool compiles_ = true;
};

TEST_F(DepthCopyTest, TheCopyIsOwedUntilSampledAndMadeOncePerGeneration) {
  NativeResolve(state(), kResolveDepthFlag, kDest);
  auto& e = ResolvedImageEntry(state(), kDest);
  ASSERT_NE(e.texture, nullptr);
  EXPECT_FALSE(e.constant);
  EXPECT_EQ(e.texture->desc().width, 1280u);
  EXPECT_EQ(e.texture->desc().format, rex::render::Format::kR32Float);
  EXPECT_TRUE(e.pending);
  // The entry's pending flag and this list record the same debt and must change together.
  EXPECT_EQ(state().draw->pending_depth, std::vector<uint32_t>{kDest});
  // The pipeline is already made at the resolve; only the dispatch waits for the picture to be
  // sampled.
  EXPECT_EQ(recorder_.Count("CreateComputePipeline"), 1u);
  ASSERT_EQ(compiled_.size(), 1u);
  // A multisampled scene reads its depth through the multisampled source.
  EXPECT_EQ(compiled_[0].find("#define MSAA 1\n") == 0, state().targets->scene_samples > 1);
  EXPECT_EQ(dispatches(), 0u);

  LookUpDrawTextures(state(), base());  // a draw samples it
  EXPECT_EQ(dispatches(), 1u);
  EXPECT_FALSE(e.pending);
  EXPECT_TRUE(state().draw->pending_depth.empty());
  // For a copied picture this field holds the depth generation, not the bits of a clear value as
  // in a constant picture.
  EXPECT_EQ(e.stored, 5u);
  EXPECT_EQ(state().end->depth_copies, 1u);
  const auto* texture = e.texture.get();

  // The same generation again: nothing owed. A later one: the same texture
  // is owed a copy again.
  NativeResolve(state(), kResolveDepthFlag, kDest);
  EXPECT_FALSE(e.pending);
  state().targets->depth_generation = 6;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  EXPECT_TRUE(e.pending);
  // A later generation overwrites the picture in place, so nothing is retired and its descriptor
  // can stay.
  EXPECT_EQ(e.texture.get(), texture);
  LookUpDrawTextures(state(), base());
  // The second lookup finds nothing owed, so the two generations make two dispatches in all.
  LookUpDrawTextures(state(), base());
  EXPECT_EQ(dispatches(), 2u);
  EXPECT_EQ(compiled_.size(), 1u);  // the pass is made once
}

// The constant picture of an earlier clear may still be bound by a frame in
// flight: the copy replaces it and the old one waits for the GPU.
TEST_F(DepthCopyTest, AClearedPictureGivesWayToTheCopyAndWaitsForTheGpu) {
  state().targets->scene_depth_drawn = false;
  state().targets->last_depth_clear = 0.5f;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  auto& e = ResolvedImageEntry(state(), kDest);
  ASSERT_TRUE(e.constant);
  // The old address is still good for comparing later: the retired list keeps the texture alive,
  // so the new one cannot be given the same address.
  const rex::render::Texture* cleared = e.texture.get();
  state().targets->scene_depth_drawn = true;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  EXPECT_FALSE(e.constant);
  EXPECT_NE(e.texture.get(), cleared);
  ASSERT_EQ(state().draw->retired_resolves.size(), 1u);
  EXPECT_EQ(state().draw->retired_resolves[0].texture.get(), cleared);
}

TEST_F(DepthCopyTest, OwedCopiesBeforeDepthIsOverwritten) {
  constexpr uint32_t kSampled = kOther, kNeverSampled = 0x45002000;
  // A high frame number keeps a recent sampling well apart from frame 0.
  state().frame_number = 1000;
  NativeResolve(state(), kResolveDepthFlag, kSampled);
  NativeResolve(state(), kResolveDepthFlag, kNeverSampled);
  ResolvedImageEntry(state(), kSampled).last_sampled = state().frame_number.load() + 1;
  // Before a draw writes depth: only pictures sampled lately.
  RefreshPendingResolves(state());
  EXPECT_EQ(dispatches(), 1u);
  EXPECT_FALSE(ResolvedImageEntry(state(), kSampled).pending);
  EXPECT_TRUE(ResolvedImageEntry(state(), kNeverSampled).pending);
  // Before a depth clear: every owed copy.
  RefreshPendingResolves(state(), kAllPending);
  // kAllPending ignores how recently a picture was sampled. The one left over is copied now, since
  // the depth it needs is about to be lost.
  EXPECT_EQ(dispatches(), 2u);
  EXPECT_TRUE(state().draw->pending_depth.empty());
  // The clear entry point takes them before the depth is cleared.
  constexpr uint32_t kThird = 0x45004000;
  NativeResolve(state(), kResolveDepthFlag, kThird);
  ASSERT_TRUE(ResolvedImageEntry(state(), kThird).pending);
  // The original does nothing, so the calls recorded below come from the replacement alone.
  tb::native::testing::SetOriginal([](uint32_t, rex::PPCContext&, uint8_t*) {});
  recorder_.Clear();
  // With r6 at 0x20 the entry point reaches the ClearDepthStencil call that is asserted below.
  ctx().r6.u64 = 0x20;
  ReplacementFor(tb::slots::D3DDevice_Clear.guest_address())(ctx(), base());
  EXPECT_EQ(dispatches(), 1u);
  EXPECT_TRUE(state().draw->pending_depth.empty());
  const auto calls = recorder_.Calls();
  const auto at = [&calls](std::string_view prefix) {
    return std::find_if(calls.begin(), calls.end(), [prefix](const std::string& c) { return c.starts_with(prefix); });
  };
  // A missing clear would give the end iterator, and the order check after it would then pass for
  // nothing. A missing dispatch fails that check by itself.
  ASSERT_NE(at("ClearDepthStencil"), calls.end());
  EXPECT_LT(at("Dispatch 160 90 1"), at("ClearDepthStencil"));
}

TEST_F(DepthCopyTest, ACompileFailureIsWarnedOnceAndLeavesTheDestination) {
  compiles_ = false;
  tb::test::LogCapture log;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  NativeResolve(state(), kResolveDepthFlag, kDest);
  // The failure is remembered: the second resolve neither compiles nor warns again until
  // ResetDepthCopies.
  EXPECT_EQ(compiled_.size(), 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE depth copy shader: error: no luck"));
  EXPECT_EQ(ResolvedImageEntry(state(), kDest).texture, nullptr);
  // A new sample count tries again, for that count.
  ResetDepthCopies(state());
  compiles_ = true;
  const uint32_t samples = state().targets->scene_samples;
  // The count is switched to the other kind, 4 to 1 or 1 to 4, so exactly one of the two compiled
  // sources must begin with the MSAA define.
  state().targets->scene_samples = samples > 1 ? 1 : 4;
  NativeResolve(state(), kResolveDepthFlag, kDest);
  ASSERT_EQ(compiled_.size(), 2u);
  EXPECT_EQ(compiled_[1].find("#define MSAA 1\n") == 0, samples == 1);
  EXPECT_EQ(compiled_[0].find("#define MSAA 1\n") == 0, samples > 1);
  EXPECT_TRUE(ResolvedImageEntry(state(), kDest).pending);
  // A reset with a copy still owed must drop the debt along with the texture and the pipeline, or
  // a later refresh would find an entry with nothing to copy into.
  ResetDepthCopies(state());
  EXPECT_FALSE(ResolvedImageEntry(state(), kDest).pending);
  EXPECT_EQ(ResolvedImageEntry(state(), kDest).texture, nullptr);
  EXPECT_TRUE(state().draw->pending_depth.empty());
  EXPECT_EQ(state().draw->depth_pass.pipeline, nullptr);
}

TEST_F(RenderTargetsTest, NoNativeWorkForDestinationZeroOrWithResolvesSkipped) {
  NativeResolve(state(), 0, 0);
  NativeResolve(state(), kResolveDepthFlag, 0);
  // The setting is global to the test program, so its value is put back before the checks.
  const bool saved = cfg::skip_resolves;
  cfg::skip_resolves = true;
  NativeResolve(state(), 0, kDest);
  cfg::skip_resolves = saved;
  EXPECT_EQ(copies(), 0u);
  // Not even an empty entry may be left behind, for address 0 or for the skipped resolve.
  EXPECT_TRUE(state().draw->resolved.empty());
}

TEST_F(RenderTargetsTest, TheReplacementResolvesBeforeTheLibrary) {
  std::vector<std::string> order;
  // The original notes how many copies exist at the moment it is called. "copies 1" therefore
  // proves that the native resolve had already run.
  tb::native::testing::SetOriginal([&](uint32_t address, rex::PPCContext&, uint8_t*) {
    order.push_back(fmt::format("original {:08X} copies {}", address, copies()));
  });
  auto& c = ctx();
  c.r3.u64 = 0x50000000;
  // r4 carries the flags and r6 the destination, the same two values the other tests hand to
  // NativeResolve.
  c.r4.u64 = 0;
  c.r6.u64 = kDest;
  ReplacementFor(tb::slots::D3DDevice_Resolve.guest_address())(c, base());
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], "original 82197C48 copies 1");
}

}  // namespace
