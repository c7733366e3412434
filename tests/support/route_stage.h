#pragma once
// A small stage for the walking characters: a grid of square floor cells
// (one collision triangle each, with a room number), pads, a waypoint graph,
// routes, walls and doors, laid out in guest memory the way the stage's
// set-up sections hold them, plus doubles of the collision queries that
// answer from that geometry.
//
//   RouteStage s(8, 4, 10.0f);               // 8 x 4 cells of 10 units
//   int32_t a = s.WaypointAt(5, 5), b = s.WaypointAt(25, 5);
//   s.Link(a, b);                             // neighbours both ways
//   s.Route(1, {a, b}, /*circular*/ false);
//   s.Wall(15, 0, 15, 20);                    // blocks lines and cell links
//   int32_t d = s.Door(15, 20, 15, 40);       // a wall until it is opened
//   s.Write(base, 0x3A000000);                // then s.TriangleAt(x, z) etc.
//   for (auto& [slot, body] : RouteStageDoubles(s)) rex::SetDouble(*slot, body);
//
// Every query sees every wall and every closed door, whatever its mask.
// The bench program uses the same builder, so nothing here needs gtest.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "tb_pch.h"

namespace tb::test {

struct StageSegment {
  float x0, z0, x1, z1;
};

class RouteStage {
 public:
  static constexpr uint32_t kTriangleSize = 16;
  static constexpr uint32_t kObjectSize = 64;
  static constexpr uint32_t kSearchLimit = 350;  // triangles the breadth-first search visits

  RouteStage(int cols, int rows, float cell);

  // Room number of the cells in the given column and row ranges (inclusive).
  void SetRooms(int col0, int row0, int col1, int row1, uint8_t room);
  // Marks a room as one a character's line may not cross.
  void CloseRoom(uint8_t room) { closed_rooms_.insert(room); }
  // The search no longer steps between two side-by-side cells.
  void CutLink(int col0, int row0, int col1, int row1);

  // A pad at a point; its triangle word is the cell under it. Returns its number.
  int32_t Pad(float x, float y, float z, std::array<float, 3> dir = {0, 0, 1});
  // A waypoint standing on a pad. Returns its number.
  int32_t Waypoint(int32_t pad);
  int32_t WaypointAt(float x, float z) { return Waypoint(Pad(x, 0, z)); }
  void Link(int32_t a, int32_t b);
  void LinkOneWay(int32_t from, int32_t to);
  // A neighbour list of raw numbers, in place of the built one (no end marker
  // is added, so a list may name waypoints that do not exist).
  void SetNeighbours(int32_t waypoint, std::vector<int32_t> raw);
  // A route record; returns its index in the route table.
  int32_t Route(uint8_t number, std::vector<int32_t> waypoints, bool circular);

  void Wall(float x0, float z0, float x1, float z1);
  // A closed door across a gap: an object with a position at its middle.
  // Returns the door's number.
  int32_t Door(float x0, float z0, float x1, float z1, uint32_t object_flags12 = 0);

  // Lays everything out from `at` and fills the set-up section words and
  // the room table. Call once, after the stage is described.
  void Write(uint8_t* base, uint32_t at);

  // Addresses after Write.
  uint32_t TriangleAt(float x, float z) const;  // 0 off the grid
  uint32_t TriangleOfCell(int col, int row) const;
  uint32_t WaypointAddress(int32_t n) const { return waypoints_at_ + 16u * static_cast<uint32_t>(n); }
  uint32_t PadAddress(int32_t n) const { return pads_at_ + 44u * static_cast<uint32_t>(n); }
  uint32_t RouteAddress(int32_t i) const { return routes_at_ + 8u * static_cast<uint32_t>(i); }
  uint32_t DoorObject(int32_t d) const;
  uint32_t DoorPosition(int32_t d) const { return DoorObject(d) + kObjectSize; }
  uint32_t End() const { return end_; }
  int32_t WaypointCount() const { return static_cast<int32_t>(waypoint_pads_.size()); }

  // Geometry.
  struct Hit {
    float fraction;    // of the line reached
    StageSegment edge;  // the wall met
    int32_t door;       // its door, or -1
  };
  // The first wall or closed door that the segment meets, by distance.
  std::optional<Hit> FirstHit(float sx, float sz, float ex, float ez) const;
  // A wall or closed door within `radius` of the spot.
  std::optional<StageSegment> WallNear(float x, float z, float radius) const;
  bool DoorOpen(int32_t d) const { return doors_[static_cast<size_t>(d)].open; }
  void SetDoorOpen(int32_t d, bool open) { doors_[static_cast<size_t>(d)].open = open; }
  int32_t DoorOfObject(uint32_t object) const;
  // Rooms met along a segment, in order, each once.
  std::vector<uint8_t> RoomsAlong(float sx, float sz, float ex, float ez) const;
  // Cells next to a cell that the search may step to.
  std::vector<uint32_t> Neighbours(uint32_t triangle) const;

  // What the doubles saw.
  std::optional<StageSegment> last_hit;
  int door_requests = 0;
  int searches = 0;

 private:
  struct DoorSpec {
    StageSegment edge;
    uint32_t flags12;
    bool open = false;
  };
  int cell_index(float x, float z) const;
  bool crosses_wall(float sx, float sz, float ex, float ez) const;

  int cols_, rows_;
  float cell_;
  std::vector<uint8_t> rooms_;
  std::set<std::pair<int, int>> cut_;
  std::set<uint8_t> closed_rooms_;
  std::vector<std::array<float, 6>> pads_;
  std::vector<int32_t> waypoint_pads_;
  std::vector<std::vector<int32_t>> neighbours_;
  std::vector<bool> raw_neighbours_;
  struct RouteSpec {
    uint8_t number;
    std::vector<int32_t> points;
    bool circular;
  };
  std::vector<RouteSpec> routes_;
  std::vector<StageSegment> walls_;
  std::vector<DoorSpec> doors_;

  uint32_t triangles_at_ = 0, pads_at_ = 0, waypoints_at_ = 0, routes_at_ = 0, doors_at_ = 0, end_ = 0;
};

using RouteStageDoubleBody = std::function<void(PPCContext&, uint8_t*)>;
// Doubles answering from the stage: the line test (the triangle word follows
// the line, the reach fraction is stored), the spot test, the last hit's edge
// and its reset, the breadth-first triangle search (it calls the guest test
// routine it is given), the room walk, the swept-volume test (closed doors),
// the door request (request 1 opens the door) and the door's side step.
std::vector<std::pair<rex::GuestFunctionSlot*, RouteStageDoubleBody>> RouteStageDoubles(RouteStage& stage);

}  // namespace tb::test
