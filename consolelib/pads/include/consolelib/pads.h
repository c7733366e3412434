#pragma once
// The console's pad interface: the state of four controllers by user index
// and their vibration, answered from a pad source. The game program's source
// reads the host's game controllers; tests install a scripted one.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tb_pch.h"

namespace tb::pads {

inline constexpr uint32_t kUserCount = 4;
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kDeviceNotConnected = 1167;
inline constexpr uint32_t kBadArguments = 87;

// Button bits of the state record.
inline constexpr uint16_t kDpadUp = 0x0001;
inline constexpr uint16_t kDpadDown = 0x0002;
inline constexpr uint16_t kDpadLeft = 0x0004;
inline constexpr uint16_t kDpadRight = 0x0008;
inline constexpr uint16_t kStart = 0x0010;
inline constexpr uint16_t kBack = 0x0020;
inline constexpr uint16_t kLeftThumb = 0x0040;
inline constexpr uint16_t kRightThumb = 0x0080;
inline constexpr uint16_t kLeftShoulder = 0x0100;
inline constexpr uint16_t kRightShoulder = 0x0200;
inline constexpr uint16_t kGuide = 0x0400;
inline constexpr uint16_t kButtonA = 0x1000;
inline constexpr uint16_t kButtonB = 0x2000;
inline constexpr uint16_t kButtonX = 0x4000;
inline constexpr uint16_t kButtonY = 0x8000;

// One controller's state as a host value; sticks up and right are positive.
struct PadState {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0, right_trigger = 0;
  int16_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;
  bool operator==(const PadState&) const = default;
};

// The guest records: XINPUT_STATE (16 bytes) and XINPUT_VIBRATION (4).
struct StateRecord {
  be<uint32_t> packet;  // +0, grows when the state changes
  be<uint16_t> buttons;
  uint8_t left_trigger, right_trigger;
  be<int16_t> left_x, left_y, right_x, right_y;
};
static_assert(sizeof(StateRecord) == 16);
struct VibrationRecord {
  be<uint16_t> left, right;
};
static_assert(sizeof(VibrationRecord) == 4);

class PadSource {
 public:
  virtual ~PadSource() = default;
  // The user's state, nothing when no controller answers for the user.
  virtual std::optional<PadState> Read(uint32_t user) = 0;
  // Motor speeds 0..65535; they hold until the next call.
  virtual void Rumble(uint32_t user, uint16_t left, uint16_t right) = 0;
};

// The source in force: the one set, else the host's game controllers.
void SetPadSource(std::shared_ptr<PadSource> source);
std::shared_ptr<PadSource> CurrentPadSource();
// Controller state of the host, read through SDL's game controller API: the
// first controller plugged is user 0, and so on; an unplugged one frees its
// user index. Nothing answers when SDL's controllers cannot start.
std::shared_ptr<PadSource> MakeHostPadSource();

// A connection change that the pad interface saw when it was asked.
struct ConnectionEvent {
  uint32_t user;
  bool connected;
};
// The changes since the last call, oldest first; the interface also logs them.
std::vector<ConnectionEvent> TakeConnectionEvents();
// Forgets connection state and packet numbers (tests start afresh).
void ResetInterface();

// A source driven by a test or a script: each user's state until changed,
// and every vibration asked for.
class ScriptedPadSource : public PadSource {
 public:
  struct RumbleCall {
    uint32_t user;
    uint16_t left, right;
  };
  void Set(uint32_t user, const PadState& state);
  void Unplug(uint32_t user);
  std::vector<RumbleCall> Rumbles() const;

  std::optional<PadState> Read(uint32_t user) override;
  void Rumble(uint32_t user, uint16_t left, uint16_t right) override;

 private:
  mutable std::mutex mutex_;
  std::optional<PadState> states_[kUserCount];
  std::vector<RumbleCall> rumbles_;
};

}  // namespace tb::pads

// (user index, address of a 16-byte state record) -> 0 when a pad answered
// and the record was filled, else 1167 (no pad) or 87 (no such user).
TB_DECLARE_GUEST(XInputGetState, 0x824082E8)
// (user index, address of a 4-byte vibration record) -> 0, 1167 or 87.
TB_DECLARE_GUEST(XInputSetState, 0x824082F8)
