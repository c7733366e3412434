#pragma once
// The app's UI layer (its ImGui dialogs and overlays) handed to the native
// renderer, which draws it over each frame on its own swap chain: built on
// the UI thread once for each frame the renderer takes, handed over in
// plain form, so ImGui is only ever touched on the UI thread.
#include <functional>

#include "rex/ui/imgui_drawer.h"
#include "rex/ui/ui_frame.h"

namespace tb {

// Any thread (the renderer's): moves the newest frame built since the last
// take into `frame` (false when there is none; `frame` is left as it was)
// and asks the UI thread to build the next one unless it already is.
bool TakeUiFrame(rex::ui::UiFrame& frame);
// The font atlas the frames sample, once a frame has been built.
bool UiFontTexels(rex::ui::UiFont& font);

// UI thread: the drawer the frames are built with and how work is handed to
// the UI thread; a null drawer stops the building (the frames taken so far
// stay the renderer's).
void SetUiLayerSource(rex::ui::ImGuiDrawer* drawer, std::function<void(std::function<void()>)> post);

}  // namespace tb
