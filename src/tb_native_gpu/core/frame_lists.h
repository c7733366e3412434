#pragma once
// The frame slots' command lists and fences: the slot being recorded, its
// list (and the lists a split frame goes on in) and the semaphores the swap
// chain's textures are handed over with.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "rex/render/render.h"
#include "tb_native_gpu/core/frame_slots.h"

namespace tb::native {

struct FrameLists {
  std::array<std::unique_ptr<rex::render::CommandList>, kFrameSlots> command_lists;
  std::array<std::unique_ptr<rex::render::Fence>, kFrameSlots> fences;
  std::array<bool, kFrameSlots> fence_pending{};
  // The slot being recorded, its fence and the list recording goes into.
  uint32_t slot = 0;
  rex::render::Fence* fence = nullptr;
  rex::render::CommandList* command_list = nullptr;
  // Per slot, lists the frame's recording goes on in after a multisampled
  // scene is read on the software driver (which faults reading it in the
  // list that drew it); the ones ended so far run ahead of command_list in
  // the frame's one submission. `split_used` of the slot's are in use;
  // `list_first_draw` is the frame's draw count when command_list began.
  std::array<std::vector<std::unique_ptr<rex::render::CommandList>>, kFrameSlots> split_lists;
  std::vector<rex::render::CommandList*> ended_lists;
  uint32_t split_used = 0;
  uint64_t list_first_draw = 0;
  uint64_t scene_splits = 0;
  std::unique_ptr<rex::render::Semaphore> command_semaphore;
  // Per slot: the swap-chain texture is ready. Per swap-chain texture: the
  // frame's work on it is done (its present waits on it).
  std::array<std::unique_ptr<rex::render::Semaphore>, kFrameSlots> acquire_semaphores;
  std::vector<std::unique_ptr<rex::render::Semaphore>> present_semaphores;
};

}  // namespace tb::native
