// AI-driven vehicles: their command list sets speed, heading or a path of
// pads; the vehicle ramps its speed, turns smoothly, drives along the ground
// while its whole footprint stays on the floor, waits when blocked, follows
// its path pad by pad, and rolls and steers its wheels.
#include <cmath>

#include "active_objects/machines.h"
#include "active_objects/proximity.h"
#include "character_models/animated_model.h"
#include "world_records/world_records.h"
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_vector/vector.h"
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/setup_records.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"

namespace tb {
namespace {

// Drives a vehicle for one frame in VehicleStep and sets its wheel matrices in VehicleParts, both
// registered for object kind 39. The step runs the AI commands, ramps the speed, turns toward the
// current pad and tries the new place against the line, disc, contact and footprint tests. If one
// fails, it puts back heading, turn speed and place and stops the vehicle. The parts pass reads
// the record the step leaves: turn speed gives the steering, while the roll comes from how far
// each wheel's point has moved since the previous pass.
constexpr uint32_t kEngineSound = 65;
constexpr uint32_t kEngineLine = 4897;
constexpr uint32_t kDriveMask = 31;
constexpr uint32_t kWheelBytes = 28;
// A vehicle passes a pad of its path within this much where the image's
// distance reads 0: a guard's reach of its pads.
constexpr float kPadReachFallback = 20.0f;
constexpr uint32_t kPathRecordSize = 16;

// The angle goes in and the result comes back through ctx.f1, so a value a caller left there is
// lost.
float trig(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float angle) {
  ctx.f1.f64 = angle;
  slot.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

// The sine part comes first, so callers pass x and then z. This matches the drive step, where
// heading h moves the vehicle by sin h in x and cos h in z.
float angle_of(PPCContext& ctx, uint8_t* base, float s, float c) {
  slots::AngleOfVector2.Call(ctx, base, s, c);
  return static_cast<float>(ctx.f1.f64);
}

// A destroyed vehicle still runs while its damage account, in whole units
// shifted down by two, is -1.
bool runs(const uint8_t* base, uint32_t object) {
  const auto& veh = View<VehicleRecord>(base, object);
  if ((veh.object.flag_byte & 0x80) == 0) return true;
  // The signed shift rounds down: raw values -4 to -1 all give -1, while 0 gives 0 and -5 gives
  // -2.
  return (static_cast<int32_t>(veh.object.damage) >> 2) == -1;
}

// The node at entry `k` of the model's part list when the model has that part, else 0.
uint32_t list_entry(const uint8_t* base, uint32_t model, uint32_t k) {
  const uint32_t header = View<ModelRecord>(base, model).header;
  // k is held against the matrix count, so entry 4 needs a model with at least five parts.
  if (header == 0 || k >= View<ModelHeader>(base, header).part_matrix_count) return 0;
  const uint32_t list = View<ModelHeader>(base, header).special_nodes;
  return list == 0 ? 0 : Load32(base, list + 4 * k);
}

// Does not test the path itself, so call it only while veh.path is nonzero. A negative word marks
// the end of the path.
int32_t path_entry(const uint8_t* base, uint32_t object) {
  const auto& veh = View<VehicleRecord>(base, object);
  const uint32_t path = veh.path;
  return static_cast<int32_t>(Load32(base, path + 4 * veh.path_index.get()));
}

// The pad of the current path entry, 0 when there is no path or the path
// has already ended.
uint32_t path_pad(const uint8_t* base, uint32_t object) {
  if (View<VehicleRecord>(base, object).path == 0) return 0;
  const int32_t entry = path_entry(base, object);
  if (entry < 0) return 0;
  // Two steps lead to the pad: entry 3 selects the record 48 bytes into the section, and if its
  // first word is 5, the pad lies 220 bytes into the pad table.
  const uint32_t record = Load32(base, kSetupSections) + kPathRecordSize * static_cast<uint32_t>(entry);
  const int32_t pad = static_cast<int32_t>(Load32(base, record));
  return Load32(base, kSetupPadsWord) + 44u * static_cast<uint32_t>(pad);
}

void engine_sound(ObjectFrame& f) {
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  const auto& veh = View<VehicleRecord>(base, o);
  // A silent vehicle leaves before the sound call, so its sound is neither started nor stopped
  // here.
  if ((veh.object.exclusion & kVehicleSilent) != 0) return;
  const float zero = ImageFloat(base, kConstA80);
  // Either speed is enough: the engine is heard when a ramp starts from rest, and also while the
  // vehicle slows toward a target of 0.
  const bool on = runs(base, o) && (veh.speed > zero || veh.target_speed > zero);
  // Without its distances the engine fades over a door sound's (at 0 it was
  // heard at full volume at any distance).
  const bool door_distances =
      ImageFloat(base, kImageVehicleSoundNear) == 0.0f && ImageFloat(base, kImageObjectRange) == 0.0f;
  if (door_distances)
    NoteUnplacedZero(kImageVehicleSoundNear, "kImageVehicleSoundNear, kImageObjectRange",
                     "a vehicle's engine fades over a door sound's distances");
  MachineEngineSound(f.ctx, base, o, o + kVehicleEngineSound, on,
                     ImageFloat(base, door_distances ? kConst45B8 : kImageVehicleSoundNear),
                     ImageFloat(base, door_distances ? kConst45BC : kImageObjectRange), kEngineSound, kEngineLine);
}

// Serves a one-time request: clearing the flag lets later frames turn the vehicle gradually from
// this heading. The motion step runs after the heading is stored, so it works with the new value.
void heading_from_orientation(ObjectFrame& f, float heading) {
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  auto& veh = View<VehicleRecord>(base, o);
  veh.heading = heading;
  veh.object.flags &= ~kVehicleHeadingFromOrientation;
  slots::ActiveObjectMotionStep.Call(f.ctx, base, o);
}

// The four corners and the nose of the footprint, each reached on the floor
// from the vehicle's place.
bool footprint_on_floor(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  const uint32_t box = slots::ModelInstanceQuery.Call(ctx, base,
                                                      static_cast<uint32_t>(View<ModelRecord>(base, f.model).header));
  // A model without bounds has no footprint to test and counts as standing on the floor.
  if (box == 0) return true;
  const auto& bounds = View<ModelBounds>(base, box);
  const float x0 = bounds.x_min, x1 = bounds.x_max;
  const float z0 = bounds.z_min, z1 = bounds.z_max;
  // The nose is the middle of the z_max edge, the side that leads when driving. Bounds of -2 to 2
  // in x and -5 to 5 in z give the four corners and the point (0, 5).
  const float corners[5][2] = {{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}, {(x0 + x1) * 0.5f, z1}};
  const auto& thing = View<PositionRecord>(base, f.thing);
  const auto& veh = View<VehicleRecord>(base, o);
  // Matrix elements 0 and 2 carry the model's x axis in the ground plane, 8 and 10 its z axis. A
  // footprint point is the vehicle's place plus its x times the first and its z times the second;
  // height takes no part.
  const float ax = veh.object.matrix[0], az = veh.object.matrix[2];
  const float cx = veh.object.matrix[8], cz = veh.object.matrix[10];
  GuestFrame frame(ctx, 16);
  const uint32_t word = frame.locals();
  for (const auto& c : corners) {
    // The walk gets the address of this word, so the word is reloaded for each point and every
    // walk starts from the vehicle's own triangle.
    Store32(base, word, thing.triangle.get());
    if (slots::CollisionWalkTilesPlain.Call(ctx, base, word, static_cast<float>(thing.x), static_cast<float>(thing.z),
                                            thing.x + c[0] * ax + c[1] * cx, thing.z + c[0] * az + c[1] * cz) == 0) return false;
  }
  return true;
}

// Moves the position record and the object record together, since each keeps its own x and z. Both
// are written before the matrix and placing calls, and the height is left alone. VehicleStep uses
// it to take a new place and also to go back to the old one.
void set_place(ObjectFrame& f, uint32_t triangle, float thing_x, float thing_z, float x, float z) {
  uint8_t* base = f.base;
  auto& thing = View<PositionRecord>(base, f.thing);
  thing.triangle = triangle;
  thing.x = thing_x;
  thing.z = thing_z;
  auto& place = View<ObjectRecord>(base, f.object).place;
  place[0] = x;
  place[2] = z;
  slots::ObjectMatrixStep.Call(f.ctx, base, f.object);
  slots::PlaceObject.Call(f.ctx, base, f.object);
}

}  // namespace

void VehicleStep(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object;
  auto& veh = View<VehicleRecord>(base, o);
  const float dt = LoadF32(base, kFrameStepFloat);
  const float zero = ImageFloat(base, kConstA80), full = ImageFloat(base, kFullTurnRadians);
  // Runs before anything else is read, because a command may change the speed, heading or path
  // used below.
  ActiveObjectsCallsUp().run_ai_commands.Call(ctx, base, o, 1u);
  // Saved after the commands and before the turn, so a blocked step undoes this frame's steering
  // but keeps a heading that a command set.
  const float old_heading = veh.heading, old_turn = veh.turn_speed;

  const float left = veh.ramp_left;
  // A ramp is active while its time is not negative. From speed 0 to 10 with 2 left and a step of
  // 0.5, the speed becomes 2.5 and 1.5 remains. Once the step covers the rest, the goal is taken
  // exactly, which also keeps a remaining time of 0 out of the division.
  if (!(left < zero)) {
    const float v = veh.speed, goal = veh.target_speed;
    veh.speed = dt < left ? v + (goal - v) / left * dt : goal;
    veh.ramp_left = left - dt;
  }
  engine_sound(f);

  const bool take_heading = (veh.object.flags & kVehicleHeadingFromOrientation) != 0;
  const uint32_t pad = path_pad(base, o);
  // pad may be 0 here; the record is read only in the branch where it is not.
  auto& pad_rec = View<StagePad>(base, pad);
  float target;
  if (pad == 0) {
    if (take_heading) heading_from_orientation(f, angle_of(ctx, base, veh.object.matrix[8], veh.object.matrix[10]));
    // With no pad to steer for, the target is the present heading and the vehicle drives straight
    // on.
    target = veh.heading;
  } else {
    target = angle_of(ctx, base, pad_rec.position[0] - veh.object.place[0], pad_rec.position[2] - veh.object.place[2]);
    if (take_heading) heading_from_orientation(f, target);
  }
  const float speed = veh.speed;
  // A standing vehicle ends its step here, after its ramp, engine sound and heading request were
  // handled but before any turn or collision test.
  if (!(speed > zero)) return;

  float heading = veh.heading;
  if (pad != 0) {
    GuestFrame frame(ctx, 16);
    const uint32_t dir = frame.locals();
    auto& dir_v = View<Vec3>(base, dir);
    dir_v.x = trig(ctx, base, slots::CrtSin, heading);
    dir_v.y = zero;
    dir_v.z = trig(ctx, base, slots::CrtCos, heading);
    // When the present course already passes near enough to the pad, the vehicle holds it instead
    // of steering for the pad's centre.
    if (slots::RayPassesNearPointXZ.Call(ctx, base, o + kObjPlace, dir, pad,
                                         UnplacedFloat(base, kImageVehicleLookAhead, "kImageVehicleLookAhead",
                                                       "a vehicle tests its way at its centre only")) != 0)
      target = heading;
  }
  // Without its turn rates the vehicle faces its target at once (at 0 it
  // never turned and drove past its pads until something stopped it).
  if (UnplacedDataMissing(base, kImageVehicleTurnAccel, kImageVehicleTurnStopHigh + 4 - kImageVehicleTurnAccel,
                          "kImageVehicleTurnAccel, kImageVehicleTurnBrake, kImageVehicleTurnTop, "
                          "kImageVehicleTurnStopLow, kImageVehicleTurnStopHigh",
                          "a vehicle turns to its next pad at once")) {
    veh.heading = target;
    veh.turn_speed = zero;
  } else {
    // The routine gets the addresses of the heading and turn speed and works on them in place, so
    // both are read again afterwards.
    slots::RampAngleToTarget.Call(ctx, base, o + kVehicleHeading, o + kVehicleTurnSpeed, target,
                                  ImageFloat(base, kImageVehicleTurnAccel), ImageFloat(base, kImageVehicleTurnBrake),
                                  ImageFloat(base, kImageVehicleTurnTop));
  }
  heading = WrapMachineTurn(veh.heading, full);
  veh.heading = heading;
  const float turn = veh.turn_speed;
  // The leftover turn speed is dropped only when the heading equals the target exactly and the
  // rate lies between the two stop limits; a faster rate carries over into the next frame.
  if (heading == target && turn > ImageFloat(base, kImageVehicleTurnStopLow) &&
      turn < ImageFloat(base, kImageVehicleTurnStopHigh))
    veh.turn_speed = zero;

  // A step in which the game did not advance turns nothing into drift.
  float omega = zero;
  if (dt > zero) {
    omega = (heading - old_heading) / dt;
    if (omega < zero) omega = WrapMachineTurn(omega, full);
  }
  // Entry 3 is the node VehicleParts uses for its third wheel. The float at data + 8 is the z of
  // that wheel's place, so the scaled length reaches from the model's origin to that wheel.
  // Without the node the length is zero and there is no drift.
  const uint32_t body_node = list_entry(base, f.model, 3);
  const float length =
      body_node == 0 ? zero : LoadF32(base, View<ModelNode>(base, body_node).data + 8) * View<ModelRecord>(base, f.model).scale;
  const float drift = dt * length * trig(ctx, base, slots::CrtSin, omega);
  const float s = trig(ctx, base, slots::CrtSin, heading), c = trig(ctx, base, slots::CrtCos, heading);
  const float x = veh.object.place[0], z = veh.object.place[2];
  // The drift is at right angles to the course. At heading 0, with speed 10, a step of 0.1 and a
  // drift of 0.2, the vehicle goes 1 forward in z and 0.2 back in x.
  const float nx = x + s * speed * dt - c * drift, nz = z + c * speed * dt + s * drift;

  auto& thing = View<PositionRecord>(base, f.thing);
  const uint32_t old_triangle = thing.triangle.get();
  const float thing_x = thing.x, thing_z = thing.z;
  GuestFrame frame(ctx, 32, 10);
  // The first word is the triangle handed from test to test. The point 16 bytes on keeps the
  // starting place, which the pad test needs after the object's own place has been overwritten.
  const uint32_t word = frame.locals(), before = word + 16;
  auto& from = View<Vec3>(base, before);
  from.x = x;
  from.y = veh.object.place[1];
  from.z = z;
  Store32(base, word, old_triangle);
  const float one = ImageFloat(base, kConstAD8);
  bool moved = false, free = false;
  if (slots::CollisionLineTest.Call(ctx, base, word, thing_x, thing_z, nx, nz, zero, one, zero, one, kDriveMask) != 0) {
    // The two tests answer differently: the line test lets the vehicle through on nonzero, the
    // disc test on a negative result.
    if (static_cast<int32_t>(slots::CollisionDiscTest.Call(ctx, base, word, nx, nz,
                                                           UnplacedFloat(base, kImageVehicleLookAhead,
                                                                         "kImageVehicleLookAhead",
                                                                         "a vehicle tests its way at its centre only"),
                                                           zero, one,
                                                           kDriveMask)) < 0) {
      // The move is made before the last two tests because they work from the object's new place.
      // A failure there is undone at the end of the step.
      set_place(f, Load32(base, word), nx, nz, nx, nz);
      moved = true;
      free = slots::ActiveObjectContactStep.Call(ctx, base, f.thing) != 0 && footprint_on_floor(f);
    }
  }
  if (free) {
    slots::ActiveObjectMotionStep.Call(ctx, base, o);
    slots::ObjectLightColourStep.Call(ctx, base, f.thing, o + kObjTargetColour);
    slots::ObjectFloatStep.Call(ctx, base, o + kObjPlace);
    if (pad != 0) {
      // Tests the whole stretch driven this frame rather than its end point, so a fast vehicle
      // does not jump over a pad.
      if (slots::SegmentPassesNearPointXZ.Call(ctx, base, before, o + kObjPlace, pad,
                                               UnplacedFloatOr(base, kImageContact, kPadReachFallback, "kImageContact",
                                                               "a vehicle passes its pads within 20 units")) != 0) {
        veh.path_index += 1;
        // The index already points at the next entry. A negative one ends the path: with path at 0
        // the next frame finds no pad and holds its heading, while the ramp brings the speed down
        // to 0.
        if (path_entry(base, o) < 0) {
          veh.target_speed = zero;
          veh.path = 0;
          veh.ramp_left = UnplacedFloat(base, kImageVehicleRestart, "kImageVehicleRestart",
                                        "a vehicle takes its new speed at once");
        }
      }
    }
    return;
  }
  // A blocked vehicle keeps its old speed as the goal of a new ramp: one stopped at 8 has speed 0
  // and target 8, and tries again as the ramp lifts it. A ramp already running keeps its own goal,
  // so a repeated block does not replace that goal with a partial speed.
  if (veh.ramp_left < zero) {
    veh.target_speed = speed;
    veh.ramp_left = UnplacedFloat(base, kImageVehicleRestart, "kImageVehicleRestart",
                                  "a vehicle takes its new speed at once");
  }
  veh.speed = zero;
  veh.heading = old_heading;
  veh.turn_speed = old_turn;
  // If the line or disc test failed, the place was never changed and needs no repair.
  if (moved) set_place(f, old_triangle, thing_x, thing_z, x, z);
}

// Finds the four wheel nodes, sets out the wheel points in scratch memory, rolls each wheel by the
// distance it covered, derives the steering and writes part matrices 1 to 4. A model lacking one
// of the nodes is left untouched.
void VehicleParts(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t o = f.object, model = f.model;
  auto& veh = View<VehicleRecord>(base, o);
  const auto& instance = View<ModelRecord>(base, model);
  const uint32_t buffer = instance.part_matrices;
  const float zero = ImageFloat(base, kConstA80), full = ImageFloat(base, kFullTurnRadians);
  const float half = ImageFloat(base, kHalfTurn), scale = instance.scale;
  uint32_t nodes[4];
  for (uint32_t w = 0; w < 4; ++w) {
    nodes[w] = list_entry(base, model, w + 1);
    if (nodes[w] == 0) return;
  }
  UnplacedDataMissing(base, kImageVehicleSpreadFront, 16, "kImageVehicleSpreadFront, kImageVehicleSpreadRear",
                      "a vehicle's wheels stand at their model's own places");
  const double spread[2] = {LoadF64(base, kImageVehicleSpreadFront), LoadF64(base, kImageVehicleSpreadRear)};
  for (uint32_t w = 0; w < 4; ++w) {
    // The wheel data is copied because the spread changes it; the model's own data, read again for
    // the wheel size below, stays as it was. The scratch area is one fixed place, filled anew on
    // each call.
    const uint32_t data = Load32(base, nodes[w] + 4), copy = kWheelScratch + kWheelBytes * w;
    for (uint32_t k = 0; k < kWheelBytes; k += 4) Store32(base, copy + k, Load32(base, data + k));
    // Even wheels move toward positive x and odd ones toward negative x; wheels 0 and 1 take the
    // front value, 2 and 3 the rear. With a front spread of 3, wheels at 10 and -10 go to 13 and
    // -13.
    const double moved = (w % 2 == 0 ? 1.0 : -1.0) * spread[w / 2];
    StoreF32(base, copy, static_cast<float>(LoadF32(base, copy) + moved));
  }

  GuestFrame frame(ctx, 96);
  const uint32_t world = frame.locals(), contact = world + 64;
  slots::MatrixCopy.Call(ctx, base, o + kObjMatrix, world);
  slots::MatrixSetTranslation.Call(ctx, base, o + kObjPlace, world);
  for (uint32_t w = 0; w < 4; ++w) {
    const uint32_t data = Load32(base, nodes[w] + 4), previous = o + kVehicleContacts + 12 * w;
    slots::MatrixTransformPointTo.Call(ctx, base, world, kWheelScratch + kWheelBytes * w, contact);
    slots::Vec3Distance.Call(ctx, base, contact, previous);
    const float distance = static_cast<float>(ctx.f1.f64);
    // The size is the difference of two model-space bounds, so it needs the instance's scale to
    // compare with a distance in the world.
    const float diameter = (LoadF32(base, data + 16) - LoadF32(base, data + 12)) * scale;
    // A wheel without a size cannot roll.
    if (diameter > zero) {
      // The half turn times the diameter is the circumference, so covering it once adds one full
      // turn before the spin factor. With a diameter of 20, about 31.4 units give half a turn. The
      // distance has no sign, so the angle grows whichever way the wheel moved.
      const float grow = distance * full / (half * diameter) * ImageFloat(base, kImageVehicleSpinFactor);
      veh.wheel_spin[w] = WrapMachineTurn(veh.wheel_spin[w] + grow, full);
    }
    // Stored even for a wheel that cannot roll, so the next call measures from this place.
    for (uint32_t k = 0; k < 12; k += 4) Store32(base, previous + k, Load32(base, contact + k));
  }

  // A standing vehicle keeps its last steering angle.
  if (veh.speed > zero) {
    const float turn = veh.turn_speed, size = std::fabs(turn);
    const uint32_t body_node = list_entry(base, model, 3);
    // No test for 0 is needed here, since the loop at the top has already returned if entry 3 was
    // absent.
    const float length = LoadF32(base, View<ModelNode>(base, body_node).data + 8) * scale;
    float steer = angle_of(ctx, base, length * trig(ctx, base, slots::CrtSin, size), trig(ctx, base, slots::CrtCos, size));
    // The wheels turn by at least the size of the turn speed, even where the length gives a
    // smaller angle.
    if (steer < size) steer = size;
    // A positive turn is stored as its complement to a full turn: a steer of 0.3 becomes about
    // 5.98, the same direction as -0.3.
    veh.steering = turn > zero ? full - steer : steer;
  }

  const uint32_t parts = instance.header.at(base).part_matrix_count;
  for (uint32_t w = 0; w < 4 && w + 1 < parts; ++w) {
    const uint32_t at = buffer + 64 * (w + 1);
    // The order matters: roll first, then steering for the front pair, then the wheel's place, so
    // that each wheel turns about its own centre. The product with matrix 0 comes last and carries
    // the wheel along with the body, so that matrix must be up to date when this runs.
    slots::MatrixRotationX.Call(ctx, base, veh.wheel_spin[w].get(), at);
    if (w < 2) {
      GuestFrame steer_frame(ctx, 64);
      const uint32_t steer = steer_frame.locals();
      slots::MatrixRotationY.Call(ctx, base, -veh.steering, steer);
      slots::MatrixMultiplyInPlace.Call(ctx, base, steer, at);
    }
    slots::MatrixSetTranslation.Call(ctx, base, kWheelScratch + kWheelBytes * w, at);
    slots::MatrixMultiplyInPlace.Call(ctx, base, buffer, at);
  }
}

}  // namespace tb

namespace tb {
namespace {
// The initialiser of this constant makes the registration at start-up, before any object of the
// kind can be stepped; the value itself only gives the call a place to run.
const bool kVehicleStepsRegistered = [] {
  SetObjectKindSteps(39, {VehicleStep, nullptr, VehicleParts, nullptr});
  return true;
}();
}  // namespace
}  // namespace tb
