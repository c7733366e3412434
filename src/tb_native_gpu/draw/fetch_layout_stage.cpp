// The draw's vertex elements: the vertex shader's own fetches (built once per
// shader object while the object says it has live fetches), else the guest
// vertex declaration's elements.
#include <algorithm>

#include "consolelib/d3d/device_record.h"
#include "rex/logging.h"
#include "tb_native_gpu/draw/draw_stages.h"
#include "tb_native_gpu/draw/draw_state.h"

namespace tb::native {
namespace {

// Elements from the guest vertex declaration; false when there are none.
bool declaration_elements(const uint8_t* base, uint32_t decl, std::vector<VertexElement>* out) {
  // The vector is the scratch layout's own and still holds the elements of an earlier draw.
  out->clear();
  if (!GuestRangeInside(decl, 52)) return false;
  // The count comes from guest memory, so the cap bounds the loop whatever that word holds.
  const uint32_t count = std::min(GuestWord(base, decl + 24), kMaxVertexElements);
  for (uint32_t i = 0; i < count; ++i) {
    // Elements are 12 bytes each after a 52-byte header, so element 2 starts at decl + 76. One
    // that runs outside guest memory ends the list, and those read before it are kept.
    const uint32_t at = decl + 52 + 12 * i;
    if (!GuestRangeInside(at, 12)) break;
    const uint16_t stream = rex::LoadBE<uint16_t>(base, at);
    // Stream 0xFF is the list's end mark and can come before the count is reached.
    if (stream == 0xFF) break;
    VertexElement e;
    e.slot = stream;
    e.offset = rex::LoadBE<uint16_t>(base, at + 2);
    e.format = GuestWord(base, at + 4);
    e.usage = rex::Load8(base, at + 9);
    e.usage_index = rex::Load8(base, at + 10);
    out->push_back(e);
  }
  return !out->empty();
}

void warn_empty_decl(NativeRendererState& s, const uint8_t* base, uint32_t decl) {
  // The limit of four is shared by all declarations, not counted for each.
  if (s.draw->fetch.empty_decl_warnings >= 4) return;
  s.draw->fetch.empty_decl_warnings += 1;
  // A word outside guest memory is logged as 0, so the warning itself never reads out of range.
  auto word = [&](uint32_t off) { return GuestRangeInside(decl, off + 4) ? GuestWord(base, decl + off) : 0u; };
  rex::GetLogger("gpu")->warn("TBNATIVE empty decl {:08X}: +0 {:08X} +24 {:08X} +28 {:08X} +52 {:08X} {:08X} {:08X}",
                              decl, word(0), word(24), word(28), word(52), word(56), word(60));
}

}  // namespace

bool FetchLayoutStage(NativeRendererState& s, DrawWork& w) {
  auto& d = *s.draw;
  static const FetchLayout kNoFetches;
  // The fetch pointer starts at a shared empty layout, so it is never null and the elements test
  // below needs no other check.
  w.fetch = &kNoFetches;
  const uint32_t vs_object = w.vs_object;
  if (!w.vs_record->blob.empty() && GuestRangeInside(vs_object + 32, 4) && GuestWord(w.base, vs_object + 32) != 0) {
    // References to unordered_map elements survive rehashing, so w.fetch stays good when other
    // shaders add layouts.
    FetchLayout& built = d.fetch.layouts[vs_object];
    uint32_t live = GuestWord(w.base, vs_object + 32);
    BuildFetchLayout(w.vs_record->blob, w.base, live, &built);
    w.fetch = &built;
  } else if (auto it = d.fetch.layouts.find(vs_object); it != d.fetch.layouts.end()) {
    // The object's live word is 0 or its blob is empty, but a layout built for it earlier still
    // serves.
    w.fetch = &it->second;
  }
  w.decl = GuestWord(w.base, w.args.device + d3d::kVertexDeclaration);
  DecodeLayout& layout = d.scratch.layout;
  // Sources belong to the elements they were planned from, which are replaced below.
  layout.sources.clear();
  layout.source_of.clear();
  w.from_fetch = !w.fetch->elements.empty();
  if (w.from_fetch) {
    layout.elements = w.fetch->elements;
  } else if (!declaration_elements(w.base, w.decl, &layout.elements)) {
    warn_empty_decl(s, w.base, w.decl);
    SkipDraw(s, DrawSkip::kDecl);
    return false;
  }
  return true;
}

}  // namespace tb::native
