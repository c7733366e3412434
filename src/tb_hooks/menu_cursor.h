#pragma once
// The front end's free cursor and the desktop pointer move together: the
// pointer places the cursor under it, and when the pad moves the cursor the
// pointer follows. A jump of the game's cursor is undone once; the same jump
// insisted on within a few frames stands.
#include <cstdint>
#include <optional>

namespace tb::hooks {

struct ViewRect {
  float x0 = 0, y0 = 0, w = 0, h = 0;
};
// The largest rectangle of the presentation's aspect centred in the client.
ViewRect PresentedViewRect(int width, int height);
// The 4:3 menu inside a view (the whole view when it is not wider).
ViewRect MenuRect(const ViewRect& view);

struct MenuBounds {
  float min_x, max_x, min_y, max_y;
};
// Menu-space coordinates of the client area's edge pixels.
std::optional<MenuBounds> MenuBoundsFromWindow();

// True when the pointer owns the cursor this frame.
bool MenuCursorFromPointer(uint8_t* base);
// The host moves the cursor: a tracked pointer goes with it, so the mouse
// takes the cursor back only when it moves.
void PlaceMenuCursor(uint8_t* base, float x, float y);
// Tracking restarts (mouse look off, or the pointer unusable).
void StopMenuPointerTracking();

// The input script's pointer in place of the desktop's (1280 x 720).
void SetScriptPointer(float x, float y);
bool ScriptPointerActive();

void ResetMenuCursorForTesting();

}  // namespace tb::hooks
