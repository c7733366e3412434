// Input: four bytes of image constants (the repeat delay and interval in
// frames, the analog and stick scales), then frames of 1 + 4 x 13 bytes: a
// byte of plugged pads (bit u for user u; bits 4..7 ask for a vibration),
// then per user the buttons (2), triggers (2) and sticks (8). Each frame is
// one poll. The records must keep the layer's promises: a filtered analog
// value within 0..150, the bit 0x0800 never held, pressed and released
// words apart, the connected byte 0 or 1 and as plugged.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "consolelib/pads.h"
#include "game_hooks/game_hooks.h"
#include "image_constants.h"
#include "players/local_players.h"
#include "rex/logging.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000;
constexpr size_t kFrameBytes = 1 + 4 * 13;
constexpr size_t kMaxFrames = 256;

struct State {
  uint8_t* base = nullptr;
  PPCContext ctx{};
  std::shared_ptr<pads::ScriptedPadSource> source;
  std::vector<rex::GuestFunctionPair> table;
};

State& state() {
  static State* s = [] {
    auto* n = new State;
    n->base = fuzz::GuestMemoryForRun();
    rex::GetLogger("input")->set_level(spdlog::level::off);
    n->table = rex::BuildFunctionTable();
    rex::SetFunctionTable(n->table.data());
    rex::FillIndirectTable(n->base, n->table.data());
    rex::SetDouble(slots::tb_inject_keyboard, [](PPCContext&, uint8_t*) {});
    return n;
  }();
  return *s;
}

void call(State& s, const rex::GuestFunctionSlot& slot, double f1 = 0) {
  s.ctx.r1.u64 = kStackTop - 0x100;
  s.ctx.f1.f64 = f1;
  slot.Call(s.ctx, s.base);
}

int16_t s16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  State& s = state();
  uint8_t* base = s.base;
  rex::FillBytes(base, 0x830C8648, 0, 0x830C8C40 - 0x830C8648);
  constexpr float kFrame = 1.0f / 60.0f;
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kConstAD8, kFrame * (1 + data[0] % 64));
  StoreF64(base, kConstAC0, 0.0);
  StoreF64(base, kConstAA8, 1.0);
  StoreF64(base, kRumbleSpeedFactor, 65535.0);
  StoreF32(base, kAnalogFilterScale, 0.5f + data[2] / 128.0f);
  for (uint32_t a : {kLeftStickFilterScale, kRightStickFilterScale})
    StoreF32(base, a, (data[3] + 1) / 32768.0f * 128.0f);
  StoreF32(base, kLeftStickFloatScale, 1.0f / 128.0f);
  StoreF32(base, kRightStickFloatScale, 1.0f / 128.0f);
  StoreF64(base, kLeftStickFloatLow, -1.0);
  StoreF32(base, kImageMinusOne, -1.0f);

  pads::ResetInterface();
  s.source = std::make_shared<pads::ScriptedPadSource>();
  pads::SetPadSource(s.source);
  call(s, slots::ResetPads);
  StoreF32(base, kPadRepeatInterval, kFrame * (data[1] % 32));

  const uint8_t* frame = data + 4;
  size_t left = size - 4;
  for (size_t n = 0; n < kMaxFrames && left >= kFrameBytes; ++n, frame += kFrameBytes, left -= kFrameBytes) {
    const uint8_t plugged = frame[0];
    for (uint32_t u = 0; u < 4; ++u) {
      const uint8_t* p = frame + 1 + 13 * u;
      if ((plugged >> u) & 1) {
        pads::PadState st;
        st.buttons = static_cast<uint16_t>(p[0] << 8 | p[1]);
        st.left_trigger = p[2];
        st.right_trigger = p[3];
        st.left_x = s16(p + 4);
        st.left_y = s16(p + 6);
        st.right_x = s16(p + 8);
        st.right_y = s16(p + 10);
        s.source->Set(u, st);
      } else {
        s.source->Unplug(u);
      }
      if ((plugged >> (4 + u)) & 1) {
        s.ctx.r3.u64 = u;
        s.ctx.f2.f64 = (p[12] & 0x0F) / 8.0 - 0.25;
        s.ctx.f3.f64 = (p[12] >> 4) * kFrame;
        s.ctx.r1.u64 = kStackTop - 0x100;
        s.ctx.f1.f64 = (p[12] & 0xF0) / 64.0 - 1.0;
        slots::PadRumbleStep.CallPlaced(s.ctx, base);
      }
    }
    call(s, slots::PollPads, kFrame);
    for (uint32_t pad = 0; pad < 4; ++pad) {
      const auto& r = PadRecord(base, pad);
      if (r.connected != ((plugged >> pad) & 1)) __builtin_trap();
      if (r.held & 0x0800) __builtin_trap();
      if (r.pressed & r.released) __builtin_trap();
      for (uint8_t v : {r.analog_a, r.analog_b, r.analog_x, r.analog_y, r.left_shoulder, r.right_shoulder,
                        r.left_trigger, r.right_trigger})
        if (v > 150) __builtin_trap();
      if (std::abs(r.left_x.get()) > 72 || std::abs(r.right_x.get()) > 59) __builtin_trap();
    }
  }
  return 0;
}
