#pragma once
// A bench for the text engine: a reset draw-state block with a host-made
// font element of fixed advances (10 per character, 5 per space, height 12,
// depth 2), the image constants and texts the engine reads, and a record of
// every run the element is asked to draw.
#include <map>
#include <string>
#include <vector>

#include "support/guest_bench.h"
#include "text_engine/text_engine.h"

// The test element's routines (no guest code lies this low).
TB_DECLARE_GUEST(TestFontMeasure, 0x0000D000)
TB_DECLARE_GUEST(TestFontDrawRun, 0x0000D010)
TB_DECLARE_GUEST(TestFontHeight, 0x0000D020)
TB_DECLARE_GUEST(TestFontFixedAdvance, 0x0000D030)
TB_DECLARE_GUEST(TestFontSpaceAdvance, 0x0000D040)
TB_DECLARE_GUEST(TestFontReplacement, 0x0000D050)
TB_DECLARE_GUEST(TestFontBegin, 0x0000D060)
TB_DECLARE_GUEST(TestFontEnd, 0x0000D070)
TB_DECLARE_GUEST(TestFontDestroy, 0x0000D080)
// The memory hooks' routines.
TB_DECLARE_GUEST(TestTextRealloc, 0x0000D090)
TB_DECLARE_GUEST(TestTextFree, 0x0000D0A0)

namespace tb::test {

struct DrawnRun {
  std::u16string text;
  float pen_x, line_y, gap;
  uint8_t colour[4];
  bool shadow;
};

class TextEngineBench : public GuestBench {
 protected:
  static constexpr uint32_t kBlock = 0x82F00000;
  static constexpr uint32_t kElement = 0x82F02000;
  static constexpr uint32_t kElementTable = 0x82F02100;
  static constexpr uint32_t kText = 0x82F04000;
  static constexpr uint32_t kScratch = 0x82F08000;
  static constexpr uint32_t kHeap = 0x82F10000;
  static constexpr float kAdvance = 10, kSpace = 5, kHeight = 12, kDepth = 2;

  void SetUp() override;

  // Writes a UTF-16 text (big-endian, 0-terminated) and answers its address.
  uint32_t Text(const std::u16string& s, uint32_t at = kText);
  std::u16string ReadText(uint32_t at, uint32_t count) const;
  TextState& State() { return View<DrawStateBlock>(base(), kBlock).state; }
  DrawStateBlock& Block() { return View<DrawStateBlock>(base(), kBlock); }

  // Lays `s` out in a layout at kScratch; answers LayoutTextLines's result.
  uint32_t Layout(const std::u16string& s);
  uint32_t layout() const { return kScratch; }
  std::vector<TextLine> Lines() const;
  // Wrap on at a right edge (box left 0).
  void Wrap(float right);
  // Registers the sixteen built-in tags.
  void RegisterTags();
  // Both memory hooks as a bump allocator (realloc copies).
  void InstallHooks();

  std::map<uint32_t, uint32_t> block_sizes_;
  CallRecorder* frees_ = nullptr;
  std::vector<DrawnRun> runs_;
  std::vector<uint16_t> measured_;
  uint32_t next_block_ = kHeap;
  CallRecorder* begins_ = nullptr;
  CallRecorder* ends_ = nullptr;
};

}  // namespace tb::test
