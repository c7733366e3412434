#pragma once
// The bench of the start-up sequence (screens 3 and 4), the character
// presentation and the model screen, over the front-end bench: the
// sequence's game data with a cast table, the two opening models, 40 overlay
// textures, a presentation table, scripted random draws and a paused flag,
// a current player record, and recording doubles of the matrix, batch,
// stencil and model routines the screens call.
#include <deque>
#include <vector>

#include "front_end_lobby/model_display.h"
#include "front_end_menus/presentation.h"
#include "support/front_end_bench.h"

namespace tb::test {

struct CastSpec {
  int32_t body = 0, head = 1;
  uint32_t action_animation = 0;
  float final_facing = 0, action_frame = 0, action_seek_frame = 0;
  uint8_t action_shot = 0, alternate_pose = 0;
  int32_t modifier = 0, prop_asset = 300;
};

struct PresentationSpec {
  int32_t character;
  uint32_t after_mission_only = 0;
};

class StartUpBench : public FrontEndBench {
 protected:
  static constexpr uint32_t kCastModel = 0x43000000;   // the cast character's animated model
  static constexpr uint32_t kCastHeader = 0x43001000;  // its header, 6 nodes, 4 parts
  static constexpr uint32_t kPropModel = 0x43002000;
  static constexpr uint32_t kPropHeader = 0x43003000;  // 3 nodes, 2 parts
  static constexpr uint32_t kPropNodeStates = 0x43004000;
  static constexpr uint32_t kOpeningModelA = 0x43010000, kOpeningModelB = 0x43010200;
  static constexpr uint32_t kWalk = 0x43020000, kTurn = 0x43020100;
  static constexpr uint32_t kPlayer = 0x43030000;  // the current player record
  static constexpr uint32_t kPool = 0x43100000;    // the frame pool the doubles hand out
  static constexpr uint32_t kImmediate = 0x43200000;  // the immediate draw state and its vertices

  void SetUp() override;

  // The cast table (entry 0 the default) and its count.
  void Cast(const std::vector<CastSpec>& entries, int32_t count = -1);
  void Presentation(const std::vector<PresentationSpec>& entries);
  uint32_t Parity() const { return ReadU32(kModelDisplayState + offsetof(ModelDisplayState, frame_parity)); }
  uint32_t Half(size_t pair_offset, uint32_t parity) const {
    return kModelDisplayState + static_cast<uint32_t>(pair_offset) + 64 * parity;
  }
  ModelDisplayState& state() { return View<ModelDisplayState>(base(), kModelDisplayState); }
  ModelDisplaySettings& settings() { return View<ModelDisplaySettings>(base(), kModelDisplaySettings); }
  uint8_t StateByte() const { return ReadU8(kModelDisplaySettings); }
  // Draws screen 4 until the state byte leaves `from`; the frames it took
  // (at most `limit`).
  int FramesIn(uint8_t from, int limit = 1000);
  // The real stage-finished tests in place of the scripted answers, over one
  // user (1) with a slot; FinishStage stores a time there.
  void UseRealProgressTests();
  void FinishStage(uint32_t stage, uint32_t difficulty);
  static constexpr uint32_t kUserSlot = 0x43040000;

  std::deque<uint32_t> draws_;  // RandomInt's answers, 0 once spent
  uint32_t paused_ = 0;         // FrameFlagByte
  uint32_t completed_ = 0;      // AnyUserFinishedStage17
  uint32_t progress_a_ = 0, progress_b_ = 0;
  uint32_t modifier12_ = 0;     // IsModifierActiveForCurrentPlayer (12)
  float root_z_ = 0;            // the cast character's root z
  float facing_ = 0;            // its facing
  uint32_t alloc_fails_ = 0;    // GameAlloc answers 0 this many times
  std::vector<float> scaled_;   // MatrixScale3x3 factors
  uint32_t pool_next_ = kPool;
};

}  // namespace tb::test
