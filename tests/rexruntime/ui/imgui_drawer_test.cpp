// The overlay drawer's frame and keys, headless (no window).
#include <gtest/gtest.h>
#include <imgui.h>

#include "rex/ui/imgui_drawer.h"
#include "rex/ui/window.h"

namespace {

// A frame built inside another ImGui user's frame hands that user its
// context back.
TEST(ImGuiDrawerTest, AFrameLeavesTheCallersContextCurrent) {
  rex::ui::ImGuiDrawer drawer(nullptr, 0);
  ImGuiContext* other = ImGui::CreateContext();
  for (ImGuiContext* before : {other, drawer.context()}) {
    ImGui::SetCurrentContext(before);
    drawer.BuildFrame();
    EXPECT_EQ(ImGui::GetCurrentContext(), before) << (before == other ? "another context" : "the drawer's");
  }
  ImGui::DestroyContext(other);
  ImGui::SetCurrentContext(nullptr);
}

TEST(ImGuiDrawerTest, AKeyPressCarriesEachModifierOnItsOwn) {
  const struct {
    bool shift, ctrl, alt;
  } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    rex::ui::ImGuiDrawer drawer(nullptr, 0);
    rex::ui::KeyEvent e;
    e.virtual_key = 'A';
    e.shift = c.shift, e.ctrl = c.ctrl, e.alt = c.alt;
    drawer.OnKeyDown(e);
    ImGui::SetCurrentContext(drawer.context());
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_TRUE(io.KeysDown['A']);
    EXPECT_EQ(io.KeyShift, c.shift);
    EXPECT_EQ(io.KeyCtrl, c.ctrl);
    EXPECT_EQ(io.KeyAlt, c.alt);
    ImGui::SetCurrentContext(nullptr);
  }
}

}  // namespace
