#pragma once
// The bench of the in-game menu's and the pause menu's tests: a menu pad
// whose pressed and held buttons and stick axes the test sets, the sounds
// and overlay moves recorded, the thresholds of the image written.
#include <map>

#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/pause_menu.h"
#include "game_pads/pad_queries.h"
#include "game_pads/pads.h"
#include "image_constants.h"
#include "menus_bench.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "player_control/view_panes.h"
#include "render_front/render_front.h"
#include "render_text/timed_overlay.h"
#include "stage_words/game_state_words.h"

namespace tb::test {

class InGameMenuBench : public MenusBench {
 protected:
  // Neutral band and push thresholds of the stick tests.
  static constexpr float kBandHigh = 0.25f, kBandLow = -0.25f, kPushHigh = 0.5f, kPushLow = -0.5f;

  void SetUp() override {
    MenusBench::SetUp();
    WriteF32(kConst3864, kBandHigh);
    WriteF32(0x82003C68, kBandLow);
    WriteF32(kConst3688, kPushHigh);
    WriteF32(kConst3714, kPushLow);
    WriteU32(kMenuFlicker, kMenuQuietStatic);
    WriteU32(kMenuBurstThreshold, 0xFFFF);    // no random burst
    WriteU32(kMenuExtraSoundChance, 0xFFFF);  // nor one from the page sound
    Double(slots::GetMenuPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::PadButtonPressed, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.u32 == pad_ ? (pressed_ & c.r4.u32) : 0;
    });
    Double(slots::PadButtonsHeld, [this](PPCContext& c, uint8_t*) { c.r3.u64 = held_ & c.r4.u32; });
    rex::GuestFunctionSlot* axes[8] = {&slots::PadAxis0, &slots::PadAxis1, &slots::PadAxis2, &slots::PadAxis3,
                                             &slots::PadAxis4, &slots::PadAxis5, &slots::PadAxis6, &slots::PadAxis7};
    for (int i = 0; i < 8; ++i)
      Double(*axes[i],
             [this, i](PPCContext& c, uint8_t*) { c.f1.f64 = axis_[i]; });
    sounds_ = &Double(slots::PlaySoundEffect);
    overlay_ = &Double(slots::StartZoomRampTimed);
    DoubleReturning(slots::ViewAngleBlendRunning, 0);
    DoubleReturning(slots::TimedOverlayActive, 0);
    DoubleReturning(slots::ItemViewEditMode, 0);
    close_ = &Double(slots::SetCurrentPlayerFlag752);
    ScriptRandom({});
  }

  // The buttons pressed this update; axes hold until changed. Each axis
  // keeps its last value as the "previous update" axis of the pair.
  void Press(uint32_t mask) { pressed_ = mask; }
  void Hold(uint32_t mask) { held_ = mask; }
  void Stick(int axis, float v) {
    axis_[axis + 2] = axis_[axis];
    axis_[axis] = v;
  }
  uint32_t Sounds(uint32_t id) const {
    uint32_t n = 0;
    for (const auto& c : sounds_->calls) n += c.r[1] == id;
    return n;
  }

  uint32_t pad_ = 0;
  uint32_t pressed_ = 0, held_ = 0;
  double axis_[8] = {};
  CallRecorder* sounds_ = nullptr;
  CallRecorder* overlay_ = nullptr;
  CallRecorder* close_ = nullptr;
};

}  // namespace tb::test
