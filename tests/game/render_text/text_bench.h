/*
 * Lets text tests run the creation, step and release code for real while the font's drawing block
 * is a C++ record. Setters change block_ and add their name to order_; a draw or measure then
 * stores a copy of block_ in finishes_, so a test can see which settings were in force at that
 * moment. Objects come from a bump allocator and frees are merely recorded, which keeps an
 * object's words readable after its release. Derived fixtures have to call SetUp first and add
 * their own doubles afterwards.
 */
#pragma once
// A bench for the 2D text chain: the font's block is doubled as a record of
// its settings, the game pool as a bump allocator, and each draw or measure
// keeps a copy of the settings it saw.
#include <cmath>
#include <string>
#include <vector>

#include "tb_pch/math_types.h"
#include "game_pools/pools.h"
#include "render_device/render_device.h"
#include "render_text/render_text.h"
#include "support/guest_bench.h"
#include "text_engine/text_engine.h"

namespace tb::test {

// The defaults of 99 and -1 are values the tests do not set, so a setting that was never applied
// shows up as such.
struct BlockState {
  uint32_t element = 0, mode = 99, wrap = 99, matrix = 0;
  uint32_t rgb[3] = {0, 0, 0}, alpha = 0;
  double x = -1, y = -1, size = -1, wrap_width = -1, spacing = -1;
};

struct Finish {
  std::string kind;  // "draw" or "measure"
  uint32_t text = 0;
  BlockState state;
};

class TextBench : public GuestBench {
 protected:
  // Outside the image: the front end's words lie from 0x82F60000 on.
  static constexpr uint32_t kFont = 0x43000000;
  static constexpr uint32_t kBlock = 0x43010000;
  static constexpr uint32_t kElement = 0x43011000;
  static constexpr uint32_t kDevice = 0x43012000;
  static constexpr uint32_t kHeap = 0x43100000;

  void SetUp() override {
    GuestBench::SetUp();
    // The font as the text code reads it: its block at +0, its element at +4 and its default size
    // at +8.
    WriteU32(kFont, kBlock);
    WriteU32(kFont + 4, kElement);
    WriteF32(kFont + 8, 0.75f);
    WriteU32(kMainFontWord, kFont);
    WriteU32(kRenderDeviceWord, kDevice);
    // The two tables differ in their first entry alone, which decides whether the last release
    // draws or measures; both share the destroy entry.
    WriteU32(kTextDrawTable, slots::TextObjectDraw.guest_address());
    WriteU32(kTextDrawTable + 4, slots::TextObjectDestroy.guest_address());
    WriteU32(kTextMeasureTable, slots::TextObjectMeasure.guest_address());
    WriteU32(kTextMeasureTable + 4, slots::TextObjectDestroy.guest_address());
    WriteF32(kImageMeasureFactor, 1.0f);
    DoubleBlock();
    Double(slots::GameAlloc, [this](PPCContext& c, uint8_t*) {
      if (exhausted_) {
        c.r3.u64 = 0;
        return;
      }
      c.r3.u64 = next_;
      // Rounds the size up to a multiple of 16, so a request for 24 bytes moves the next address
      // on by 32. Addresses are not handed out twice.
      next_ += (c.r3.u32 + 15) & ~15u;
    });
    freed_ = &Double(slots::GameFree);
    InstallFunctionTable();
  }

  void DoubleBlock() {
    auto on_block = [](PPCContext& c) { EXPECT_EQ(c.r3.u32, kBlock); };
    // Wraps a setter's effect with the check for the right block and the entry in order_. The
    // inner lambda copies on_block and apply because it outlives this function; the slot is held
    // by reference and has to live as long as the double.
    auto setter = [this, on_block](rex::GuestFunctionSlot& slot, auto apply) {
      Double(slot, [this, on_block, apply, &slot](PPCContext& c, uint8_t*) {
        on_block(c);
        order_.push_back(slot.name());
        apply(c);
      });
    };
    setter(slots::DrawStateSetFontElement, [this](PPCContext& c) { block_.element = c.r4.u32; });
    setter(slots::DrawStateSetPosition, [this](PPCContext& c) {
      block_.x = c.f1.f64;
      block_.y = c.f2.f64;
    });
    setter(slots::DrawStateSetDrawMode, [this](PPCContext& c) { block_.mode = c.r4.u32; });
    setter(slots::DrawStateSetColourRgb, [this](PPCContext& c) {
      for (unsigned i = 0; i < 3; ++i) block_.rgb[i] = c.gpr(4 + i).u32;
    });
    setter(slots::DrawStateSetAlpha, [this](PPCContext& c) { block_.alpha = c.r4.u32; });
    setter(slots::DrawStateSetSize, [this](PPCContext& c) { block_.size = c.f1.f64; });
    setter(slots::DrawStateSetWrapFlag, [this](PPCContext& c) { block_.wrap = c.r4.u32; });
    setter(slots::DrawStateSetWrapWidth, [this](PPCContext& c) { block_.wrap_width = c.f1.f64; });
    setter(slots::DrawStateSetLineSpacing, [this](PPCContext& c) { block_.spacing = c.f1.f64; });
    setter(slots::DrawStateSetMatrix, [this](PPCContext& c) { block_.matrix = c.r4.u32; });
    // Begin and end have recorders of their own and do not appear in order_.
    begins_ = &Double(slots::DrawStateBegin);
    ends_ = &Double(slots::DrawStateEnd);
    Double(slots::DrawStateDrawText, [this, on_block](PPCContext& c, uint8_t*) {
      on_block(c);
      finishes_.push_back({"draw", c.r4.u32, block_});
    });
    Double(slots::DrawStateMeasureText, [this, on_block](PPCContext& c, uint8_t*) {
      on_block(c);
      finishes_.push_back({"measure", c.r4.u32, block_});
      // r5 and r6 are the addresses for the measured width and height. They receive the raw
      // floats, so rounding is left to the code under test.
      WriteF32(c.r5.u32, measured_[0]);
      WriteF32(c.r6.u32, measured_[1]);
    });
  }

  BlockState block_;
  std::vector<std::string> order_;
  std::vector<Finish> finishes_;
  CallRecorder* begins_ = nullptr;
  CallRecorder* ends_ = nullptr;
  CallRecorder* freed_ = nullptr;
  float measured_[2] = {0, 0};
  uint32_t next_ = kHeap;
  bool exhausted_ = false;
};

}  // namespace tb::test
