#pragma once
// What the text engine asks of the layers above it: the atlas font kind,
// which the glyph atlas builds above the engine. The atlas font's folder
// fills each place at start-up (architecture page, "Calls up through an
// interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct TextEngineUpperCalls {
  // (element memory, the resource's text past the kind's name) -> the element.
  UpperRoutine<uint32_t(uint32_t, uint32_t)> create_atlas_font_element;
  // (): the atlas font's shaders, made once.
  UpperRoutine<void()> create_atlas_shaders;
};

inline TextEngineUpperCalls& TextEngineCallsUp() {
  static constinit TextEngineUpperCalls places{};
  return places;
}

}  // namespace tb
