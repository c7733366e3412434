#pragma once
// A bench for the font kinds: a console device of the stand-in, the image
// constants the fonts read, a text state, and test fonts of both kinds with
// their routine tables filled (space advance 5, advance scale 2,
// replacement '?' through test routines).
#include "support/d3d_fixture.h"
#include "support/test_fonts.h"

TB_DECLARE_GUEST(TestKindSpace, 0x0000D200)
TB_DECLARE_GUEST(TestKindScale, 0x0000D210)
TB_DECLARE_GUEST(TestKindReplacement, 0x0000D220)
TB_DECLARE_GUEST(TestKindNothing, 0x0000D230)
TB_DECLARE_GUEST(TestKindHandler, 0x0000D240)
TB_DECLARE_GUEST(TestKindColour, 0x0000D250)
TB_DECLARE_GUEST(TestKindQuad, 0x0000D260)
TB_DECLARE_GUEST(TestKindProjection, 0x0000D270)

namespace tb::test {

class FontKindsBench : public D3DBench {
 protected:
  static constexpr uint32_t kBlock = 0x82F00000;  // a draw-state block
  static constexpr uint32_t kState = kBlock + kTextStateOffset;
  static constexpr uint32_t kCallbacks = kBlock + kHandlerWordsOffset;
  static constexpr uint32_t kMeshElement = 0x82F07000;
  static constexpr uint32_t kTableElement = 0x82F07100;
  static constexpr uint32_t kText = 0x82F07400;
  static constexpr uint32_t kOut = 0x82F07C00;
  static constexpr uint32_t kArena = 0x82E00000;
  static constexpr float kFallback = 6.0f;

  void SetUp() override;

  TextState& State() { return View<TextState>(base(), kState); }
  uint32_t Text(const std::u16string& s);
  // The mesh font (glyphs 'A' advance 4, 'B' 6, 'W' 9, '?' 3) and the
  // glyph-table font (the same letters, advances 10, 12, 14, 8).
  void MakeMeshFont(MeshFontSpec spec = DefaultMeshSpec());
  void MakeTableFont(GlyphTableFontSpec spec = DefaultTableSpec());
  static MeshFontSpec DefaultMeshSpec();
  static GlyphTableFontSpec DefaultTableSpec();
  // A handler for character c in the block's draw (or measure) table.
  void AddHandler(uint16_t c, bool measure);

  uint32_t device_ = 0;
  GuestArena arena_{nullptr, kArena};
  MeshFontAddresses mesh_{};
  GlyphTableFontAddresses table_{};
  CallRecorder* handler_ = nullptr;
  uint32_t texture_ = 0;
};

}  // namespace tb::test
