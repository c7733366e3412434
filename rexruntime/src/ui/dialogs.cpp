/*
 * Draws the overlay windows with ImGui: frame statistics, log console, settings, achievements and
 * a short-lived toast. Each OnDraw rebuilds its window from current data, so what a dialog keeps
 * between frames is mostly its data sources. The toast alone holds its own text and deadline, set
 * by Show and read by OnDraw under one mutex.
 */
#include "rex/ui/dialogs.h"

#include <imgui.h>

#include "rex/cvar.h"
#include "rex/log_capture_sink.h"
#include "rex/runtime.h"
#include "rex/system/kernel_state.h"

namespace rex::ui {

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatisticsProvider statistics)
    : OverlayDialog(drawer), statistics_(std::move(statistics)) {}

void DebugOverlayDialog::OnDraw(ImGuiIO& io) {
  // Applies only while ImGui has no saved place for the window, so a user's move sticks.
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
  ImGui::Begin("Debug", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing);
  // Without a provider the line falls back to ImGui's own rate, which averages recent frames.
  if (statistics_) {
    FrameStatistics s = statistics_();
    ImGui::Text("%.1f fps  %.2f ms  frame %llu", s.fps, s.frame_time_ms, static_cast<unsigned long long>(s.frames));
  } else {
    ImGui::Text("UI %.1f fps", io.Framerate);
  }
  ImGui::End();
}

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink)
    : OverlayDialog(drawer), sink_(std::move(sink)) {}

void ConsoleDialog::OnDraw(ImGuiIO&) {
  ImGui::SetNextWindowSize(ImVec2(720, 320), ImGuiCond_FirstUseEver);
  ImGui::Begin("Console");
  if (sink_) {
    for (const auto& entry : sink_->Snapshot()) ImGui::TextUnformatted(entry.text.c_str());
    // Follows new lines only when the view is already at the bottom, so scrolling up to read holds
    // its place.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  }
  ImGui::End();
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path)
    : OverlayDialog(drawer), config_path_(std::move(config_path)) {}

void SettingsDialog::OnDraw(ImGuiIO&) {
  ImGui::SetNextWindowSize(ImVec2(640, 420), ImGuiCond_FirstUseEver);
  ImGui::Begin("Settings");
  ImGui::TextUnformatted(config_path_.string().c_str());
  if (ImGui::Button("Save")) rex::cvar::SaveConfig(config_path_);
  ImGui::Separator();
  // Listed anew every frame, so a changed value shows without reopening the window.
  for (const auto& flag : rex::cvar::ListFlags())
    if (!flag.internal) ImGui::Text("%s = %s", flag.name.c_str(), flag.value.c_str());
  ImGui::End();
}

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer*, Runtime* runtime,
                                                     system::AchievementManager* manager)
    : OverlayDialog(drawer), runtime_(runtime), manager_(manager) {}

void AchievementsOverlayDialog::OnDraw(ImGuiIO&) {
  ImGui::Begin("Achievements", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  // Shows 00000000 while the runtime or its kernel state is missing.
  uint32_t title = runtime_ && runtime_->kernel_state() ? runtime_->kernel_state()->title_id() : 0;
  ImGui::Text("Title %08X", title);
  ImGui::Text("%zu listener(s)", manager_ ? manager_->callback_count() : size_t(0));
  ImGui::End();
}

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer*, Runtime*)
    : OverlayDialog(drawer) {}

// A new event replaces the toast on screen and restarts the five seconds; nothing is queued.
void AchievementToastDialog::Show(const system::AchievementEvent& event) {
  std::lock_guard lock(mutex_);
  title_ = event.title;
  description_ = event.description;
  until_ = std::chrono::steady_clock::now() + std::chrono::seconds(5);
}

void AchievementToastDialog::OnDraw(ImGuiIO& io) {
  std::lock_guard lock(mutex_);
  if (std::chrono::steady_clock::now() >= until_) return;
  // The pivot (1, 1) pins the bottom right corner, so longer text grows up and left: on 1280x720
  // that corner sits at 1264, 704.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 16, io.DisplaySize.y - 16), ImGuiCond_Always, ImVec2(1, 1));
  ImGui::Begin("##achievement", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
  ImGui::TextUnformatted(title_.c_str());
  ImGui::TextUnformatted(description_.c_str());
  ImGui::End();
}

}  // namespace rex::ui
