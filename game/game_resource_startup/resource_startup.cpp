// Start-up of the resource system: file access, memory, the entry release
// hook and the six resource types.
#include "core_blocks/blocks.h"
#include "core_heap/heap.h"
#include "core_resources/core_resources.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "scene/scene.h"
#include "text_engine/text_engine.h"

namespace {
// The block expander's allocation routine: a bare address, which nothing
// calls (the expander's start-up ignores it).
constexpr uint32_t kExpanderAllocRoutine = 0x8239C3A8;
}  // namespace

// The well-known E_FAIL code; its top bit is set, so it reads as negative when taken as a signed
// result.
TB_GUEST_SIGNED_FUNCTION(SharedReturnUnspecifiedFailure) { return 0x80004005u; }

TB_GUEST_SIGNED_FUNCTION(ResourceSystemStartup) {
  using tb::CallGuest;
  namespace s = tb::slots;
  s::SetResourceAllocCallbacks.Call(ctx, base, kExpanderAllocRoutine, s::FreeToOwningHeap.guest_address());
  s::InitBlockDecoder.Call(ctx, base);
  s::RegisterIoCallbacks.Call(ctx, base, s::IoOpenCallback.guest_address(), s::IoReadCallback.guest_address(), s::IoReadCompressedCallback.guest_address(), s::IoCloseCallback.guest_address(), 0u);

  const uint32_t alloc = s::IoAllocCallback.guest_address();
  const uint32_t free = s::IoFreeCallback.guest_address();
  const uint32_t shrink = s::IoAllocAlignedCallback.guest_address();
  const uint32_t physical_free = s::IoPhysicalFreeCallback.guest_address();
  // Each row holds allocate, free and shrink, and row i is registered under kAllocatorNames[i], so
  // rows and names have to be reordered together. Every allocator is paired with the free routine
  // of its own source. A 0 in the third column registers no shrink routine, as for both physical
  // rows and the last pool row.
  const uint32_t entries[5][3] = {
      {alloc, free, shrink},
      {s::IoWriteCombinedAllocCallback.guest_address(), physical_free, 0},
      {alloc, free, shrink},
      {s::IoPhysicalAllocCallback.guest_address(), physical_free, 0},
      {alloc, free, 0},
  };
  for (int i = 0; i < 5; ++i)
    s::RegisterNamedEntry.Call(ctx, base, tb::kAllocatorNames[i], entries[i][0], entries[i][1], entries[i][2]);

  const uint32_t empty = s::SharedEmptyRoutine.guest_address();
  s::SetResourceHookB.Call(ctx, base, empty);
  s::SetResourceHookA.Call(ctx, base, s::SharedReturnUnspecifiedFailure.guest_address());
  // The release hook to which ForEachRegisteredEntry passes its entries, so it has to be in place
  // before a package is released.
  s::SetResourceHookC.Call(ctx, base, s::ReleaseResourceEntry.guest_address());

  // Row i belongs to kTypeNameStrings[i]. The second column is the release side, where only the
  // third type has work to do and the others get the empty routine. SharedReturnZero accepts its
  // type's entries as they are, since FindNamedResource carries on when a handler returns 0.
  const uint32_t types[6][2] = {
      {s::FontResourceTypeTest.guest_address(), empty},
      {s::TextureOperation.guest_address(), empty},
      {s::ModelDeviceRestoreHandler.guest_address(), s::ModelDeviceReleaseHandler.guest_address()},
      {s::RestoreShaderPairs.guest_address(), empty},
      {s::SharedReturnZero.guest_address(), empty},
      {s::SceneTreeTypeHandler.guest_address(), empty},
  };
  for (int i = 0; i < 6; ++i)
    s::RegisterTypeHandler.Call(ctx, base, tb::kTypeNameStrings[i], types[i][0], types[i][1]);
}
