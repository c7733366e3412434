/*
 * Replaces the text object routines with recording doubles, so a test can read back which chain
 * steps a menu text routine ran and with which arguments. The creating doubles store a handle, 1
 * for drawn text and 2 for measuring text, and the setter doubles copy that handle from the
 * address in r4 to the one in r3. The release double can therefore recognise a measuring object by
 * its value alone.
 */
#pragma once
// The text object chain recorded step by step for the menu text tests.
#include <string>
#include <vector>

#include "game/game_menus/menus_bench.h"
#include "render_text/render_text.h"

namespace tb::test {

// Chain steps recorded with their float arguments; the measuring object
// writes a fixed width and height when its last handle is released.
class MenuTextBench : public MenusBench {
 protected:
  struct Step {
    std::string name;
    double f1, f2;
    uint32_t word;
  };
  void SetUp() override {
    MenusBench::SetUp();
    Double(slots::TextCreate, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 1);
      steps_.push_back({"create", 0, 0, c.r5.u32});
    });
    Double(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 2);
      measure_w_ = c.r6.u32;
      measure_h_ = c.r7.u32;
      steps_.push_back({"measure", c.f1.f64, 0, c.r5.u32});
    });
    for (auto* slot : tb::test::SlotList{&slots::TextSetPosition, &slots::TextSetColour, &slots::TextSetWrapWidth, &slots::TextSetScale,
                       &slots::TextSetMatrix}) {
      Double(*slot, [this, slot](PPCContext& c, uint8_t* b) {
        Store32(b, c.r3.u32, Load32(b, c.r4.u32));
        steps_.push_back({slot->name(), c.f1.f64, c.f2.f64, c.r5.u32});
      });
    }
    Double(slots::ObjectRelease, [this](PPCContext& c, uint8_t* b) {
      // The size is written on the first release of a handle 2 after a measure; zeroing measure_w_
      // keeps later releases from writing it again.
      if (Load32(b, c.r3.u32) == 2 && measure_w_ != 0) {
        Store32(b, measure_w_, width_);
        Store32(b, measure_h_, height_);
        measure_w_ = 0;
      }
      ++releases_;
    });
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& s : steps_) n.push_back(s.name);
    return n;
  }
  // nth counts down only on a name match, so nth 1 gives the second match. A miss returns a step
  // named none.
  const Step& Find(const std::string& name, int nth = 0) const {
    for (const auto& s : steps_)
      if (s.name == name && nth-- == 0) return s;
    static Step none{"none", -1, -1, 0};
    return none;
  }
  std::vector<Step> steps_;
  uint32_t measure_w_ = 0, measure_h_ = 0;
  uint32_t width_ = 41, height_ = 12;
  int releases_ = 0;
  uint32_t x_seen_ = 0;
  static constexpr uint32_t kXY = 0x41600000;
};

}  // namespace tb::test
