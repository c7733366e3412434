// The stencil clip mask of a clipped text, reached through the font
// element's begin-draw: the states of every call, the mask's rebuild when
// its rectangle changed, and the end-draw's stencil switch.
#include "font_kinds_bench.h"

namespace tb::test {
namespace {

// Replaces the immediate-mode drawing routines with doubles, so the mask's vertices land in guest
// memory where a test can read them, while the render states go to the device's call log. Clipping
// is on from the start, but the rectangle isn't marked as changed; a test that wants a rebuild
// sets clip_changed itself.
class TextClipMaskTest : public FontKindsBench {
 protected:
  static constexpr uint32_t kArea = 0x83200000;
  void SetUp() override {
    FontKindsBench::SetUp();
    // The batch block's first word is the write position. This double points it at kArea, and the
    // code under test then stores its vertices from there on.
    Double(slots::ImmediateBatchBegin, [](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(Load32(m, c.r3.u32 + 4), 12u);  // the stride, stored first
      EXPECT_EQ(c.r4.u32, 4u);
      EXPECT_EQ(c.r5.u32, 2u);
      Store32(m, c.r3.u32, kArea);
    });
    // At the end of the batch the same word has moved past the last vertex, which gives the number
    // of bytes written.
    ends_ = &Double(slots::ImmediateBatchEnd, [this](PPCContext& c, uint8_t* m) {
      end_ = Load32(m, c.r3.u32);
    });
    Double(slots::ImmediateBatchAdvance);
    // The matrix is filled with 0 to 15, so the double further down can tell from element 5 that
    // this very matrix was passed on.
    projection_ = &Double(slots::TestKindProjection, [](PPCContext& c, uint8_t* m) {
      for (int i = 0; i < 16; ++i) StoreF32(m, c.r5.u32 + 4 * i, float(i));
    });
    for (auto* slot : SlotList{&slots::UseBuiltinVertexShader, &slots::UseBuiltinPixelShader,
                       &slots::SetImmediateWorldMatrix, &slots::SetImmediateViewMatrix})
      Double(*slot);
    projection_set_ = &Double(slots::SetImmediateProjectionMatrix, [](PPCContext& c, uint8_t* m) {
      EXPECT_FLOAT_EQ(LoadF32(m, c.r3.u32 + 4 * 5), 5.0f);  // the matrix the font wrote
    });
    InstallFunctionTable();
    MakeTableFont();
    // The mask code gets its projection through the element's table, so the slot must hold the
    // double's guest address.
    WriteU32(kGlyphTableFontTable + 4 * kFontSlotProjection, slots::TestKindProjection.guest_address());
    Double(slots::BindTexture);
    auto& t = State();
    t.clip_on = 1;
    // The scales turn the rectangle into 5 x 2 = 10 to 45 x 2 = 90 across and 10 x 3 = 30 to 30 x
    // 3 = 90 down.
    t.plane[9] = 10.0f;   // y0
    t.plane[10] = 30.0f;  // y1
    t.plane[11] = 5.0f;   // x0
    t.plane[12] = 45.0f;  // x1
    t.screen_scale_x = 2.0f;
    t.screen_scale_y = 3.0f;
  }
  // Lists the stencil, depth write, colour write and clear calls in call order as name and first
  // argument. D3DDevice_SetRenderState_StencilEnable with 1 becomes "StencilEnable=1".
  std::vector<std::string> StencilCalls() const {
    std::vector<std::string> out;
    for (const auto& call : d3d::CallLog())
      if (call.name.find("Stencil") != std::string::npos || call.name.find("ZWrite") != std::string::npos ||
          call.name.find("ColorWrite") != std::string::npos || call.name.find("Clear") != std::string::npos)
        out.push_back(call.name.substr(call.name.rfind('_') + 1) + "=" + std::to_string(call.r[1]));
    return out;
  }
  CallRecorder* ends_ = nullptr;
  CallRecorder* projection_ = nullptr;
  CallRecorder* projection_set_ = nullptr;
  uint32_t end_ = 0;
};

TEST_F(TextClipMaskTest, UnchangedRectangleOnlySetsTheTest) {
  Call(slots::FontElementBeginDraw, {kTableElement, device_, kState});
  EXPECT_EQ(StencilCalls(), (std::vector<std::string>{"StencilEnable=1", "TwoSidedStencilMode=0",
                                                      "StencilFunc=2", "ZWriteEnable=1",
                                                      "ColorWriteEnable=15"}));
  // No batch was ended, so the mask was not drawn again.
  EXPECT_EQ(ends_->count(), 0u);
  EXPECT_EQ(ReadU32(device_ + d3d::kStencilFunc), 2u);
  Call(slots::FontElementEndDraw, {kTableElement, kState});
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilEnable").back().r[1], 0u);

  // Clipping off: the stencil states are not touched.
  d3d::ResetStandIn();
  device_ = CreateDevice();
  State().clip_on = 0;
  Call(slots::FontElementBeginDraw, {kTableElement, device_, kState});
  Call(slots::FontElementEndDraw, {kTableElement, kState});
  EXPECT_TRUE(StencilCalls().empty());
}

TEST_F(TextClipMaskTest, ChangedRectangleRebuildsTheMaskOnce) {
  for (uint8_t show : {0, 1}) {
    d3d::ResetStandIn();
    device_ = CreateDevice();
    // ApplyTextClipMask gets no device argument and takes it from the element. Begin-draw isn't
    // called here, so the field is filled by hand.
    View<FontElement>(base(), kTableElement).device = device_;
    State().clip_changed = 1;
    State().clip_show = show;
    // Cleared so that the second pass can't succeed on the position left by the first.
    end_ = 0;
    Call(slots::ApplyTextClipMask, {kTableElement, kState});
    // The order is the point: colour and depth writes go off before the clear and the mask, the
    // mask is drawn under StencilFunc 7, and only then come the three states that the text itself
    // is drawn with.
    const std::vector<std::string> hidden = {
        "StencilEnable=1", "TwoSidedStencilMode=0", "StencilMask=4294967295", "StencilRef=255",
        "StencilPass=2", "ZWriteEnable=0", "ColorWriteEnable=0", "Clear=0", "StencilFunc=7",
        "StencilFunc=2", "ZWriteEnable=1", "ColorWriteEnable=15"};
    std::vector<std::string> want = hidden;
    // Entry 6 is the first ColorWriteEnable, the one in force while the mask is drawn. The final
    // value of 15 is the same either way.
    if (show) want[6] = "ColorWriteEnable=1";
    EXPECT_EQ(StencilCalls(), want) << int(show);
    const auto clears = Calls("D3DDevice_Clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].r[3], 0x20u);  // stencil only
    EXPECT_DOUBLE_EQ(clears[0].f1, 1.0);
    // The mask's other states in order; a shown mask blends over the text.
    std::vector<std::string> states;
    // Names are compared whole, so the stencil and write states checked above don't slip into this
    // list.
    for (const auto& call : d3d::CallLog())
      for (const char* name : {"CullMode", "FillMode", "AlphaBlendEnable", "DestBlend", "SrcBlend", "ZEnable",
                               "ViewportEnable"})
        if (call.name == std::string("D3DDevice_SetRenderState_") + name)
          states.push_back(std::string(name) + "=" + std::to_string(call.r[1]));
    const std::vector<std::string> want_states =
        show ? std::vector<std::string>{"CullMode=0", "FillMode=0", "AlphaBlendEnable=1", "DestBlend=7",
                                        "SrcBlend=6", "ViewportEnable=1", "ZEnable=0"}
             : std::vector<std::string>{"CullMode=0", "FillMode=0", "AlphaBlendEnable=0", "ViewportEnable=1",
                                        "ZEnable=0"};
    EXPECT_EQ(states, want_states) << int(show);
    EXPECT_FLOAT_EQ(ReadF32(device_ + 0x1780 + 12), 0.25f);  // the tint
    // The flag is cleared by the rebuild, which is what keeps the next call from doing the work
    // again.
    EXPECT_EQ(State().clip_changed, 0);
    // Two triangles over the scaled rectangle (10..90 x 30..90).
    ASSERT_EQ(end_, kArea + 6 * 12);
    // The triangles share the diagonal from (10, 90) to (90, 30), and together they cover the
    // rectangle.
    const float want_xy[6][2] = {{10, 90}, {90, 30}, {10, 30}, {10, 90}, {90, 90}, {90, 30}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(ReadF32(kArea + 12 * i), want_xy[i][0]) << i;
      EXPECT_FLOAT_EQ(ReadF32(kArea + 12 * i + 4), want_xy[i][1]) << i;
      EXPECT_FLOAT_EQ(ReadF32(kArea + 12 * i + 8), 0.0f) << i;
    }
  }
  // One projection for each of the two rebuilds. This counter belongs to the double and isn't
  // affected by the reset of the device log.
  EXPECT_EQ(projection_set_->count(), 2u);
  // Built: the next text does not clear again.
  Call(slots::ApplyTextClipMask, {kTableElement, kState});
  // The log was last reset at the start of the second pass, so the one clear is that pass's own.
  EXPECT_EQ(Calls("D3DDevice_Clear").size(), 1u);
  // The device accessor of a block.
  WriteU32(kOut + 4, kTableElement);
  EXPECT_EQ(Call(slots::TextFontDevice, {kOut}).u32(), device_);
}

}  // namespace
}  // namespace tb::test
