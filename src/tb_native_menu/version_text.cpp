// The version line at the foot of the main menu: custom text 61445, read once
// a run from the installation's version file.
#include "tb_native_menu/version_text.h"

#include <fstream>
#include <mutex>
#include <optional>

#include "front_end_menus/main_menu_port_hooks.h"
#include "render_text/render_text.h"
#include "rex/filesystem.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/render_scale.h"
#include "tb_pch.h"

namespace tb::menu {
namespace {

constexpr uint32_t kVersionText = 61445;
constexpr float kVersionX = 42.0f, kVersionY = 309.0f;
constexpr uint32_t kVersionColour = 0x00000069;
constexpr float kVersionScale = 0.85f;
// The font record's size and the two words of its glyph block the text draw
// changes; the menu's own texts after this one expect them as they were.
constexpr uint32_t kFontSizeOffset = 8;
constexpr uint32_t kGlyphStateOffsets[] = {6540, 6544};
constexpr uint32_t kStackReserve = 1536;

std::mutex g_mutex;
std::optional<std::string> g_version;  // read once a run


std::string version_once() {
  std::lock_guard lock(g_mutex);
  if (!g_version) g_version = ReadVersionFile();
  return *g_version;
}

}  // namespace

void ResetVersionTextForTesting() {
  std::lock_guard lock(g_mutex);
  g_version.reset();
}

}  // namespace tb::menu

TB_GUEST_FUNCTION(VersionTextHook) {
  const std::string version = tb::menu::version_once();
  if (version.empty() || !tb::menu::EnsureCustomText(base, tb::menu::kVersionText, version)) return;
  const uint32_t text = tb::menu::CustomTextBlock() +
                        tb::menu::kCustomTextEntryBytes * (tb::menu::kVersionText - tb::menu::kFirstCustomText);
  tb::GuestFrame frame(ctx, tb::menu::kStackReserve);
  const uint32_t font = Load32(base, tb::kMainFontWord);
  const uint32_t glyphs = font != 0 ? Load32(base, font) : 0;
  uint32_t saved[2] = {};
  if (glyphs != 0)
    for (int i = 0; i < 2; ++i) saved[i] = Load32(base, glyphs + tb::menu::kGlyphStateOffsets[i]);
  const float size = font != 0 ? LoadF32(base, font + tb::menu::kFontSizeOffset) : 0.0f;
  {
    // Create, place, colour and maybe scale; the releases, last first, draw.
    const uint32_t handles = frame.locals();
    for (uint32_t i = 0; i < 4; ++i) Store32(base, handles + 4 * i, 0);
    uint32_t used = 0;
    auto next = [&] { return handles + 4 * used++; };
    auto last = [&] { return handles + 4 * (used - 1); };
    slots::TextCreate.Call(ctx, base, next(), font, text);
    const uint32_t placed = last();
    slots::TextSetPosition.Call(ctx, base, next(), placed, tb::menu::kVersionX, tb::menu::kVersionY);
    const uint32_t moved = last();
    slots::TextSetColour.Call(ctx, base, next(), moved, tb::menu::kVersionColour);
    if (size > 1.0f) {
      const uint32_t coloured = last();
      slots::TextSetScale.Call(ctx, base, next(), coloured, tb::menu::kVersionScale * size);
    }
    while (used > 0) slots::ObjectRelease.Call(ctx, base, handles + 4 * --used);
  }
  if (glyphs != 0)
    for (int i = 0; i < 2; ++i) Store32(base, glyphs + tb::menu::kGlyphStateOffsets[i], saved[i]);
}
