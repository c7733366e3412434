#pragma once
// Calls the front-end screens make over and over: the menu sound, the text
// measure and the text block with their stack words, the text object chain,
// the shared menu model and its node table.
#include <cmath>
#include <cstdint>
#include <utility>

#include "active_objects/active_objects.h"
#include "player_control/menu_text_draws.h"
#include "character_models/character_models.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_words.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "player_control/player_control.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "scene/scene.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"

namespace tb::menu {

inline constexpr uint32_t kFontA = kMainFontWord, kFontB = kMessageWord;
inline constexpr uint32_t kStyleA = kMessageTextWord, kStyleB = kReadoutTextWord;
inline constexpr uint32_t kTextSize = kImageMinusOne;
inline constexpr uint32_t kSmallTextSize = kConst389C;
inline constexpr uint32_t kBarColour = 50;

inline int32_t Truncate(float v) {
  if (std::isnan(v)) return INT32_MIN;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline void Sound(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t line) {
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, static_cast<uint32_t>(0),
                              Load32(base, kEffectsBankWord), kMenuSourceName, line);
}

// The two measures of a text: (first word, second word), the height and the
// width as the measure answers them.
inline std::pair<int32_t, int32_t> Measure(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t font,
                                           uint32_t style, float size) {
  GuestFrame frame(ctx, 16);
  const uint32_t a = frame.locals(), b = a + 4;
  Store32(base, a, 0);
  Store32(base, b, 0);
  slots::MeasureText.Call(ctx, base, a, b, text, font, style, 0u, size);
  return {LoadS32(base, a), LoadS32(base, b)};
}

// DrawMenuTextBlock with its x and y in words of this frame and the three
// stack words.
inline void TextBlock(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t font,
                      uint32_t style, uint32_t colour, uint32_t r9, uint32_t r10) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  // Every menu block draws with stack words 0, 0 and -1.
  slots::DrawMenuTextBlock.Call(ctx, base, frame.locals(), frame.locals() + 4, text, font, style, colour, r9, r10, 0u,
                                0u, static_cast<uint32_t>(-1));
}


inline uint32_t AssetHeader(const uint8_t* base, uint32_t asset) { return Load32(base, kAssetTable + 16 * asset); }

// The animated menu model of asset 278 (its data word is guest 0x825C0340),
// made once and shared by the screens, the gamer card and stats screens too.
inline void EnsureMenuModel(PPCContext& ctx, uint8_t* base) {
  if (Load32(base, kFrontEndModel) != 0) return;
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(kMenuModelAsset));
  Store32(base, kFrontEndModel, slots::AllocAnimatedModel.Call(ctx, base, AssetHeader(base, kMenuModelAsset)));
  slots::StoreFloatAt20.Call(ctx, base, Load32(base, kFrontEndModel), ImageFloat(base, kConstAD8));
}

inline void ReleaseMenuModel(PPCContext& ctx, uint8_t* base) {
  const uint32_t model = Load32(base, kFrontEndModel);
  if (model == 0) return;
  slots::ModelRecordClearHeader.Call(ctx, base, model);
  Store32(base, kFrontEndModel, 0);
}

// The model's node table: record +8 the header, header +8 the table and +12
// its 16-bit count.
struct NodeTable {
  uint32_t address;
  int32_t count;
};
inline NodeTable Nodes(const uint8_t* base, uint32_t model) {
  const ModelHeader& header = View<ModelRecord>(base, model).header.at(base);
  return {header.special_nodes.get(), header.optional_parts.get()};
}

// The node's run-time state word set, when the table has the entry and it
// holds a node: the screens name fixed entries, which a shorter table lacks.
inline void SetNodeState(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t entry, uint32_t value) {
  const NodeTable t = Nodes(base, model);
  if (t.count <= 0 || entry >= static_cast<uint32_t>(t.count)) return;
  const uint32_t node = Load32(base, t.address + 4 * entry);
  if (node == 0) return;
  Store32(base, slots::ModelNodeState.Call(ctx, base, model, node), value);
}

}  // namespace tb::menu
