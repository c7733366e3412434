// The position-record model draw: its branches, its attached records, and
// the placed-object draw that calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/impact_marks.h"
#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "core_view/view.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "render_models/upper_calls.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;
using rex::PPCContext;

constexpr uint32_t kPos = 0x30000000;
constexpr uint32_t kChild = 0x30000100;
constexpr uint32_t kOwner = 0x30001000;
constexpr uint32_t kModel = 0x30002000;
constexpr uint32_t kData = 0x30003000;
constexpr uint32_t kPass = 0x30004000;
constexpr uint32_t kTable = 0x30005000;

class PositionModelTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    CreateDevice(1280, 720, kRenderDeviceWord);
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    for (uint32_t x : {kPos, kChild}) {
      WriteU8(x, 1);
      WriteU8(x + 1, 0x02);
      WriteU32(x + 8, kOwner);
    }
    WriteU32(kPos + 36, kChild);
    WriteU32(kOwner + 20, kModel);
    WriteU32(kModel + 8, kData);
    WriteU32(kModel + 12, 0x30006000);
    WriteU32(kData + 8, kTable);
    for (uint32_t k = 0; k < 4; ++k) WriteU32(kTable + 4 * k, 0x30007000 + 0x100 * k);
    WriteU8(0x8242023C, 1), WriteU8(0x8242023E, 1);
    draw_ = &Double(slots::DrawModel);
    walk_ = &Double(slots::ModelWalkNodes);
    effect_ = &Double(slots::DrawImpactMarks);
    quads_ = &Double(slots::RunAnimatedQuadNode);
    DoubleReturning(slots::CurrentPlayerWord4496, 0x30008000);
    DoubleReturning(slots::CurrentPlayerWord4504, 0);
    DoubleReturning(slots::ObjectHealthTest, 0);
    stencil_func_ = &Double(slots::D3DDevice_SetRenderState_StencilFunc);
  }
  tb::test::CallRecorder *stencil_func_ = nullptr;
  tb::test::CallRecorder *draw_ = nullptr, *walk_ = nullptr, *effect_ = nullptr, *quads_ = nullptr;
};

TEST_F(PositionModelTest, ObjectWithAttachedRecordEffectBatchAndQuads) {
  WriteU8(kOwner + 2, 0x02);  // an effect batch in pass 1
  WriteU8(kOwner + 3, 11);
  WriteU32(kPass + 8, 1);
  ASSERT_FALSE(Call(slots::DrawPositionModel, {kPos, kPass, 1, 9, 0}).stopped);
  ASSERT_EQ(draw_->count(), 2u);  // the record and its attached one
  EXPECT_EQ(std::vector<uint64_t>(draw_->last().r, draw_->last().r + 7),
            (std::vector<uint64_t>{kModel, 1, 9, 1, 0, 0, 0}));
  EXPECT_EQ(walk_->last().r[0], kPass);
  EXPECT_EQ(effect_->count(), 2u);
  EXPECT_EQ(effect_->last().r[1], 1u);
  ASSERT_EQ(quads_->count(), 8u);
  EXPECT_EQ(quads_->calls[3].r[1], 0x30007300u);
  EXPECT_EQ(quads_->calls[3].r[2], kOwner + 476);
  EXPECT_EQ(quads_->calls[0].r[3], 1u);

  // The drawn bit clear: nothing, not even the attached record.
  WriteU8(kPos + 1, 0);
  Call(slots::DrawPositionModel, {kPos, kPass, 8, 9, 0});
  EXPECT_EQ(draw_->count(), 2u);
  EXPECT_EQ(effect_->count(), 2u);
}

TEST_F(PositionModelTest, CharacterSilhouetteDrawsWithStencilReference255) {
  WriteU8(kPos, 2);
  WriteU32(kPos + 36, 0);
  WriteU16(kOwner + 152, 0x4 | 0x8);
  Call(slots::DrawPositionModel, {kPos, kPass, 0, 9, 0x10});
  EXPECT_EQ(draw_->last().r[2], 9u);  // silhouettes off: the caller's reference
  EXPECT_EQ(draw_->last().r[6], 0x11u);
  EXPECT_TRUE(Calls("D3DDevice_SetRenderState_StencilRef").empty());

  WriteU8(0x82420241, 1);
  auto& box = Double(slots::DrawBoxFaces);
  Call(slots::DrawPositionModel, {kPos, kPass, 0, 9, 0x10});
  EXPECT_EQ(draw_->last().r[2], 255u);
  EXPECT_EQ(box.last().r[0], kOwner + 204);
  EXPECT_EQ(box.last().r[5], 0x30006000u);
  EXPECT_EQ(box.last().r[6], 0x30008000u);
  const auto ref = Calls("D3DDevice_SetRenderState_StencilRef");
  ASSERT_EQ(ref.size(), 2u);
  EXPECT_EQ(ref[0].r[1], 128u);
  EXPECT_EQ(walk_->count(), 0u);
  // The box marks the stencil, the model draws where it is not marked, and
  // both states go back to the defaults after.
  auto values = [&](const char* name) {
    std::vector<uint64_t> v;
    for (const auto& c : Calls(name)) v.push_back(c.r[1]);
    return v;
  };
  EXPECT_EQ(values("D3DDevice_SetRenderState_StencilRef"), (std::vector<uint64_t>{128, 0}));
  EXPECT_EQ(values("D3DDevice_SetRenderState_StencilPass"), (std::vector<uint64_t>{2, 0}));
  EXPECT_EQ(values("D3DDevice_SetRenderState_StencilEnable"), (std::vector<uint64_t>{1, 1, 0}));
  EXPECT_EQ(values("D3DDevice_SetRenderState_ZWriteEnable"), (std::vector<uint64_t>{0, 1}));
  ASSERT_EQ(stencil_func_->count(), 2u);
  EXPECT_EQ(stencil_func_->calls[0].r[1], 5u);
  EXPECT_EQ(stencil_func_->calls[1].r[1], 7u);
}

// The debug menu's drawing switches: characters, the special kind's models
// and other objects each draw only while their own switch is on.
TEST_F(PositionModelTest, EachKindDrawsOnlyWhileItsOwnSwitchIsOn) {
  WriteU32(kPos + 36, 0);
  WriteU32(kData + 4, kSpecialKindA);
  WriteU8(0x8242023D, 1);
  auto& indirect = Double(slots::DrawModelIndirect);
  struct Case {
    uint8_t kind;
    uint32_t drawn_switch;
    tb::test::CallRecorder* drawn;
  };
  for (const Case& c : {Case{2, 0x8242023C, draw_}, Case{4, 0x8242023D, &indirect}, Case{1, 0x8242023E, draw_}}) {
    WriteU8(kPos, c.kind);
    for (uint8_t on : {1, 0}) {
      draw_->calls.clear(), indirect.calls.clear();
      WriteU8(c.drawn_switch, on);
      Call(slots::DrawPositionModel, {kPos, kPass, 1, 9, 0});
      EXPECT_EQ(draw_->count() + indirect.count(), on) << int(c.kind) << " on " << int(on);
      ASSERT_EQ(c.drawn->count(), on) << int(c.kind);
      if (on) {
        EXPECT_EQ(c.drawn->last().r[0], c.kind == 4 ? kPos : kModel) << int(c.kind);
        EXPECT_EQ(c.drawn->last().r[1], 1u) << int(c.kind);
        EXPECT_EQ(c.drawn->last().r[2], 9u) << int(c.kind);
      }
    }
    WriteU8(c.drawn_switch, 1);
  }
}

// The bind-only pass binds the first position's scene list: the first
// graphics set's list (+36) when that mode is on and the list has data, the
// other (+44) otherwise.
TEST_F(PositionModelTest, BindOnlyBindsTheListOfTheGraphicsSet) {
  constexpr uint32_t kFirstList = 0x30009100, kOtherList = 0x30009200;
  WriteU32(kData + 36, kFirstList);
  WriteU32(kData + 44, kOtherList);
  WriteU8(0x82F0CBA0, 1);  // bind only
  Double(slots::UpdateModelMatrices);
  DoubleReturning(slots::IsSpecialModelData, 0);
  auto& bind = Double(slots::BindModelScene);
  struct Case {
    uint8_t mode;
    uint64_t has_data;
    uint32_t list;
  };
  for (const Case& c : {Case{1, 1, kFirstList}, Case{1, 0, kOtherList}, Case{0, 1, kOtherList}}) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.has_data);
    WriteU8(kGraphicsMode, c.mode);
    auto& has = DoubleReturning(slots::ModelHasData, c.has_data);
    Call(slots::DrawPositionModel, {kPos, 0, 0, 0, 0});
    ASSERT_GE(bind.count(), 1u);
    EXPECT_EQ(bind.last().r[0], c.list);
    if (c.mode != 0) {
      EXPECT_EQ(has.last().r[0], kFirstList);
    }
  }
  EXPECT_EQ(draw_->count(), 0u);

  // Special model data whose list has a node count binds through its nodes.
  WriteU32(kPos + 36, 0);  // no attached record: one bind a draw
  WriteU8(kGraphicsMode, 0);
  WriteU32(kData + 48, 0x3000A000);
  DoubleReturning(slots::IsSpecialModelData, 1);
  auto& nodes = Double(slots::BindModelSceneNodes);
  for (const auto& [count, by_nodes] : {std::pair{0u, false}, std::pair{1u, true}, std::pair{2u, true}}) {
    SCOPED_TRACE(count);
    auto& word28 = DoubleReturning(slots::ModelDataWord28, count);
    const size_t scenes = bind.count(), bound = nodes.count();
    Call(slots::DrawPositionModel, {kPos, 0, 0, 0, 0});
    EXPECT_EQ(word28.last().r[0], kOtherList);
    EXPECT_EQ(nodes.count(), bound + (by_nodes ? 1 : 0));
    EXPECT_EQ(bind.count(), scenes + (by_nodes ? 0 : 1));
    if (by_nodes) {
      EXPECT_EQ(std::vector<uint64_t>(nodes.last().r, nodes.last().r + 5),
                (std::vector<uint64_t>{kOtherList, 0x82F35420, 0x3000A000, kConst62EB0, 0x30008000}));
    }
  }
}

// A damaged object draws tinted: its two tint words and the tint colours go
// into the device's constants, each group marked, and the shade falls with
// the damage to black at 255 and past it.
TEST_F(PositionModelTest, ADamagedObjectDrawsWithItsTintInTheDeviceConstants) {
  WriteU32(kPos + 36, 0);
  DoubleReturning(slots::ObjectHealthTest, 1);
  WriteF32(kPos + 68, 0.25f);
  WriteF32(kPos + 72, 0.75f);
  WriteU32(0x82426084, 3);  // the damage scale
  WriteF32(kImageByteToUnit, 1.0f / 255);
  for (uint32_t k = 0; k < 4; ++k) {
    WriteF32(0x82426074 + 4 * k, 10.0f + k);
    WriteF32(0x82426064 + 4 * k, 20.0f + k);
  }
  int32_t ratio = 0;
  auto& ratios = Double(ModelCallsUp().object_damage_ratio.slot().guest_address(),
                        [&](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(ratio); });
  const uint32_t dev = ReadU32(kRenderDeviceWord);
  for (const auto& [r, shade] : {std::pair{10, 225}, std::pair{84, 3}, std::pair{85, 0}, std::pair{86, 0}}) {
    SCOPED_TRACE(r);
    ratio = r;
    for (uint32_t at = 2048; at < 2048 + 32; at += 4) WriteU32(dev + at, 0xA5A5A5A5);
    for (uint32_t at = 6144; at < 6144 + 64; at += 4) WriteU32(dev + at, 0xA5A5A5A5);
    rex::Store64(base(), dev, 0);
    rex::Store64(base(), dev + 8, 0);
    Call(slots::DrawPositionModel, {kPos, kPass, 0, 9, 0});
    EXPECT_EQ(ratios.last().r[0], kOwner);
    EXPECT_EQ(draw_->last().r[6], 4u) << "drawn tinted";
    const float tint[4] = {0.25f, 0.75f, 0, 0};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(ReadF32(dev + 2048 + 4 * k), tint[k]) << k;
    EXPECT_EQ(ReadU32(dev + 2064), 0xA5A5A5A5u) << "the word after the tint";
    for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(ReadF32(dev + 6144 + 4 * k), shade / 255.0f) << k;
    EXPECT_FLOAT_EQ(ReadF32(dev + 6156), 1.0f);
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(ReadF32(dev + 6160 + 4 * k), 10.0f + k) << k;
      EXPECT_FLOAT_EQ(ReadF32(dev + 6176 + 4 * k), 20.0f + k) << k;
    }
    EXPECT_EQ(ReadU32(dev + 6192), 0xA5A5A5A5u) << "the word after the colours";
    EXPECT_EQ(rex::Load64(base(), dev), uint64_t{1} << 61);
    EXPECT_EQ(rex::Load64(base(), dev + 8), uint64_t{1} << 61);
  }
}

// The placed-object draw and the position draw together: the fade level as
// stencil reference, 64 as flags, the walk parameters as the pass record.
TEST_F(PositionModelTest, PlacedObjectHandsItsParametersOn) {
  WriteU32(kPos + 36, 0);
  WriteU8(kPos + 76, 255);
  WriteU8(kOwner + 3, 10);
  Call(slots::DrawPlacedObject, {kPos, 1, 0});
  ASSERT_EQ(draw_->count(), 1u);
  EXPECT_EQ(draw_->last().r[1], 1u);  // the opaque-mode word is the pass index: the second set
  ASSERT_EQ(quads_->count(), 0u);     // mode 2 has no display-list bit
  EXPECT_EQ(draw_->last().r[2], 255u);
  Call(slots::DrawPlacedObject, {kPos, 0, 0});
  EXPECT_EQ(quads_->count(), 1u);  // mode 1 runs the display lists
}

}  // namespace
