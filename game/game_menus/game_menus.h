#pragma once
// In-game menus, the pause menu and the menus module's small routines. The
// players, options, modifiers, item lists and text bank have headers of their
// own beside this one.
#include "tb_pch.h"

TB_DECLARE_GUEST(PlayerStatFactorsInit, 0)
TB_DECLARE_GUEST(FrameTimingInit, 0)
// (step): the frame's ticks for the game clock
TB_DECLARE_GUEST(FrameTimingStep, 0)
TB_DECLARE_GUEST(MenuStageSetupA, 0)
TB_DECLARE_GUEST(MenuStageSetupB, 0)
TB_DECLARE_GUEST(RouteNetworkSetup, 0x82138C98)
TB_DECLARE_GUEST(UnloadPlayersStep, 0x820C21D8)

// () -> the selector of the set-up entries that apply to the game being set up.
TB_DECLARE_GUEST(GetActiveSetupValue, 0x8213D740)
// (player index)
TB_DECLARE_GUEST(ButtonComboLog, 0x82137F30)
TB_DECLARE_GUEST(PauseMenuUpdate, 0x8213BF80)
// (1).
TB_DECLARE_GUEST(ScenePassMenuOverlay, 0x8213DFD8)
// (from waypoint, to waypoint, buffer, capacity): a path toward the destination.
TB_DECLARE_GUEST(WaypointPathStep, 0)
// (point, effect id, room byte, f1 value) -> the pending record, or 0 when all are in use.
TB_DECLARE_GUEST(RegisterPendingEntry, 0x8213D980)

// (matrix, step matrix, count): the matrix times the step matrix count times.
TB_DECLARE_GUEST(ApplySpinSteps, 0)
// (spin matrix): a new random spin, the same on every machine.
TB_DECLARE_GUEST(RandomVectorNetwork, 0x82136C60)
// () -> the word at 0x830633D0.
TB_DECLARE_GUEST(ReadWord3063D0, 0x821393A0)

// (coordinate, speed, f1 time step): both advanced under the constant pull.
TB_DECLARE_GUEST(StepUnderConstantPull, 0x82136EC8)
// (from, to) -> the next waypoint of the route, 0 none.
TB_DECLARE_GUEST(RouteNextWaypoint, 0)

TB_DECLARE_GUEST(MenuStateWordA, 0)
TB_DECLARE_GUEST(MenuStateWordB, 0)
TB_DECLARE_GUEST(DrawPlayerOverlayIcons, 0)
// () -> non-zero while the health display is to be drawn.
TB_DECLARE_GUEST(ViewOverlayActive, 0)
// (text, style, size out, f1 scale): r3/r4 the two measures.
TB_DECLARE_GUEST(MeasureText, 0x8213E098)
TB_DECLARE_GUEST(DrawMenuTextLines, 0x8213E398)
// (x word address, y word address, text, font, text word, colour, clip
// width, clip height, stack 0, 0, -1).
TB_DECLARE_GUEST(DrawMenuTextBlock, 0x8213E0D8)
// (left, top, right, bottom, colour style): the filled bar behind a text.
TB_DECLARE_GUEST(DrawSelectionBar, 0x8213E018)

TB_DECLARE_GUEST(InGameOptionsInput, 0x820C7C20)

// Stage set-up services.
// (pad, location name, out collision word) -> 0 none, 1 found, 2 by position only.
TB_DECLARE_GUEST(PadRoomLookup, 0)

// (46 menu vertices, 46, direction 1 or -1, f1 radius): one gauge arc.
TB_DECLARE_GUEST(PlayerFloatCalculation, 0x820C90D0)
// (flag byte): the menu page globals back to their first page.
TB_DECLARE_GUEST(ResetMenuPageState, 0x820C4280)
// (plane matrix, open flag): the current in-game menu page drawn on the view
// model's face; the flag is 1 while the menu is open.
TB_DECLARE_GUEST(InGameMenuDrawDispatch, 0x820C8FA8)
// (vertex, x, y, w, h, x base, y base) -> the vertex after the four written.
TB_DECLARE_GUEST(BuildMenuQuad, 0x820C9880)

// (vector A, vector B): A a random launch velocity, B a random spin.
TB_DECLARE_GUEST(RandomVectorInRange, 0x82136DA8)

// () -> the word that keeps flashes and fire sounds off in split games.
TB_DECLARE_GUEST(ReadWord3063EC, 0x8213B200)
