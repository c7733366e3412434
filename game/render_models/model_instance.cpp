// Model instances: a named model resource with its own node-state block,
// named parts and part-list switches of its model.
#include <string>

#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "game_resource_startup/upper_calls.h"

namespace {

using namespace tb;

// Up to `limit` 8-bit characters of a guest string, widened.
std::u16string widen(const uint8_t* base, uint32_t text, uint32_t limit) {
  std::u16string out;
  // Stops at the terminator or the limit, whichever is first, so the text need not be terminated
  // within the limit.
  for (uint32_t i = 0; i < limit; ++i) {
    // Read unsigned, so characters from 0x80 up widen to the same value without sign extension.
    const uint8_t c = Load8(base, text + i);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// The image's 16-bit format text with its string conversions filled in
// order from `args`; anything else after a '%' is kept as written. At most
// `limit` characters with the terminator.
std::u16string format_wide(const uint8_t* base, uint32_t format, const std::u16string* args,
                           size_t arg_count, size_t limit) {
  std::u16string out;
  size_t next = 0;
  // Keeps one place free for the terminator: a limit of 4 allows three characters.
  const auto room = [&] { return out.size() + 1 < limit; };
  // Characters are two bytes wide, hence the step of 2.
  for (uint32_t at = format; room(); at += 2) {
    const char16_t c = Load16(base, at);
    if (c == 0) break;
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    // Length prefixes are skipped, so %s, %ls and %hs all take the next argument in the same way.
    uint32_t spec = at + 2;
    while (Load16(base, spec) == u'l' || Load16(base, spec) == u'h') spec += 2;
    const char16_t conv = Load16(base, spec);
    if (conv == u'%') {
      out.push_back(u'%');
      // Moving to the conversion character lets the loop's own step carry on just past it.
      at = spec;
    } else if (conv == u's' || conv == u'S') {
      const std::u16string empty;
      // Once the arguments run out, further string conversions insert nothing.
      const std::u16string& arg = next < arg_count ? args[next++] : empty;
      for (char16_t a : arg) {
        // Leaves just the copying loop; the outer loop then ends on the same test, so a long
        // argument is cut at the limit.
        if (!room()) break;
        out.push_back(a);
      }
      at = spec;
    } else {
      // Only the percent sign is emitted and the position stays on it, so the characters after it
      // are copied as plain text and %d comes out as %d.
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// Builds an instance in memory supplied by the caller. The return value is the instance address
// whether or not the name was found, so success has to be judged from model_data, as ModelHasData
// does.
TB_GUEST_SIGNED_FUNCTION(ModelInstanceCreate, uint32_t instance, uint32_t name) {
  auto& record = View<ModelInstance>(base, instance);
  record.vtable = kModelInstanceVtable;
  // Cleared before the lookup, so that a lookup that stores nothing leaves an instance the destroy
  // routine can take, with nothing to release.
  record.resource = 0;
  record.model_data = 0;
  record.block = 0;
  slots::FindNamedResource.Call(ctx, base, name, instance + 4, instance + 8);
  const uint32_t model = record.model_data;
  if (model != 0) {
    const uint32_t size = slots::ModelInstanceDataSize.Call(ctx, base, model);
    const uint32_t block = slots::PoolAllocRaw.Call(ctx, base, size, static_cast<uint32_t>(0));
    record.block = block;
    // If the pool has no room, the instance keeps its model but has no node-state block, and the
    // walk over the block is skipped.
    if (block != 0) slots::ModelTreeWalk.Call(ctx, base, model, block);
  }
  return instance;
}

// Returns the entry's word for a named part of the instance's model, or 0xFFFFFFFF. A missing
// model or an empty name fails silently; a name that is not found also puts a message in the debug
// menu.
TB_GUEST_SIGNED_FUNCTION(AttachModelByName, uint32_t instance, uint32_t name) {
  const uint32_t model = View<ModelInstance>(base, instance).model_data;
  if (model == 0 || name == 0 || Load8(base, name) == 0) {
    return 0xFFFFFFFFu;
  }
  // The first 16 bytes are result words; the message follows with two bytes for each character.
  GuestFrame frame(ctx, 16 + 2 * kMissingPartMessageMax);
  const uint32_t entry_word = frame.locals();
  // Zeroed first, so a lookup that writes nothing reads as not found.
  Store32(base, entry_word, 0);
  slots::FindModelEntry.Call(ctx, base, model, name, 0u, entry_word);
  const uint32_t entry = Load32(base, entry_word);
  if (entry != 0) {
    Store32(base, entry_word + 4, 0);
    slots::GetEntryWord.Call(ctx, base, entry, entry_word + 4);
    return Load32(base, entry_word + 4);
  }
  // The order matters: the format's first string is the owning model's name, the second the
  // part's.
  const std::u16string args[2] = {widen(base, instance + kOwnerModelNameOffset, kOwnerModelNameMax),
                                  widen(base, name, kPartNameMax)};
  const std::u16string text = format_wide(base, kImageMissingPartFormat, args, 2, kMissingPartMessageMax);
  const uint32_t buffer = entry_word + 16;
  for (size_t i = 0; i < text.size(); ++i) Store16(base, buffer + 2 * static_cast<uint32_t>(i), text[i]);
  // The formatter stops one short of the maximum, so the terminator always fits in the frame.
  Store16(base, buffer + 2 * static_cast<uint32_t>(text.size()), 0);
  ResourceCallsUp().debug_menu_add_message.Call(ctx, base, buffer);
  return 0xFFFFFFFFu;
}

// Switches a named part on or off through a chain of lookups: part table, index by name, part
// record, then the switch itself with the instance's block. A missing name, model, table or part
// ends it with nothing changed and no report.
TB_GUEST_SIGNED_FUNCTION(SelectShaderTechnique, uint32_t instance, uint32_t name, uint8_t arg3) {
  const uint32_t on = arg3;
  const auto& record = View<ModelInstance>(base, instance);
  const uint32_t model = record.model_data;
  if (name == 0 || model == 0) return;
  // The lookups answer through result words.
  GuestFrame frame(ctx, 16);
  const uint32_t words = frame.locals();
  Store32(base, words, 0);
  slots::GetPartTable.Call(ctx, base, model, words);
  const uint32_t parts = Load32(base, words);
  if (parts == 0) return;
  slots::FindPartByName.Call(ctx, base, parts, name, words + 4);
  const auto index = static_cast<int32_t>(Load32(base, words + 4));
  // Index 0 is a valid part; -1 alone means the name was not found.
  if (index == -1) return;
  slots::GetPartRecord.Call(ctx, base, parts, static_cast<uint32_t>(index), words + 8);
  const uint32_t entry = Load32(base, words + 8);
  slots::SetPartEnabled.Call(ctx, base, entry, on, static_cast<uint32_t>(record.block));
}

TB_GUEST_SIGNED_FUNCTION(IsSpecialModelData, uint32_t kind_at, uint32_t instance) {
  const uint32_t kind_byte = Load8(base, kind_at);
  const uint32_t model = View<ModelInstance>(base, instance).model_data;
  const uint32_t kind = ReadRecord<ModelData>(base, model).kind;
  // For kind byte 4 with the first special kind, only two particular models count. In all other
  // cases any kind except the plain one does.
  if (kind_byte == 4 && kind == kSpecialKindA)
    return (model == kSpecialModelA || model == kSpecialModelB) ? 1 : 0;
  else
    return kind != kPlainKind ? 1 : 0;
}
