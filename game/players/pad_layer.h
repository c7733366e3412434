#pragma once
// The pad layer: the raw state of four controllers turned once a frame into
// one input record per pad (held buttons with press, release and repeat
// edges, sticks as integers and floats, analog bytes, the connected byte),
// the routine words through which the game filters sticks and analog
// values, and the vibration records sent back to the pads.
#include "consolelib/pads.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct PadInputRecord {
  be<uint32_t> held;           // +0
  be<uint32_t> previous_held;  // +4, as the last repeat step left it
  be<uint32_t> pressed;        // +8
  be<uint32_t> released;       // +12
  be<uint32_t> repeat;         // +16
  be<float> hold_timer[32];    // +20
  be<float> repeat_timer[32];  // +148
  be<int32_t> left_x, left_y;      // +276
  be<int32_t> right_x, right_y;    // +284
  be<float> left_fx, left_fy;      // +292
  be<float> right_fx, right_fy;    // +300
  uint8_t analog_a, analog_b, analog_x, analog_y;  // +308
  uint8_t unused312[2];
  uint8_t left_shoulder, right_shoulder;  // +314
  uint8_t left_trigger, right_trigger;    // +316
  uint8_t connected;                      // +318
  uint8_t unused319;
};
static_assert(offsetof(PadInputRecord, hold_timer) == 20 && offsetof(PadInputRecord, repeat_timer) == 148);
static_assert(offsetof(PadInputRecord, left_x) == 276 && offsetof(PadInputRecord, left_fx) == 292);
static_assert(offsetof(PadInputRecord, analog_a) == 308 && offsetof(PadInputRecord, left_trigger) == 316);
static_assert(offsetof(PadInputRecord, connected) == 318 && sizeof(PadInputRecord) == 320);

struct PadRumbleRecord {
  uint8_t enabled;    // +0
  uint8_t byte1;      // +1
  uint8_t active;     // +2
  uint8_t byte3;      // +3
  uint8_t untimed;    // +4
  uint8_t pad;        // +5, record index of the last request
  uint8_t unused6[2];
  be<float> left;       // +8
  be<float> right;      // +12
  be<float> remaining;  // +16, at the rest value the timer does not count
  uint8_t send;         // +20
  uint8_t unused21[3];
};
static_assert(offsetof(PadRumbleRecord, left) == 8 && offsetof(PadRumbleRecord, send) == 20);
static_assert(sizeof(PadRumbleRecord) == 24);

inline constexpr uint32_t kPadLayerPads = 4;

// Pad-layer globals. The routine words hold a routine's guest address, 0 for none.
inline constexpr uint32_t kPadConfigD = 0x830C8648;  // right stick float filter
inline constexpr uint32_t kPadRepeatDelay = 0x830C864C;  // float
inline constexpr uint32_t kPadConfigC = 0x830C8650;  // left stick float filter
inline constexpr uint32_t kPadConfigA = 0x830C8654;  // left stick integer filter
inline constexpr uint32_t kPadRecordStorage = 0x830C8658;  // four PadInputRecords
inline constexpr uint32_t kPadAnalogFilter = 0x830C8B58;
inline constexpr uint32_t kPadRepeatInterval = 0x830C8B5C;  // float
inline constexpr uint32_t kPadConnectCallback = 0x830C8B60;
inline constexpr uint32_t kPadConfigB = 0x830C8B64;  // right stick integer filter
inline constexpr uint32_t kPadCountWord = 0x830C8B68;
inline constexpr uint32_t kPadInputRecords = 0x830C8B6C;  // address of the first record
inline constexpr uint32_t kPadUserMap = 0x830C8B70;       // 4 bytes
inline constexpr uint32_t kPadVibration = 0x830C8B74;     // four XINPUT_VIBRATION
inline constexpr uint32_t kPadResetArea = 0x830C8B84;     // 16 bytes
inline constexpr uint32_t kPadStates = 0x830C8B98;        // four XINPUT_STATE by user
inline constexpr uint32_t kPadsInitialised = 0x830C8BD8;  // u8
inline constexpr uint32_t kPadRumbleRecords = 0x830C8BE0;

// Image constants of the pad layer (the timers' rest value is kConstA80,
// the first repeat delay kConstAD8).
inline constexpr uint32_t kLeftStickFilterScale = 0x8206A940;   // f32
inline constexpr uint32_t kRightStickFilterScale = 0x8206A944;  // f32
inline constexpr uint32_t kAnalogFilterScale = 0x8206A948;      // f32
inline constexpr uint32_t kLeftStickFloatScale = 0x8206A94C;    // f32
inline constexpr uint32_t kRightStickFloatScale = 0x8206A950;   // f32
inline constexpr uint32_t kRumbleSpeedFactor = 0x8206A958;      // f64
inline constexpr uint32_t kLeftStickFloatLow = 0x82026A50;      // f64

// Bits of the held word that the analog pairs keep.
inline constexpr uint32_t kPadLeftTriggerBit = 0x10000000;
inline constexpr uint32_t kPadRightTriggerBit = 0x20000000;
// The wButtons bit 0x0800 never reaches the held word.
inline constexpr uint32_t kPadEdgeMask = 0xF7FF;
inline constexpr uint32_t kPadAnalogThreshold = 30;

inline uint32_t PadRecordAddress(const uint8_t* base, uint32_t pad) {
  return Load32(base, kPadInputRecords) + sizeof(PadInputRecord) * pad;
}
inline PadInputRecord& PadRecord(uint8_t* base, uint32_t pad) {
  return View<PadInputRecord>(base, PadRecordAddress(base, pad));
}
inline PadRumbleRecord& RumbleRecord(uint8_t* base, uint32_t pad) {
  return View<PadRumbleRecord>(base, kPadRumbleRecords + sizeof(PadRumbleRecord) * pad);
}

}  // namespace tb

// f1 frame time step: the four pads polled into their records.
TB_DECLARE_GUEST_SIGNED(PollPads, 0x823B2548, void(double))
// (pad, connected): the connected byte, then the connect callback.
TB_DECLARE_GUEST_SIGNED(SetPadConnected, 0x823B1968, void(uint32_t, uint32_t))
// (routine address) into the left integer, right integer, left float and
// right float stick filter words; r3 answers unchanged.
TB_DECLARE_GUEST_SIGNED(SetPadConfigA, 0x823B1928, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPadConfigB, 0x823B1938, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPadConfigC, 0x823B1948, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPadConfigD, 0x823B1958, void(uint32_t))
// (pad, x, y): one stick through its filters into the record.
TB_DECLARE_GUEST_SIGNED(PadLeftStickUpdate, 0x823B19C8, void(uint32_t, int32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(PadRightStickUpdate, 0x823B1AC8, void(uint32_t, int32_t, int32_t))
// (pad, bits, mask): edges of the buttons that went down or up.
TB_DECLARE_GUEST_SIGNED(PadApplyPressEdges, 0x823B1EB0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PadApplyReleaseEdges, 0x823B1FA0, void(uint32_t, uint32_t, uint32_t))
// (pad, value, threshold, bit)
TB_DECLARE_GUEST_SIGNED(PadAnalogButtonStep, 0x823B1790, void(uint32_t, uint8_t, uint8_t, uint32_t))
// f1 frame time step: hold and repeat timers of every record.
TB_DECLARE_GUEST_SIGNED(PadRepeatStep, 0x823B1820, void(float))
// (pad, first value, second value) through the analog filter.
TB_DECLARE_GUEST_SIGNED(PadAnalogPairAB, 0x823B1C98, void(uint32_t, uint8_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(PadAnalogPairXY, 0x823B1D40, void(uint32_t, uint8_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(PadAnalogPairShoulders, 0x823B1DF0, void(uint32_t, uint8_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(PadAnalogPairTriggers, 0x823B1BC8, void(uint32_t, uint8_t, uint8_t))

// Queries (pad 0..3, unchecked); the connected byte and the held buttons
// are asked in pad_rumble.h (the sticks below reach it through
// game_input/upper_calls.h) and below, in render_text/pad_buttons.h.
// (pad) -> buttons pressed this frame
TB_DECLARE_GUEST_SIGNED(PadPressedButtons, 0x823B1F88, uint32_t(uint32_t))
// (pad, address of x, address of y): the stick integers, left then right.
TB_DECLARE_GUEST_SIGNED(PadRecordWord276, 0x823B1AA0, void(uint32_t, uint32_t, uint32_t))  // also known as PadLeftStickRaw
TB_DECLARE_GUEST_SIGNED(PadRecordWord284, 0x823B1BA0, void(uint32_t, uint32_t, uint32_t))  // also known as PadRightStickRaw
// (pad, address of left byte, address of right byte): trigger values.
TB_DECLARE_GUEST_SIGNED(PadRecordByte316, 0x823B1C70, void(uint32_t, uint32_t, uint32_t))  // also known as PadTriggers

// Vibration.
// (pad, f1 left level, f2 right level, f3 duration)
TB_DECLARE_GUEST_SIGNED(PadRumbleStep, 0x823B28E0, void(uint32_t, double, double, double))
// (pad) -> the send flag, cleared.
TB_DECLARE_GUEST_SIGNED(PadTakeEvent, 0x823B28B8, uint32_t(uint8_t))
// (address of the vibration records, f1 frame time step)
TB_DECLARE_GUEST_SIGNED(RumbleTimersStep, 0x823B27D8, void(uint32_t, float))
// (pad)
TB_DECLARE_GUEST_SIGNED(RumbleStop, 0x823B2788, void(uint8_t))
TB_DECLARE_GUEST_SIGNED(RumbleRecordsReset, 0x823B2750, void())

// Reset and the layer's own filters.
TB_DECLARE_GUEST_SIGNED(ResetPads, 0x823B24C0, void())
TB_DECLARE_GUEST_SIGNED(PadLayerDefaults, 0x823B2438, void())
// (dead zone, limit, axis weight, address of x, address of y)
TB_DECLARE_GUEST_SIGNED(StickDeadZoneClamp, 0x823B2090, void(int32_t, int32_t, int32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DefaultLeftStickFilter, 0x823B2278, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DefaultRightStickFilter, 0x823B22F8, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DefaultLeftStickScale, 0x823B21A8, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DefaultRightStickScale, 0x823B2208, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DefaultAnalogButtonFilter, 0x823B2378, void(uint32_t, uint32_t, uint32_t, uint32_t))
