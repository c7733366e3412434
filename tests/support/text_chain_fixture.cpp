#include "support/text_chain_fixture.h"
#include "player_control/menu_text_draws.h"

#include <algorithm>
#include <array>
#include <string>

#include "consolelib/d3d/device_record.h"
#include "support/block_letters.h"
#include "console_d3d/console_d3d.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "game_pools/pools.h"
#include "player_support/player_support.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "render_models/render_models.h"
#include "support/test_fonts.h"
#include "text_engine/font_kinds.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"
#include "player_control/player_control.h"

// The test font's own answers, outside the image.
TB_DECLARE_GUEST(TextChainFontSpace, 0x0000C800)
TB_DECLARE_GUEST(TextChainFontScale, 0x0000C810)
TB_DECLARE_GUEST(TextChainFontReplacement, 0x0000C820)

namespace tb::test {

namespace {

// Outside the image and clear of the front-end bench's records.
constexpr uint32_t kBlock = 0x43000000;
constexpr uint32_t kElement = 0x43010000;
constexpr uint32_t kParams = 0x43011000, kDeviceOut = 0x43011100;
constexpr uint32_t kArena = 0x43020000;
constexpr uint32_t kHeap = 0x43100000;
constexpr float kSpaceAdvance = 5.0f;
// The font's size in its records: the test font's own line height, so that
// glyphs draw at their own size.
constexpr float kFontPixels = 14.0f;
// The glyphs' texture in physical memory, seen at 0xA0000000 up.
constexpr uint32_t kTexels = 0x00600000, kTexelsVirtual = 0xA0000000u + kTexels;
constexpr uint32_t kTextureWidth = 128, kTextureHeight = 16;
constexpr uint32_t kSpriteTexels = 0x00610000, kSpriteSize = 16;

// The test font's characters and their 5 x 7 pictures.
// The characters the stage list's frame text uses, drawn as the block letters.
constexpr std::array<char16_t, 12> kGlyphs = {u'T', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'?'};

}  // namespace

void TextChainFixture::SetUp() {
  FrontEndBench::SetUp();
  d3d::ResetStandIn();
  WriteU32(kParams, kScreenWidth);
  WriteU32(kParams + 4, kScreenHeight);
  Call(slots::Direct3D_CreateDevice, {0, 1, 0, 0, kParams, kDeviceOut});
  device_ = ReadU32(kDeviceOut);
  WriteU32(kRenderDeviceWord, device_);

  // The text objects' tables, and a heap they are taken from and never
  // given back to (a frame or a few).
  WriteU32(kTextDrawTable, slots::TextObjectDraw.guest_address());
  WriteU32(kTextDrawTable + 4, slots::TextObjectDestroy.guest_address());
  WriteU32(kTextMeasureTable, slots::TextObjectMeasure.guest_address());
  WriteU32(kTextMeasureTable + 4, slots::TextObjectDestroy.guest_address());
  WriteF32(kImageMeasureFactor, 1.0f);
  next_ = kHeap;
  Double(slots::GameAlloc, [this](PPCContext& c, uint8_t*) {
    const uint32_t size = c.r3.u32;
    c.r3.u64 = next_;
    next_ += (size + 15) & ~15u;
  });
  Double(slots::GameFree);
  for (int i = 0; i < 4; ++i) WriteF32(kTextMatrix + 20 * i, 1.0f);

  // Texts are measured through the chain with the test font, not answered.
  rex::ClearDouble(slots::MeasureText);

  // The selection bar (a constant-colour rectangle of the immediate batch)
  // and the cursor's sprite (a textured one) are recorded and drawn; image
  // quads, models and sounds stay recorded.
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawSelectionBar, &slots::DrawTextureRecordQuad})
    Record(*s, [s](PPCContext& c, uint8_t* b) {
      if (PPCFunc* draw = s->resolved()) draw(c, b);
    });
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawImageQuad, &slots::DrawDebugTexturedQuad, &slots::DrawModel,
                                    &slots::PlaySoundEffect})
    Record(*s);

  Double(slots::TextChainFontSpace, [](PPCContext& c, uint8_t*) { c.f1.f64 = kSpaceAdvance; });
  Double(slots::TextChainFontScale, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  Double(slots::TextChainFontReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = '?'; });

  // The screen the text state starts from, and the colour bytes' scale.
  WriteF32(kConst62C34, float(kScreenWidth));
  WriteF32(kConst3BE0, float(kScreenHeight));
  WriteF32(kImageByteToUnit, 1.0f / 255.0f);
  GuestArena arena(base(), kArena);
  GlyphTableFontSpec spec;
  // Line height 14 with the baseline 11 below a text's top, as the menus'
  // bars (a row's y - 1 to y + 14) expect of their font.
  spec.metrics[0] = 14, spec.metrics[1] = 11, spec.metrics[2] = 3;
  for (uint32_t i = 0; i < kGlyphs.size(); ++i) {
    TableGlyphSpec g{kGlyphs[i]};
    g.left = 1, g.width = kGlyphWidth, g.height = kGlyphHeight, g.top = kGlyphHeight - 1, g.advance = 10;
    g.u0 = uint16_t(kGlyphWidth * i), g.u1 = uint16_t(kGlyphWidth * (i + 1));
    g.v0 = 0, g.v1 = kGlyphHeight;
    spec.glyphs.push_back(g);
  }
  // The style's texture record (kind 0) and its texture: an 8_8_8_8 linear
  // texture whose texels are the glyphs' pictures, opaque white on clear.
  const uint32_t record = arena.Take(64);
  WriteU16(record + 36, kTextureWidth);
  WriteU16(record + 38, kTextureHeight);
  const uint32_t header = arena.Take(64);
  WriteU32(record + 52, header);
  const uint32_t fetch[6] = {0, 6u | kTexels, (kTextureWidth - 1) | (kTextureHeight - 1) << 13, 0x688u << 1, 0,
                             1u << 9};
  for (uint32_t w = 0; w < 6; ++w) WriteU32(header + 28 + 4 * w, fetch[w]);
  rex::FillBytes(base(), kTexelsVirtual, 0, 4 * kTextureWidth * kTextureHeight);
  for (uint32_t i = 0; i < kGlyphs.size(); ++i)
    for (uint32_t row = 0; row < uint32_t(kBlockRows); ++row)
      for (uint32_t column = 0; column < uint32_t(kBlockColumns); ++column) {
        if (!BlockLetterSquare(kGlyphs[i], int(column), int(row))) continue;
        const uint32_t x = kGlyphWidth * i + 1 + column, y = 1 + row;
        WriteU32(kTexelsVirtual + 4 * (y * kTextureWidth + x), 0xFFFFFFFFu);
      }
  spec.texture = record;
  const auto font = WriteGlyphTableFont(arena, spec);
  // The cursor's sprite: its pair (no alternate) with the picture's size,
  // and a 16 x 16 texture of a ring.
  const uint32_t sprite = arena.Take(64);
  const uint32_t sprite_header = arena.Take(64);
  WriteU32(sprite + 52, sprite_header);
  const uint32_t sprite_fetch[6] = {0, 6u | kSpriteTexels, (kSpriteSize - 1) | (kSpriteSize - 1) << 13, 0x688u << 1,
                                    0, 1u << 9};
  for (uint32_t w = 0; w < 6; ++w) WriteU32(sprite_header + 28 + 4 * w, sprite_fetch[w]);
  for (uint32_t y = 0; y < kSpriteSize; ++y)
    for (uint32_t x = 0; x < kSpriteSize; ++x)
      WriteU32(0xA0000000u + kSpriteTexels + 4 * (y * kSpriteSize + x), CursorTexel(x, y) ? 0xFFFFFFFFu : 0);
  WriteU32(kAimSprite, sprite);
  WriteU32(kAimSprite + 4, 0);
  WriteU32(kAimSprite + 8, kSpriteSize);
  WriteU32(kAimSprite + 12, kSpriteSize);
  // The built-in shaders the bar (vertex shader 0 and its declaration, pixel
  // shader 1) and the sprite (vertex shader 6, pixel shader 3) use, as made
  // before: empty objects a host test fills.
  for (uint32_t n : {0u, 6u}) {
    WriteU32(kBuiltinVertexShaders + 16 * n + 8, arena.Take(2048));
    WriteU32(kBuiltinVertexShaders + 16 * n + 12, arena.Take(128));
  }
  for (uint32_t n : {1u, 3u}) WriteU32(kBuiltinPixelShaders + 8 * n + 4, arena.Take(2048));
  WriteSlots(base(), kGlyphTableFontTable,
             {{kFontSlotDestroy, slots::FontElementDelete.guest_address()},
              {kFontSlotDrawRun, slots::ShaderDrawEntry.guest_address()},
              {kFontSlotMeasure, slots::ShaderMeasureEntry.guest_address()},
              {kFontSlotHeight, slots::FontMetric0.guest_address()},
              {kFontSlotSpaceAdvance, slots::TextChainFontSpace.guest_address()},
              {kFontSlotFixedAdvance, slots::TextChainFontSpace.guest_address()},
              {kFontSlotDepth, slots::FontMetric4.guest_address()},
              {kFontSlotAdvanceScale, slots::TextChainFontScale.guest_address()},
              {kFontSlotReplacement, slots::TextChainFontReplacement.guest_address()},
              {kFontSlotStyleValue, slots::TextChainFontReplacement.guest_address()},
              {kFontSlotBeginDraw, slots::ShaderBeginDraw.guest_address()},
              {kFontSlotEndDraw, slots::ShaderEndDraw.guest_address()}});
  InstallFunctionTable();
  Call(slots::CreateShaderFontElement, {kElement, font.resource});

  // The block as the game's font loading leaves it: wrapping on, design and
  // screen the same size, glyphs placed flat in screen pixels.
  Call(slots::DrawStateBlockReset, {kBlock});
  Call(slots::DrawStateSetFontElement, {kBlock, kElement});
  Call(slots::DrawStateSetWrapFlag, {kBlock, 1});
  Call(slots::DrawStateSetDesignSize, {kBlock}, {double(kScreenWidth), double(kScreenHeight)});
  Call(slots::DrawStateSetScreenSize, {kBlock}, {double(kScreenWidth), double(kScreenHeight)});
  Call(slots::DrawStateSetScreenProjection, {kBlock, 0});
  for (uint32_t word : {kFontWordA, kFontWordB}) {
    WriteU32(word, kBlock);
    WriteU32(word + 4, kElement);
    WriteF32(word + 8, kFontPixels);
  }
}

void TextChainFixture::TearDown() {
  d3d::ResetStandIn();
  FrontEndBench::TearDown();
}

void TextChainFixture::RecordGlyphQuads() {
  Double(slots::D3DDevice_DrawVerticesUP, [this](PPCContext& c, uint8_t* b) {
    const uint32_t vertices = c.r6.u32, count = c.r5.u32, stride = c.r7.u32;
    GlyphQuad q{1e30f, 1e30f, -1e30f, -1e30f, 0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
      const float x = rex::LoadF32(b, vertices + stride * i), y = rex::LoadF32(b, vertices + stride * i + 4);
      q.left = std::min(q.left, x);
      q.right = std::max(q.right, x);
      q.top = std::min(q.top, y);
      q.bottom = std::max(q.bottom, y);
    }
    q.alpha = rex::Load8(b, vertices + 12);
    q.red = rex::Load8(b, vertices + 13);
    q.green = rex::Load8(b, vertices + 14);
    q.blue = rex::Load8(b, vertices + 15);
    quads_.push_back(q);
    // The entry point's replacement, where the program has one, still runs.
    if (PPCFunc* draw = slots::D3DDevice_DrawVerticesUP.resolved()) draw(c, b);
  });
}

bool TextChainFixture::CursorTexel(uint32_t x, uint32_t y) {
  // A ring between radii 5 and 7 about the picture's centre.
  const int dx = 2 * int(x) + 1 - int(kSpriteSize), dy = 2 * int(y) + 1 - int(kSpriteSize);
  const int d2 = dx * dx + dy * dy;
  return d2 >= 100 && d2 <= 196;
}

bool TextChainFixture::GlyphTexel(char16_t c, int column, int row) {
  for (const char16_t g : kGlyphs)
    if (g == c) return BlockLetterSquare(c, column, row);
  return false;
}

std::u16string TextChainFixture::StageListFrameText() {
  std::string text = "T40000";
  for (uint32_t i = 0; i < kListRows; ++i) text += "T" + std::to_string(50000 + i);
  return std::u16string(text.begin(), text.end());
}

void TextChainFixture::DrawStageListFrame(uint32_t highlighted) {
  Call(slots::StageListEnter);
  uint32_t rows[kListRows];
  for (uint32_t i = 0; i < kListRows; ++i) rows[i] = TextAddress(50000 + i);
  Call(slots::StageListUpdate);
  Call(slots::DrawMenuCaption,
       {TextAddress(40000), uint32_t(kListX), uint32_t(kListTop), uint32_t(kRowHeight), 200, 112, 0});
  for (uint32_t i = 0; i < kListRows; ++i) Call(slots::DrawLobbyPanel, {rows[i], i == highlighted ? 1u : 0u, 1, 0});
  Call(slots::DrawMenuCursor);
}

}  // namespace tb::test
