#pragma once
// The start-up sequence of screens 3 and 4: the turning opening model, the
// menu model display with its discs, opening and cast character, and the red
// overlay animation that the player view shares. Their records, the game
// data they read and their routines.
#include "tb_pch.h"
#include "image_constants.h"
#include "player_control/blood_overlay.h"
#include "render_device/render_device.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// One character of the cast table.
struct CastEntry {
  be<int32_t> body;              // +0, body number of the body model table
  be<int32_t> head;              // +4
  be<uint32_t> action_animation;  // +8, animation record, 0 = none
  be<float> final_facing;        // +12
  be<float> action_frame;        // +16, 0 = the default frame
  be<float> action_seek_frame;   // +20
  uint8_t action_shot;           // +24, sound 111 and the prop's effect nodes
  uint8_t alternate_pose;        // +25
  uint8_t pad26[2];
  be<int32_t> modifier;    // +28, 0 = none
  be<int32_t> prop_asset;  // +32
};
static_assert(sizeof(CastEntry) == 36 && offsetof(CastEntry, modifier) == 28);

inline constexpr uint32_t kCastEntries = 12;

// The game data of the sequence; the code writes only `state` and the
// opening eye's z.
struct ModelDisplaySettings {
  uint8_t state;  // 0, 1 screen 3; 2..8 screen 4; 9 finished
  uint8_t pad1[3];
  be<float> eye[3];          // +4
  be<float> look_offset[3];  // +16
  be<float> up[3];           // +28
  CastEntry cast[kCastEntries];  // +40
  be<int32_t> cast_count;        // +472
  be<float> opening_eye[3];          // +476
  be<float> opening_look_offset[3];  // +488
  be<float> opening_up[3];           // +500
  be<float> disc_depth;         // +512
  be<float> opening_lift;       // +516
  be<float> gradient_width;     // +520
  be<float> turn_step;          // +524
  be<float> camera_blend;       // +528
  be<float> drop_acceleration;  // +532
  be<float> wobble_step;        // +536
};
static_assert(offsetof(ModelDisplaySettings, cast) == 40 && offsetof(ModelDisplaySettings, cast_count) == 472);
static_assert(sizeof(ModelDisplaySettings) == 540);

inline constexpr uint32_t kDiscVertices = 60, kDiscVertexSize = 28;

// The sequence's run-time block, zero at program start; screens 3 and 4
// share it. Matrix pairs are indexed by `frame_parity`.
struct ModelDisplayState {
  be<float> dot_y[2];  // +0, lead and trailing disc
  be<float> lead_x;    // +8, screen 3 keeps its camera depth here
  uint8_t pad12[4];
  uint8_t matrix_a[2][64];                                   // +16
  uint8_t opening_vertices[kDiscVertices * kDiscVertexSize];  // +144
  uint8_t ortho_projection[64];                               // +1824
  be<int32_t> walk_frame;   // +1888
  be<int16_t> trail_timer;  // +1892
  uint8_t pad1894[10];
  uint8_t matrix_b[2][64];                                 // +1904
  uint8_t projection[2][64];                               // +2032
  uint8_t dot_vertices[kDiscVertices * kDiscVertexSize];  // +2160
  be<float> wobble_angle;  // +3840
  be<float> trail_x;       // +3844
  uint8_t pad3848[8];
  uint8_t opening_view[2][64];        // +3856
  uint8_t opening_projection[2][64];  // +3984
  be<int32_t> frame_parity;     // +4112
  be<float> drop_offset;        // +4116
  be<uint32_t> character_model;  // +4120
  be<uint32_t> prop_model;       // +4124
  uint8_t action_armed;          // +4128
  uint8_t action_done;           // +4129
  uint8_t pad4130[2];
  be<int32_t> visit_count;  // +4132, never reset
  be<int32_t> cast_index;   // +4136
  be<float> opening_angle;  // +4140
  be<uint32_t> opening_model_default;    // +4144
  be<uint32_t> opening_model_alternate;  // +4148
  be<int32_t> timer;         // +4152
  be<int32_t> overlay_done;  // +4156
  be<float> drop_speed;      // +4160
  be<uint32_t> turn_flags;   // +4164, bit 0: final facing taken
  be<float> target_facing;   // +4168
};
static_assert(offsetof(ModelDisplayState, walk_frame) == 1888 && offsetof(ModelDisplayState, matrix_b) == 1904);
static_assert(offsetof(ModelDisplayState, frame_parity) == 4112 && offsetof(ModelDisplayState, timer) == 4152);
static_assert(sizeof(ModelDisplayState) == 4172);

// No image address is known for the records, the tables and the game data
// below; they sit in the port's block until it is.
inline constexpr uint32_t kModelDisplaySettings = kUnplacedBase + 0xF48000;
inline constexpr uint32_t kModelDisplayState = kUnplacedBase + 0xF48400;
inline constexpr uint32_t kDisplayGradientTexture = kUnplacedBase + 0xF49784;  // texture pair
inline constexpr uint32_t kWalkAnimationRecord = kUnplacedBase + 0xF4978C;  // address words
inline constexpr uint32_t kTurnAnimationRecord = kUnplacedBase + 0xF49790;
inline constexpr uint32_t kOpeningModelNames = kUnplacedBase + 0xF49794;  // two string addresses

// Game-data floats of the sequence.
inline constexpr uint32_t kOpeningStartDepth = kUnplacedBase + 0xF49800;
inline constexpr uint32_t kOpeningStartAngle = kUnplacedBase + 0xF49804;
inline constexpr uint32_t kOpeningTurnScale = kUnplacedBase + 0xF49808;
inline constexpr uint32_t kOpeningTurnStep = kUnplacedBase + 0xF4980C;
inline constexpr uint32_t kOpeningPerspective = kUnplacedBase + 0xF49810;  // four
inline constexpr uint32_t kFadeAlphaScale = kUnplacedBase + 0xF49820;
inline constexpr uint32_t kOrthoArgs = kUnplacedBase + 0xF49830;          // first, second, fifth, sixth
inline constexpr uint32_t kOrthoAspectPairs = kUnplacedBase + 0xF49840;   // third, fourth for 2, 1, other
inline constexpr uint32_t kDiscStart = kUnplacedBase + 0xF49860;  // lead x, lead y, trailing y, trailing x
inline constexpr uint32_t kLeadStep = kUnplacedBase + 0xF49870;
inline constexpr uint32_t kTrailGap = kUnplacedBase + 0xF49874;
inline constexpr uint32_t kLeadLimit = kUnplacedBase + 0xF49878;
inline constexpr uint32_t kOpeningStartX = kUnplacedBase + 0xF4987C;
inline constexpr uint32_t kOpeningStep = kUnplacedBase + 0xF49880;
inline constexpr uint32_t kOpeningRestX = kUnplacedBase + 0xF49884;
inline constexpr uint32_t kWobbleAmplitude = kUnplacedBase + 0xF49888;
inline constexpr uint32_t kOpeningOffset = kUnplacedBase + 0xF49890;  // x offset, y offset, depth
inline constexpr uint32_t kOpeningScale = kUnplacedBase + 0xF498A0;   // x, y
inline constexpr uint32_t kGradientScale = kUnplacedBase + 0xF498A8;  // x, y
inline constexpr uint32_t kGradientEdges = kUnplacedBase + 0xF498B0;  // first, second
inline constexpr uint32_t kCharacterScale = kUnplacedBase + 0xF498C0;
inline constexpr uint32_t kCharacterRootZ = kUnplacedBase + 0xF498C4;
inline constexpr uint32_t kPoseFacing = kUnplacedBase + 0xF498C8;
inline constexpr uint32_t kPoseRamp = kUnplacedBase + 0xF498CC;  // alternate, default
inline constexpr uint32_t kWalkSpeed = kUnplacedBase + 0xF498D4;
inline constexpr uint32_t kCharacterPerspective = kUnplacedBase + 0xF498E0;  // four
inline constexpr uint32_t kTurnDistance = kUnplacedBase + 0xF498F0;
inline constexpr uint32_t kFinalSpeed = kUnplacedBase + 0xF498F4;  // target, duration
inline constexpr uint32_t kAlternateSpeed = kUnplacedBase + 0xF498FC;
inline constexpr uint32_t kTurnStartFrame = kUnplacedBase + 0xF49900;
inline constexpr uint32_t kCastTurnSpeed = kUnplacedBase + 0xF49904;
inline constexpr uint32_t kTurnBlend = kUnplacedBase + 0xF49908;
inline constexpr uint32_t kDefaultActionFrame = kUnplacedBase + 0xF4990C;
inline constexpr uint32_t kPartScales = kUnplacedBase + 0xF49910;  // part 0, parts 2 and 3, the rest

inline ModelDisplaySettings& DisplaySettings(uint8_t* base) {
  return View<ModelDisplaySettings>(base, kModelDisplaySettings);
}
inline ModelDisplayState& DisplayState(uint8_t* base) { return View<ModelDisplayState>(base, kModelDisplayState); }
inline uint32_t DisplayStateAddress(uint32_t offset) { return kModelDisplayState + offset; }
// The character's node that holds the prop: the fourth entry of its model
// header's node table, 0 when the table is shorter.
uint32_t CastAttachmentNode(uint8_t* base, uint32_t model);
inline uint32_t ParityHalf(uint8_t* base, size_t pair_offset) {
  return kModelDisplayState + static_cast<uint32_t>(pair_offset) + 64u * (DisplayState(base).frame_parity & 1);
}

// Shared by the sequence's passes: a game-data float, the render device,
// and the stencil value with which the opening marks its pixels.
namespace display {
inline float F(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }
inline uint32_t Device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }
inline constexpr uint32_t kStencilMark = 70;
}  // namespace display

}  // namespace tb

// Screen 3: the draw handler, the turning model (depth, alpha 0..255).
TB_DECLARE_GUEST_SIGNED(FrontEndScreen03Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(DrawOpeningModel, 0, void(int32_t, int32_t))
// Screen 4's handlers and drawing passes.
TB_DECLARE_GUEST_SIGNED(ModelDisplayEnter, 0, void())
TB_DECLARE_GUEST_SIGNED(ModelDisplayUpdate, 0, void())
TB_DECLARE_GUEST_SIGNED(ModelDisplayDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(ModelDisplayLeave, 0, void())
TB_DECLARE_GUEST_SIGNED(DrawDisplayDots, 0, void())
TB_DECLARE_GUEST_SIGNED(DrawDisplayOpening, 0, void())
TB_DECLARE_GUEST_SIGNED(DrawDisplayGradient, 0, void())
// (f1 x, f2 y, first colour, second colour): colours as three words 0..255.
TB_DECLARE_GUEST_SIGNED(DrawGradientQuad, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, float, float))
TB_DECLARE_GUEST_SIGNED(DrawDisplayRedTint, 0, void())
// (alpha 0..255).
TB_DECLARE_GUEST_SIGNED(DrawDisplayFade, 0, void(int32_t))
// The cast character: camera and matrices, its script and drawing (steps,
// view matrix), and the part scaling of modifier 12 (part, part matrix).
TB_DECLARE_GUEST(DrawDisplayCharacter, 0)
TB_DECLARE_GUEST_SIGNED(AnimateAndDrawCastModel, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CastJointScaleCallback, 0, void(uint32_t, uint32_t))
