#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "consolelib/pads.h"
#include "support/guest_bench.h"

namespace {

using tb::pads::PadState;

constexpr uint32_t kRecord = 0x82F00000;

class PadInterfaceTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    tb::pads::ResetInterface();
    tb::pads::SetPadSource(source);
  }
  void TearDown() override {
    tb::pads::SetPadSource(nullptr);
    GuestBench::TearDown();
  }
  uint32_t Get(uint32_t user) { return Call(tb::slots::XInputGetState, {user, kRecord}).u32(); }
  std::shared_ptr<tb::pads::ScriptedPadSource> source = std::make_shared<tb::pads::ScriptedPadSource>();
};

TEST_F(PadInterfaceTest, AStateIsWrittenBigEndianWithAPacketPerChange) {
  PadState s{0x1234, 7, 250, -32768, 32767, -1, 2};
  source->Set(3, s);
  ASSERT_EQ(Get(3), 0u);
  const auto& r = tb::View<tb::pads::StateRecord>(base(), kRecord);
  EXPECT_EQ(ReadU16(kRecord + 4), 0x1234);
  EXPECT_EQ(ReadU8(kRecord + 6), 7);
  EXPECT_EQ(ReadU8(kRecord + 7), 250);
  EXPECT_EQ(static_cast<int16_t>(ReadU16(kRecord + 8)), -32768);
  EXPECT_EQ(static_cast<int16_t>(ReadU16(kRecord + 10)), 32767);
  EXPECT_EQ(static_cast<int16_t>(ReadU16(kRecord + 12)), -1);
  EXPECT_EQ(static_cast<int16_t>(ReadU16(kRecord + 14)), 2);
  const uint32_t first = r.packet;
  Get(3);
  EXPECT_EQ(r.packet, first);
  s.buttons = 0;
  source->Set(3, s);
  Get(3);
  EXPECT_EQ(r.packet, first + 1);
}

// Each user counts its own packets, and a released pad's first state (the
// same as no state read yet) still gets a packet number past 0.
TEST_F(PadInterfaceTest, PacketsAreCountedPerUserFromOne) {
  source->Set(0, PadState{});
  source->Set(3, PadState{.buttons = tb::pads::kButtonA});
  const auto& r = tb::View<tb::pads::StateRecord>(base(), kRecord);
  std::vector<uint32_t> packets;
  for (uint32_t user : {0u, 3u, 0u, 3u}) {
    ASSERT_EQ(Get(user), 0u);
    packets.push_back(r.packet);
  }
  EXPECT_EQ(packets, (std::vector<uint32_t>{1, 1, 1, 1}));
}

TEST_F(PadInterfaceTest, MissingPadsAndUsersAreRefused) {
  WriteU32(kRecord, 0xAAAAAAAA);
  EXPECT_EQ(Get(0), tb::pads::kDeviceNotConnected);
  EXPECT_EQ(ReadU32(kRecord), 0xAAAAAAAAu);  // left as it was
  EXPECT_EQ(Get(4), tb::pads::kBadArguments);
  EXPECT_EQ(Call(tb::slots::XInputSetState, {4, kRecord}).u32(), tb::pads::kBadArguments);
  // The last user with a plugged pad, and no record: refused before the pad is asked or told.
  source->Set(3, PadState{});
  WriteU32(0, 0xFFFFFFFF);
  EXPECT_EQ(Call(tb::slots::XInputGetState, {3, 0}).u32(), tb::pads::kBadArguments);
  EXPECT_EQ(Call(tb::slots::XInputSetState, {3, 0}).u32(), tb::pads::kBadArguments);
  EXPECT_TRUE(source->Rumbles().empty());
  EXPECT_TRUE(tb::pads::TakeConnectionEvents().empty());
  EXPECT_EQ(ReadU32(0), 0xFFFFFFFFu);
  // With a record the last user is served.
  WriteU32(kRecord, 0x12345678);
  EXPECT_EQ(Call(tb::slots::XInputSetState, {3, kRecord}).u32(), 0u);
  const auto rumbles = source->Rumbles();
  ASSERT_EQ(rumbles.size(), 1u);
  EXPECT_EQ(rumbles[0].user, 3u);
  EXPECT_EQ(rumbles[0].left, 0x1234);
  EXPECT_EQ(rumbles[0].right, 0x5678);
}

TEST_F(PadInterfaceTest, ConnectionChangesAreEventsAndRumbleReachesTheSource) {
  tb::test::LogCapture log;
  source->Set(1, PadState{});
  Get(1);
  Get(1);
  source->Unplug(1);
  Get(1);
  const auto events = tb::pads::TakeConnectionEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].user, 1u);
  EXPECT_TRUE(events[0].connected);
  EXPECT_FALSE(events[1].connected);
  EXPECT_TRUE(tb::pads::TakeConnectionEvents().empty());
  EXPECT_TRUE(log.Contains("Pad of user 1 disconnected"));

  WriteU16(kRecord, 0xFFFF);
  WriteU16(kRecord + 2, 0x0100);
  EXPECT_EQ(Call(tb::slots::XInputSetState, {1, kRecord}).u32(), tb::pads::kDeviceNotConnected);
  source->Set(1, PadState{});
  EXPECT_EQ(Call(tb::slots::XInputSetState, {1, kRecord}).u32(), 0u);
  const auto rumbles = source->Rumbles();
  ASSERT_EQ(rumbles.size(), 2u);
  EXPECT_EQ(rumbles[1].left, 0xFFFF);
  EXPECT_EQ(rumbles[1].right, 0x0100);
}

// With no source set the host's controllers answer: none on the machine
// running the tests.
TEST_F(PadInterfaceTest, WithNoSourceSetTheHostControllersAnswer) {
  tb::pads::SetPadSource(nullptr);
  ASSERT_NE(tb::pads::CurrentPadSource(), nullptr);
  EXPECT_EQ(Get(0), tb::pads::kDeviceNotConnected);
}

}  // namespace

namespace {

// A user past the four is no user of the scripted source: plugging it in or
// out changes no one's state and no vibration kept.
TEST(ScriptedPadSource, AUserPastTheFourChangesNothing) {
  tb::pads::ScriptedPadSource source;
  for (uint32_t user = 0; user < 4; ++user) source.Set(user, {.buttons = uint16_t(1u << user)});
  for (int i = 0; i < 3; ++i) source.Rumble(1, 0x1111, 0x2222);
  source.Set(4, {.buttons = 0xFFFF});
  source.Unplug(4);
  EXPECT_FALSE(source.Read(4).has_value());
  for (uint32_t user = 0; user < 4; ++user) {
    ASSERT_TRUE(source.Read(user).has_value()) << user;
    EXPECT_EQ(source.Read(user)->buttons, 1u << user);
  }
  const auto rumbles = source.Rumbles();
  ASSERT_EQ(rumbles.size(), 3u);
  for (const auto& r : rumbles) EXPECT_TRUE(r.user == 1 && r.left == 0x1111 && r.right == 0x2222);
  // The last user is one of the four: it unplugs.
  source.Unplug(3);
  EXPECT_FALSE(source.Read(3).has_value());
  EXPECT_TRUE(source.Read(2).has_value());
}

// Nor does it reach past the states into the source's other records, to
// write or to read: with
// the kept vibrations' list large enough to be mapped on its own, far up in
// the address space, a byte cleared there would cut the list.
TEST(ScriptedPadSource, AUserPastTheFourLeavesALongVibrationListWhole) {
  tb::pads::ScriptedPadSource source;
  constexpr size_t kCalls = (size_t{1} << 22) + 1;  // a 64 MiB list, past any size kept among small blocks
  for (size_t i = 0; i < kCalls; ++i) source.Rumble(2, static_cast<uint16_t>(i), 0x4444);
  source.Unplug(4);
  // As an int: a stray byte taken for the flag would pass a test of the bool's negation.
  EXPECT_EQ(static_cast<int>(source.Read(4).has_value()), 0) << "read from the list's end";
  const auto rumbles = source.Rumbles();
  ASSERT_EQ(rumbles.size(), kCalls);
  EXPECT_EQ(rumbles.back().left, static_cast<uint16_t>(kCalls - 1));
  EXPECT_EQ(rumbles.back().right, 0x4444);
}

// The machine running the tests has no game controller: the host source
// answers no pad for any user, takes vibration without a controller and
// gives the controller subsystem back. Run in a fresh process, so a source
// an earlier test left holding the subsystem does not hide it.
TEST(HostPadSource, AnswersNoPadWithoutControllers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) std::_Exit(2);
        auto source = tb::pads::MakeHostPadSource();
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) std::_Exit(3);
        // A controller's moves while the game's window is in the background are not the player's.
        if (SDL_GetHintBoolean(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, SDL_TRUE)) std::_Exit(6);
        for (uint32_t user = 0; user < 5; ++user)
          if (source->Read(user).has_value()) std::_Exit(4);
        source->Rumble(0, 100, 100);
        source.reset();
        std::_Exit(SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "")
      << "2: held before the source; 3: not started; 4: a pad answered; 5: left running; 6: background "
         "moves taken";
}

}  // namespace

namespace {

// A virtual controller that keeps every vibration SDL hands it.
class RumbleRecorder {
 public:
  struct Call {
    uint16_t left, right;
    bool operator==(const Call&) const = default;
  };
  RumbleRecorder() {
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    started_ = true;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.axis_mask = (1u << desc.naxes) - 1;
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.name = "Rumble recorder";
    desc.userdata = this;
    desc.Rumble = [](void* self, Uint16 left, Uint16 right) {
      static_cast<RumbleRecorder*>(self)->calls.push_back({left, right});
      return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) instance_ = SDL_JoystickGetDeviceInstanceID(index);
  }
  ~RumbleRecorder() {
    if (joystick_) SDL_JoystickClose(joystick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  bool attached() const { return instance_ >= 0; }
  SDL_JoystickID instance() const { return instance_; }
  // Sets one of SDL's own axes, as a real controller's driver would.
  void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
    ASSERT_TRUE(open()) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
  }
  void Press(SDL_GameControllerButton button) {
    ASSERT_TRUE(open()) << SDL_GetError();
    SDL_JoystickSetVirtualButton(joystick_, button, 1);
  }

  std::vector<Call> calls;

 private:
  bool open() {
    for (int i = 0; !joystick_ && i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance_) joystick_ = SDL_JoystickOpen(i);
    return joystick_ != nullptr;
  }
  bool started_ = false;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID instance_ = -1;
};

// The motors run as the last call asked, each on its own, and not before
// the first.
TEST(HostPadSource, AControllerVibratesAsAskedAndNotBefore) {
  RumbleRecorder pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  auto host = tb::pads::MakeHostPadSource();
  ASSERT_TRUE(host->Read(0).has_value());
  EXPECT_FALSE(host->Read(4).has_value()) << "there are four users";
  EXPECT_TRUE(pad.calls.empty());
  host->Rumble(0, 0xFFFF, 0x0100);
  host->Rumble(0, 0, 0x0100);
  host->Rumble(1, 0x2000, 0x2000);  // no controller there
  host->Read(0);
  EXPECT_EQ(pad.calls, (std::vector<RumbleRecorder::Call>{{0xFFFF, 0x0100}, {0, 0x0100}}));
  // The source's controller is its own: it goes with the source.
  EXPECT_NE(SDL_GameControllerFromInstanceID(pad.instance()), nullptr);
  host.reset();
  EXPECT_EQ(SDL_GameControllerFromInstanceID(pad.instance()), nullptr) << "the controller was left open";
}

// A controller held before the source first looks at it reads as held on
// that look, triggers and buttons included; SDL's full up has no opposite on
// the guest side and reads one step short.
TEST(HostPadSource, TheFirstLookReadsWhatAControllerHolds) {
  RumbleRecorder pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
  pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, 1234);
  // The first and the last button of the table.
  pad.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad.Press(SDL_CONTROLLER_BUTTON_Y);
  auto host = tb::pads::MakeHostPadSource();
  const auto read = host->Read(0);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->buttons, tb::pads::kDpadUp | tb::pads::kButtonY);
  EXPECT_EQ(read->left_trigger, 255);
  EXPECT_EQ(read->right_trigger, 127) << "SDL's middle of the trigger's travel";
  EXPECT_EQ(read->left_y, 32767);
  EXPECT_EQ(read->right_y, -32767);
  EXPECT_EQ(read->left_x, -32768);
  EXPECT_EQ(read->right_x, 1234);
  // Each poll brings the controller up to date: a button pressed after the
  // first look shows on the next.
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  const auto next = host->Read(0);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->buttons, tb::pads::kDpadUp | tb::pads::kButtonY | tb::pads::kButtonA);
}

// Each controller is one user, the lowest free one; a fifth waits until a
// user is free and then takes it, not a controller that has one already.
TEST(HostPadSource, AFifthControllerTakesTheFirstUserFreed) {
  std::vector<std::unique_ptr<RumbleRecorder>> pads;
  for (int i = 0; i < 5; ++i) {
    pads.push_back(std::make_unique<RumbleRecorder>());
    ASSERT_TRUE(pads.back()->attached()) << SDL_GetError();
  }
  auto host = tb::pads::MakeHostPadSource();
  for (uint32_t user = 0; user < 4; ++user) ASSERT_TRUE(host->Read(user).has_value()) << user;
  for (uint16_t user = 0; user < 4; ++user) host->Rumble(user, user + 1, 0);
  host->Rumble(4, 0x3000, 0x3000);  // no user: reaches no controller and no record past the four
  for (uint16_t i = 0; i < 4; ++i)
    EXPECT_EQ(pads[i]->calls, (std::vector<RumbleRecorder::Call>{{uint16_t(i + 1), 0}})) << i;
  EXPECT_TRUE(pads[4]->calls.empty());

  const SDL_JoystickID first = pads[0]->instance();
  pads[0].reset();
  ASSERT_TRUE(host->Read(0).has_value()) << "the fifth controller is user 0";
  EXPECT_EQ(SDL_GameControllerFromInstanceID(first), nullptr) << "the unplugged controller was left open";
  host->Rumble(0, 0x4444, 0x5555);
  EXPECT_EQ(pads[4]->calls, (std::vector<RumbleRecorder::Call>{{0x4444, 0x5555}}));
  EXPECT_EQ(pads[1]->calls.size(), 1u) << "the second controller stays user 1 only";
  host->Rumble(1, 0x0600, 0x0700);
  EXPECT_EQ(pads[1]->calls.back(), (RumbleRecorder::Call{0x0600, 0x0700}));
}

}  // namespace
