// The frame's keys of an input source: taken once on the game's thread and
// read from there as they stood, live from any other thread.
#include "tb_input/input_source.h"

#include <gtest/gtest.h>

#include <thread>

#include "tb_input/scripted_input.h"

namespace tb::input {
namespace {

bool KeyDownElsewhere(const InputSource& source, int key) {
  bool down = false;
  std::thread([&] { down = source.KeyDown(key); }).join();
  return down;
}

// A source that answers held for any number it is asked about, 0 too.
class EveryNumberHeld final : public InputSource {
 public:
  bool KeyHeld(int) const override { return true; }
  bool HasWindow() const override { return true; }
  bool Foreground() const override { return true; }
  std::optional<Size> ClientSize() const override { return std::nullopt; }
  std::optional<Point> Pointer() const override { return std::nullopt; }
  void WarpPointer(Point) override {}
  bool PointerBusy() const override { return false; }
  void SetCapture(bool) override {}
  bool Captured() const override { return false; }
};

TEST(InputSourceFrameKeys, EveryKeyIsTakenAsItStoodAndOnlyTheTakingThreadSeesThat) {
  const int keys[] = {1, 'A', 254, 255};
  ScriptedInput source;
  for (int key : keys) source.Hold(key);
  source.TakeFrameKeys();
  for (int key : keys) {
    source.Hold(key, false);
    EXPECT_TRUE(source.KeyDown(key)) << key << ": the frame's keys stand";
    EXPECT_FALSE(KeyDownElsewhere(source, key)) << key << ": another thread reads them live";
  }
  EXPECT_FALSE(source.KeyDown(2));
  EXPECT_FALSE(source.KeyDown(0));
  EXPECT_FALSE(source.KeyDown(256));
  EXPECT_FALSE(source.KeyDown(-1));
  source.TakeFrameKeys();
  EXPECT_FALSE(source.KeyDown(255)) << "the next frame takes them anew";
  // The frame's keys are 1 to 255, whatever the source answers for others.
  EveryNumberHeld every;
  every.TakeFrameKeys();
  for (int key : {0, -1, 256}) EXPECT_FALSE(every.KeyDown(key)) << key;
  for (int key : {1, 255}) EXPECT_TRUE(every.KeyDown(key)) << key;
}

TEST(InputSourceFrameKeys, AnyKeyDownLooksFromOneTo254) {
  struct Case {
    int held;
    bool any;
  } cases[] = {{1, true}, {'A', true}, {254, true}, {255, false}};
  for (const Case& c : cases) {
    ScriptedInput source;
    source.Hold(c.held);
    source.TakeFrameKeys();
    EXPECT_EQ(source.AnyKeyDown(), c.any) << c.held;
  }
  ScriptedInput none;
  none.TakeFrameKeys();
  EXPECT_FALSE(none.AnyKeyDown());
}

}  // namespace
}  // namespace tb::input
