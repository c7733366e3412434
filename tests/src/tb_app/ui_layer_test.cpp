// The UI layer handed to the renderer: frames built on the UI thread when
// the renderer asks, one build in flight at a time, in plain form.
#include <gtest/gtest.h>

#include <imgui.h>

#include <deque>
#include <functional>

#include "rex/ui/imgui_drawer.h"
#include "tb_app/ui_layer.h"

namespace {

// A white box in the foreground and one drawn with a picture of its own,
// which the plain form leaves out.
class BoxDialog : public rex::ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  void OnDraw(ImGuiIO&) override {
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    fg->AddRectFilled(ImVec2(10, 20), ImVec2(30, 40), IM_COL32_WHITE);
    fg->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(0x1234)), ImVec2(0, 0), ImVec2(5, 5));
  }
  bool deleted_on_close() const override { return false; }
};

class UiLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::SetUiLayerSource(&drawer_, [this](std::function<void()> work) { queued_.push_back(std::move(work)); });
  }
  void TearDown() override { tb::SetUiLayerSource(nullptr, {}); }
  void RunQueued() {
    while (!queued_.empty()) {
      auto work = std::move(queued_.front());
      queued_.pop_front();
      work();
    }
  }
  rex::ui::ImGuiDrawer drawer_{nullptr, 0};
  std::deque<std::function<void()>> queued_;
};

TEST_F(UiLayerTest, AFrameIsBuiltOnTheUiThreadForEachTakeAndHandedOverOnce) {
  BoxDialog box(&drawer_);
  rex::ui::UiFrame frame;
  rex::ui::UiFont font;
  EXPECT_FALSE(tb::TakeUiFrame(frame)) << "nothing built yet";
  EXPECT_FALSE(tb::UiFontTexels(font));
  ASSERT_EQ(queued_.size(), 1u);
  EXPECT_FALSE(tb::TakeUiFrame(frame));
  EXPECT_EQ(queued_.size(), 1u) << "one build at a time";
  RunQueued();
  ASSERT_TRUE(tb::TakeUiFrame(frame));
  EXPECT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.height, 720u);
  ASSERT_EQ(frame.draws.size(), 1u) << "the picture's run is left out";
  EXPECT_EQ(frame.draws[0].index_count, 6u);
  ASSERT_EQ(frame.vertices.size(), 8u);  // the box's four and the picture's four
  const auto& first = frame.vertices[frame.draws[0].vertex_offset + frame.indices[frame.draws[0].first_index]];
  EXPECT_EQ(first.x, 10.0f);
  EXPECT_EQ(first.y, 20.0f);
  EXPECT_EQ(first.colour, IM_COL32_WHITE);
  EXPECT_TRUE(tb::UiFontTexels(font));
  EXPECT_GT(font.width, 0u);
  EXPECT_EQ(font.rgba.size(), size_t(font.width) * font.height * 4);
  // Taken once; the take asked for the next build.
  EXPECT_FALSE(tb::TakeUiFrame(frame));
  EXPECT_EQ(frame.draws.size(), 1u) << "a take without a new frame leaves the last one";
  EXPECT_EQ(queued_.size(), 1u);
  // The frame handed back at a take is the one the build after next fills.
  const auto* handed_back = frame.vertices.data();
  RunQueued();
  ASSERT_TRUE(tb::TakeUiFrame(frame));
  RunQueued();
  ASSERT_TRUE(tb::TakeUiFrame(frame));
  EXPECT_EQ(frame.vertices.data(), handed_back) << "its buffers are reused";
  EXPECT_EQ(frame.vertices.size(), 8u);
}

TEST_F(UiLayerTest, WithoutADrawerNothingIsBuiltOrAskedFor) {
  rex::ui::UiFrame frame;
  EXPECT_FALSE(tb::TakeUiFrame(frame));
  ASSERT_EQ(queued_.size(), 1u);
  tb::SetUiLayerSource(nullptr, {});
  RunQueued();  // the build asked for before finds no drawer
  EXPECT_FALSE(tb::TakeUiFrame(frame));
  EXPECT_TRUE(queued_.empty());
}

}  // namespace
