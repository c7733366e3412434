#pragma once
// Shots meeting door windows and camera lenses: bullets pass a door's
// window, which breaks into shards after three counted hits, and a hit on a
// camera's lens is handed to the game as a hit on the lens part. The drawing
// side (glass of a broken window left out, rigid classic heads) reads the
// tables kept here.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "stage_objects/stage_objects.h"
#include "tb_pch.h"

namespace tb::hits {

inline constexpr uint32_t kObjectHitCounter = 189;  // byte
inline constexpr uint32_t kObjectInstance = 20;
inline constexpr uint32_t kPlayerViewMatrixWord = 4492;

struct WindowRect {
  uint16_t model;
  float x_min, x_max, y_min, y_max, depth;
};
inline constexpr std::array<WindowRect, 6> kDoorWindowRects{{
    {138, -33.34f, 50.0f, 346.3f, 431.89f, -8.33f},
    {139, -83.33f, -16.67f, 33.33f, 499.51f, -1266.67f},
    {160, 17775.0f, 17925.0f, -25.0f, 475.0f, -487.5f},
    {162, -221.15f, -171.15f, 208.33f, 337.5f, -208.33f},
    {166, -21946.49f, -21896.49f, 500.0f, 550.0f, -37849.68f},
    {167, 4866.67f, 4916.67f, 533.33f, 583.33f, -21783.33f},
}};
const WindowRect* DoorWindowRect(uint16_t model);
bool InWindow(const WindowRect& r, float x, float y, float z);
bool OnLens(uint32_t matrix_index, float x, float y, float z);

// A model-space point carried through a window matrix (rows: three axes,
// then the translation).
std::array<float, 3> WindowPoint(const std::array<float, 12>& m, float x, float y, float z);

struct DoorWindowState {
  uint32_t instance = 0;
  std::array<float, 12> matrix{};  // rows: three axes, then the translation
  bool broken = false;
};
// By the door object's guest address.
std::unordered_map<uint32_t, DoorWindowState>& DoorWindowStates();
// Model instance of a broken window -> its door object.
std::unordered_map<uint32_t, uint32_t>& BrokenGlassTable();

bool GlassHitsOn();
bool HitLogOn();
bool ClassicHeadsRigidOn();

void ResetHitFixesForTesting();

}  // namespace tb::hits
