#include <gtest/gtest.h>

#include "rex/ui/window.h"

using rex::ui::ClientResizeFrame;
using rex::ui::FrameInsets;
using rex::ui::Rect;

TEST(WindowGeometry, ClientResizeKeepsCentreInsideWorkArea) {
  const Rect work{0, 0, 1920, 1040};
  const FrameInsets insets{8, 31, 8, 8};
  struct Case {
    Rect current;
    int w, h;
    Rect expected;
  } cases[] = {
      // 1600 x 900 client, centred where the 1296 x 759 window was.
      {{312, 140, 1608, 899}, 1600, 900, {152, 50, 1768, 989}},
      // Larger than the work area: the work area's size at its top-left.
      {{312, 140, 1608, 899}, 4000, 3000, {0, 0, 1920, 1040}},
      // Near the right edge: pushed back inside.
      {{1500, 100, 1900, 400}, 800, 600, {1104, 0, 1920, 639}},
  };
  for (const auto& c : cases) {
    auto frame = ClientResizeFrame(c.current, work, insets, c.w, c.h);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, c.expected) << c.w << "x" << c.h;
  }
}

TEST(WindowGeometry, NonPositiveSizeChangesNothing) {
  EXPECT_FALSE(ClientResizeFrame({0, 0, 100, 100}, {0, 0, 1920, 1080}, {}, 0, 720));
  EXPECT_FALSE(ClientResizeFrame({0, 0, 100, 100}, {0, 0, 1920, 1080}, {}, 1280, -1));
  EXPECT_FALSE(ClientResizeFrame({0, 0, 100, 100}, {0, 0, 1920, 1080}, {}, 1280, 0));
  // One pixel each way is a size.
  EXPECT_EQ(ClientResizeFrame({0, 0, 100, 100}, {0, 0, 1920, 1080}, {}, 1, 1), (Rect{50, 50, 51, 51}));
}
