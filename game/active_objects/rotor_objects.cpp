// AI-driven rotor objects: their command list plays the model's animations,
// whose root motion carries the object over its pad; the rotor turns with its
// ramped speed and an engine sound runs while a player is near.
#include <cmath>

#include "active_objects/machines.h"
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"

namespace tb {
namespace {

// Moves, animates and poses the objects of kind 40. RotorObjectStep runs the AI commands, lets the
// animation's root motion carry the object, ramps a value and the rotor speed, and then settles
// the engine sound. RotorObjectParts adds the ramped speed to the rotor angle and builds the part
// matrices from it. The two share their state through the RotorRecord, and a static initializer
// enters both in the table of object kinds.
constexpr uint32_t kEngineSound = 58;
constexpr uint32_t kEngineSourceLine = 5183;

uint32_t animation_of(const uint8_t* base, uint32_t model) { return View<AnimatedModel>(base, model).anim; }

float pad_height(const uint8_t* base, uint32_t object) {
  const auto& rotor = View<RotorRecord>(base, object);
  const int32_t pad = rotor.object.pad;
  // Pad numbers below kBoundPadBase index the 44-byte pads; the others index the 68-byte bound
  // pads after the base is taken off, so kBoundPadBase + 3 lies 204 bytes into that table.
  const uint32_t at = pad < kBoundPadBase ? Load32(base, kSetupPadsWord) + 44u * static_cast<uint32_t>(pad)
                                          : Load32(base, kSetupBoundPadsWord) + 68u * static_cast<uint32_t>(pad - kBoundPadBase);
  return View<StagePad>(base, at).position[1];
}

// A destroyed rotor still runs while its damage account, in whole units
// shifted down by two, is -1.
bool runs(const uint8_t* base, uint32_t object) {
  const auto& rotor = View<RotorRecord>(base, object);
  if ((rotor.object.flag_byte & 0x80) == 0) return true;
  // The conversion drops the fraction and the shift rounds down, so -1 to -4 all give -1: damage
  // of -4.9 still runs, while -5 gives -2 and -0.5 gives 0, and both stop the rotor.
  return (static_cast<int32_t>(rotor.object.damage) >> 2) == -1;
}

// Takes guest addresses and closes the gap in even steps, so the value arrives just as the time
// runs out. From 0 to 10 with 2 left and a step of 0.5 it reaches 2.5, then 5 with 1.5 left.
void ramp(uint8_t* base, uint32_t value, uint32_t target, uint32_t left, float dt) {
  const float t = LoadF32(base, left);
  // A negative time left marks a finished ramp, whose value is then no longer touched.
  if (t < 0.0f) return;
  const float v = LoadF32(base, value), goal = LoadF32(base, target);
  // The last step stores the goal itself, which avoids overshoot and, for steps that are not
  // negative, keeps a zero time left out of the division.
  StoreF32(base, value, dt < t ? v + (goal - v) / t * dt : goal);
  StoreF32(base, left, t - dt);
}

void animate(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object, model = f.model;
  auto& rotor = View<RotorRecord>(base, o);
  // The root starts from the object's current place, so the motion worked out below continues from
  // there.
  slots::ModelSetRootPosition.Call(ctx, base, model, o + kObjPlace);
  slots::AnimRampTimeRate.Call(ctx, base, model, ImageFloat(base, kConstAD8), ImageFloat(base, kConstA80));
  // Without the special animation's word no rotor object is taken for it
  // (at 0 one playing no animation was).
  const uint32_t special_animation = Load32(base, kSpecialObjectAnimation);
  if (special_animation == 0)
    NoteUnplacedZero(kSpecialObjectAnimation, "kSpecialObjectAnimation",
                     "no rotor object flies half-turned as the special animation's");
  const bool special = special_animation != 0 && animation_of(base, model) == special_animation;
  float turn = ImageFloat(base, kConstA80);
  if (special) {
    // The special animation takes the half turn in any stage; the stage turns are looked up only
    // for other animations.
    turn = ImageFloat(base, kHalfTurn);
  } else {
    const uint32_t stage = slots::CurrentStage.Call(ctx, base);
    if (stage == 22)
      turn = UnplacedFloat(base, kImageRotorTurnStage22, "kImageRotorTurnStage22",
                           "stage 22's rotor objects fly unturned");
    if (stage == 26)
      turn = UnplacedFloat(base, kImageRotorTurnStage26, "kImageRotorTurnStage26",
                           "stage 26's rotor objects fly unturned");
  }
  slots::AnimSetRootScale.Call(ctx, base, model,
                               ImageFloat(base, special ? kImageRotorSpecialSpeed : kImageRotorNormalSpeed));
  slots::ModelSetRootAngle.Call(ctx, base, model, turn);
  slots::AnimAdvance.Call(ctx, base, model, static_cast<int32_t>(Load32(base, kFrameStep)), 1u);
  slots::ModelUpdateRootNode.Call(ctx, base, model);
  slots::ModelGetRootPosition.Call(ctx, base, model, o + kObjPlace);
  auto& thing = View<PositionRecord>(base, f.thing);
  // The height read back from the root counts from the pad: a pad at 120 and a root at 30 put the
  // object at 150.
  const float y = pad_height(base, o) + rotor.object.place[1];
  rotor.object.place[1] = y;
  // The position record gets the same place, so the two records agree about where the object is.
  thing.x = rotor.object.place[0];
  thing.y = y;
  thing.z = rotor.object.place[2];
  slots::ModelSetRootPosition.Call(ctx, base, model, o + 88);
}

void engine_sound(ObjectFrame& f) {
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  const auto& rotor = View<RotorRecord>(base, o);
  // A silent rotor skips the sound call altogether, while a stopped one still makes it with on
  // false, so the sound code learns of the stop.
  if ((rotor.object.exclusion & kRotorSilent) != 0) return;
  const bool on = runs(base, o) && rotor.rotor_speed != ImageFloat(base, kConstA80) &&
                  (rotor.object.flags & kRotorAboutZ) == 0;
  // Without its distances the engine fades over a door sound's (at 0 it was
  // heard at full volume at any distance).
  const bool door_distances = UnplacedDataMissing(base, kImageRotorSoundNear, 8,
                                                  "kImageRotorSoundNear, kImageRotorSoundFar",
                                                  "a rotor object's engine fades over a door sound's distances");
  MachineEngineSound(f.ctx, base, o, o + kRotorEngineSound, on,
                     ImageFloat(base, door_distances ? kConst45B8 : kImageRotorSoundNear),
                     ImageFloat(base, door_distances ? kConst45BC : kImageRotorSoundFar), kEngineSound,
                     kEngineSourceLine);
}

}  // namespace

void RotorObjectStep(ObjectFrame& f) {
  uint8_t* base = f.base;
  ActiveObjectsCallsUp().run_ai_commands.Call(f.ctx, base, f.object, 1u);
  // The animation is looked up after the AI commands, so one they start is advanced in the same
  // step.
  if (animation_of(base, f.model) != 0) animate(f);
  const float dt = LoadF32(base, kFrameStepFloat);
  const uint32_t o = f.object;
  ramp(base, o + kRotorValue, o + offsetof(RotorRecord, value_target), o + offsetof(RotorRecord, value_ramp_left), dt);
  ramp(base, o + kRotorSpeed, o + offsetof(RotorRecord, rotor_target), o + offsetof(RotorRecord, rotor_ramp_left), dt);
  // Runs after the ramps, so the sound is judged by the rotor speed of this step.
  engine_sound(f);
}

void RotorObjectParts(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object, model = f.model;
  auto& rotor = View<RotorRecord>(base, o);
  if (!runs(base, o)) {
    rotor.rotor_angle = ImageFloat(base, kConstA80);
  } else if (f.owning && static_cast<int32_t>(Load32(base, kFrameStep)) > 0) {
    const float full = ImageFloat(base, kFullTurnRadians);
    float a = rotor.rotor_angle + rotor.rotor_speed;
    // One correction each way keeps the angle within a turn as long as the speed is below a full
    // turn: with a turn of 6.28, 6.2 + 0.3 = 6.5 becomes 0.22.
    if (a >= full) a -= full;
    if (a < 0.0f) a += full;
    rotor.rotor_angle = a;
  }
  const auto& instance = View<ModelRecord>(base, model);
  const uint32_t header = instance.header;
  const uint32_t parts = instance.header.at(base).part_matrix_count;
  const uint32_t buffer = instance.part_matrices;
  if (animation_of(base, model) == 0) {
    // Matrices lie 64 bytes apart, so this address is part 1, the parent of the turning parts
    // below. The test keeps a one-part model from reaching past its buffer.
    if (parts > 1) slots::MatrixCopy.Call(ctx, base, buffer, buffer + 64);
  } else {
    GuestFrame frame(ctx, 48);
    const uint32_t request = frame.locals();
    // The initializer names five words and C++ sets the other seven to zero. The twelve words fill
    // the 48-byte frame.
    const uint32_t words[12] = {slots::CurrentPlayerWord4484.Call(ctx, base), 1, 3, 0, buffer};
    for (uint32_t i = 0; i < 12; ++i) Store32(base, request + 4 * i, words[i]);
    slots::AnimUpdateMatrices.Call(ctx, base, request, model);
  }
  const uint32_t list = View<ModelHeader>(base, header).special_nodes;
  // A model without a node list gives 0 for any entry, and a part whose node is 0 is left as it
  // was.
  const auto node = [&](uint32_t entry) { return list == 0 ? 0u : Load32(base, list + 4 * entry); };
  const float angle = rotor.rotor_angle;
  if (parts > 2 && node(1) != 0)
    MachineTurnedPart(f, buffer + 128, node(1),
                (rotor.object.flags & kRotorAboutZ) != 0 ? slots::MatrixRotationZ : slots::MatrixRotationY, angle,
                buffer + 64);
  if (parts > 4 && node(3) != 0) MachineTurnedPart(f, buffer + 256, node(3), slots::MatrixRotationX, angle, buffer + 64);
  // Part 5 lies at 5 * 64 = 320. It is only moved, not turned by the rotor angle, and keeps the
  // bare translation when no carrier matrix is found.
  if (parts > 5 && node(4) != 0) {
    const uint32_t carrier = slots::ModelPartMatrix.Call(ctx, base, rotor.ai_list.get(), node(4), 0u);
    slots::MatrixTranslation.Call(ctx, base, Load32(base, node(4) + 4), buffer + 320);
    if (carrier != 0) slots::MatrixMultiplyInPlace.Call(ctx, base, carrier, buffer + 320);
  }
}

}  // namespace tb

namespace tb {
namespace {
// The flag exists so that its initializer runs at program start and registers the two steps.
const bool kRotorStepsRegistered = [] {
  SetObjectKindSteps(40, {RotorObjectStep, nullptr, RotorObjectParts, nullptr});
  return true;
}();
}  // namespace
}  // namespace tb
