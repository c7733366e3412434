// The pad interface's guest entry points over the pad source in force.
#include <array>

#include "consolelib/pads.h"
#include "rex/logging.h"

namespace tb::pads {
namespace {

// Answers the guest's controller calls from whichever pad source is installed, and keeps what must
// last between reads: who was connected, packet numbers and connection events not yet taken. A
// state read asks the source first, then notes the connection, then gets a packet number, and
// fills the guest's record last. One lock guards this shared state, but it is free again before
// the source's own Read or Rumble runs. The scripted source plays back states set by hand and logs
// the rumble calls it gets.
struct InterfaceState {
  std::mutex mutex;
  std::shared_ptr<PadSource> source;
  std::array<bool, kUserCount> connected{};
  std::array<uint32_t, kUserCount> packet{};
  std::array<PadState, kUserCount> last{};
  std::vector<ConnectionEvent> events;
};

InterfaceState& state() {
  static InterfaceState* s = new InterfaceState;  // outlives every guest thread
  return *s;
}

// The caller must hold the mutex. The host source is made only at the first request, so a source
// set before that keeps it from being made; setting a null one brings it back at the next request.
std::shared_ptr<PadSource> source_locked(InterfaceState& s) {
  if (!s.source) s.source = MakeHostPadSource();
  return s.source;
}

void note_connection(uint32_t user, bool connected) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Only changes are queued: reads that find a pad there, there and gone give two events, not
  // three.
  if (s.connected[user] == connected) return;
  s.connected[user] = connected;
  s.events.push_back({user, connected});
  rex::GetLogger("input")->info("Pad of user {} {}", user, connected ? "connected" : "disconnected");
}

// A new packet number whenever the state differs from the last one read.
uint32_t packet_for(uint32_t user, const PadState& read) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The zero test covers a pad whose first read equals the default state: it still gets packet 1.
  // The same state again keeps 1, and a pressed button makes it 2.
  if (!(s.last[user] == read) || s.packet[user] == 0) {
    s.last[user] = read;
    ++s.packet[user];
  }
  return s.packet[user];
}

}  // namespace

void SetPadSource(std::shared_ptr<PadSource> source) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.source = std::move(source);
}

std::shared_ptr<PadSource> CurrentPadSource() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return source_locked(s);
}

std::vector<ConnectionEvent> TakeConnectionEvents() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.events, {});
}

// The source stays in force, so a pad that is still plugged is reported as connected again at its
// next read.
void ResetInterface() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.connected = {};
  s.packet = {};
  s.last = {};
  s.events.clear();
}

void ScriptedPadSource::Set(uint32_t user, const PadState& state) {
  std::lock_guard lock(mutex_);
  if (user < kUserCount) states_[user] = state;
}

void ScriptedPadSource::Unplug(uint32_t user) {
  std::lock_guard lock(mutex_);
  if (user < kUserCount) states_[user].reset();
}

std::vector<ScriptedPadSource::RumbleCall> ScriptedPadSource::Rumbles() const {
  std::lock_guard lock(mutex_);
  return rumbles_;
}

std::optional<PadState> ScriptedPadSource::Read(uint32_t user) {
  std::lock_guard lock(mutex_);
  return user < kUserCount ? states_[user] : std::nullopt;
}

void ScriptedPadSource::Rumble(uint32_t user, uint16_t left, uint16_t right) {
  std::lock_guard lock(mutex_);
  rumbles_.push_back({user, left, right});
}

}  // namespace tb::pads

TB_GUEST_FUNCTION(XInputGetState) {
  using namespace tb::pads;
  const uint32_t user = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  if (user >= kUserCount || record == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  // The returned shared pointer keeps the source alive through the read even if another thread
  // replaces it meanwhile.
  const std::optional<PadState> read = CurrentPadSource()->Read(user);
  note_connection(user, read.has_value());
  if (!read) {
    ctx.r3.u64 = kDeviceNotConnected;
    return;
  }
  auto& out = View<StateRecord>(base, record);
  out.packet = packet_for(user, *read);
  out.buttons = read->buttons;
  out.left_trigger = read->left_trigger;
  out.right_trigger = read->right_trigger;
  out.left_x = read->left_x;
  out.left_y = read->left_y;
  out.right_x = read->right_x;
  out.right_y = read->right_y;
  ctx.r3.u64 = kSuccess;
}

TB_GUEST_FUNCTION(XInputSetState) {
  using namespace tb::pads;
  const uint32_t user = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  if (user >= kUserCount || record == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  const auto& vibration = View<VibrationRecord>(base, record);
  auto source = CurrentPadSource();
  // The source is told even for a pad that is not there (it may keep it for
  // when the pad comes); the answer says whether one is.
  source->Rumble(user, vibration.left, vibration.right);
  ctx.r3.u64 = source->Read(user).has_value() ? kSuccess : kDeviceNotConnected;
}
