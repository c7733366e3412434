// One front-end texture entry loaded by name: the second texture and the
// main one, each only while its handle is 0, and the size with the main one.
#include "consolelib/crt.h"
#include "game_resource_startup/resource_startup.h"
#include "render_draw/front_end_textures.h"
#include "tb_pch/guest_calls.h"

namespace {

using namespace tb;

// Formats (prefix, entry name) into the 200-byte buffer, cut there if
// longer, and looks the name up into `out`.
void find_named(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t scratch, uint32_t format,
                uint32_t prefix, uint32_t name, uint32_t out) {
  CallGuest(ctx, base, slots::CrtSnprintf, {buffer, draw::kTextureNameSize, format, prefix, name});
  CallGuest(ctx, base, slots::FindNamedResource, {buffer, scratch, out});
}

}  // namespace

TB_GUEST_FUNCTION(TextureWidth) { ctx.r3.u64 = Load16(base, ctx.r3.u32 + 36); }
TB_GUEST_FUNCTION(TextureHeight) { ctx.r3.u64 = Load16(base, ctx.r3.u32 + 38); }

TB_GUEST_FUNCTION(LoadTextureByFormattedName) {
  const uint32_t entry = ctx.r3.u32, name = ctx.r4.u32, prefix = ctx.r5.u32;
  const int32_t width = ctx.r6.s32, height = ctx.r7.s32;
  GuestFrame frame(ctx, draw::kTextureNameSize + 16);
  const uint32_t buffer = frame.locals();
  const uint32_t scratch = buffer + draw::kTextureNameSize;
  auto& e = View<draw::FrontEndTextureEntry>(base, entry);

  // Both names take the entry name after the prefix, as every entry the
  // list loads in place does.
  if (e.second == 0)
    find_named(ctx, base, buffer, scratch, draw::kImageSecondNameFormat, prefix, name, entry + 4);
  if (e.main != 0) return;
  find_named(ctx, base, buffer, scratch, draw::kImageMainNameFormat, prefix, name, entry + 0);

  const uint32_t texture = e.main != 0 ? e.main : e.second;
  if (width >= 0) {
    e.width = width;
  } else if (texture != 0) {
    e.width = static_cast<int32_t>(CallGuest(ctx, base, slots::TextureWidth, {texture}));
  }
  if (height >= 0) {
    e.height = height;
  } else if (texture != 0) {
    e.height = static_cast<int32_t>(CallGuest(ctx, base, slots::TextureHeight, {texture}));
  }
}

TB_GUEST_FUNCTION(GetTextureResource) {
  const uint32_t record = ctx.r3.u32, out = ctx.r4.u32;
  const uint32_t kind = Load32(base, record + 28);
  if (kind == 6) return;  // no texture
  const uint32_t word = Load32(base, record + 52);
  Store32(base, out, kind == 4 ? Load32(base, word) : word);
}
