#pragma once
// In-game menus and options.
#include "tb_pch.h"

// () -> f1 the display aspect factor that the primary player's screen-ratio
// option chooses.
TB_DECLARE_GUEST(DisplayAspectFactor, 0x820C32B8)

TB_DECLARE_GUEST(LoadAllTextBanks, 0x82136B48)
TB_DECLARE_GUEST(PlayerStatFactorsInit, 0)
TB_DECLARE_GUEST(FrameTimingInit, 0)
// (step): the frame's ticks for the game clock
TB_DECLARE_GUEST(FrameTimingStep, 0)
TB_DECLARE_GUEST(ShufflePlayerOrder, 0x820C9FC8)
TB_DECLARE_GUEST(PlayerLocalNumberStep, 0)
// -> present players
TB_DECLARE_GUEST(CountPlayers, 0x820C9AF0)
// (n) -> index of the n-th present player in the player order
TB_DECLARE_GUEST(NthPresentPlayer, 0x820CA0B0)
// (player index): that player becomes current
TB_DECLARE_GUEST(SelectCurrentPlayer, 0x820C9B40)
// (layout): the current player's pad takes that control layout.
TB_DECLARE_GUEST(SetCurrentPlayerControlLayout, 0x820C2B30)
// (players): the player order table
TB_DECLARE_GUEST(BuildPlayerOrder, 0x820CB848)
TB_DECLARE_GUEST(PlayerNetFlagStep, 0)
TB_DECLARE_GUEST(MenuStageSetupA, 0)
TB_DECLARE_GUEST(MenuStageSetupB, 0)
// (modifier)
TB_DECLARE_GUEST(RevertModifier, 0x82137968)
TB_DECLARE_GUEST(ApplyModifiersForAllPlayers, 0x82138080)
TB_DECLARE_GUEST(RevertModifiersForAllPlayers, 0x82137CF8)
TB_DECLARE_GUEST(ApplyPlayerSettingsAtStageStart, 0x820C2900)
TB_DECLARE_GUEST(RouteNetworkSetup, 0x82138C98)
TB_DECLARE_GUEST(ResetPlayerItemSlots, 0x820C27D0)
TB_DECLARE_GUEST(UnloadPlayersStep, 0x820C21D8)

// Player-index accessors, control-mode words and the pause menu.
// -> index of the current player
TB_DECLARE_GUEST(GetCurrentPlayerIndex, 0x820C9B80)
// () -> the selector of the set-up entries that apply to the game being set up.
TB_DECLARE_GUEST(GetActiveSetupValue, 0x8213D740)
// (player index) -> 1 when the player has no player-state object or its
// owner is this console, else 0.
TB_DECLARE_GUEST(PlayerNetValue, 0x820CA560)
// (player index)
TB_DECLARE_GUEST(ButtonComboLog, 0x82137F30)
// (player index) -> the user index that player's pad belongs to
TB_DECLARE_GUEST(UserIndexForPlayer, 0x820CA110)
TB_DECLARE_GUEST(ReadControlMode, 0x82139330)
TB_DECLARE_GUEST(ReadControlSubMode, 0x82139340)
// -> the network player state of the current player, 0 for none
TB_DECLARE_GUEST(FindNetPlayerStateForCurrentPlayer, 0x820CA338)
TB_DECLARE_GUEST(PauseMenuUpdate, 0x8213BF80)
// (modifier number) -> non-zero when it is on for the current player.
TB_DECLARE_GUEST(IsModifierActiveForCurrentPlayer, 0x82136FA0)
// () -> the view-frame switch word.
TB_DECLARE_GUEST(ReadWordDED824, 0x82139320)
// (1).
TB_DECLARE_GUEST(ScenePassMenuOverlay, 0x8213DFD8)
// (from waypoint, to waypoint, buffer, capacity): a path toward the destination.
TB_DECLARE_GUEST(WaypointPathStep, 0)
// (point, effect id, room byte, f1 value) -> the pending record, or 0 when all are in use.
TB_DECLARE_GUEST(RegisterPendingEntry, 0x8213D980)

// Player options and queries of the pad control.
// (player index) -> the look-inversion bit; the aim-toggle bit.
TB_DECLARE_GUEST(GetPlayerOptionBit3, 0x820C2C28)
TB_DECLARE_GUEST(GetPlayerOptionBit5, 0x820C2DF0)
// -> control layout 0..3 of the current player
TB_DECLARE_GUEST(GetCurrentPlayerControlLayout, 0x820C2B08)
// -> 0 while several players are present and this one's input is held
TB_DECLARE_GUEST(PlayerInputAllowed, 0)
// -> option 13 of the primary player: 1, 2 or 0
TB_DECLARE_GUEST(GetPrimaryOption13, 0x820C31D0)
TB_DECLARE_GUEST(CurrentPlayerNetValue, 0x820CA520)
TB_DECLARE_GUEST(ModifierStateWord, 0)

// (player index) -> its place among the present players (0 the first).
TB_DECLARE_GUEST(PlayerOrdinal, 0x820CA060)
// (body position) -> the index of the player whose body it is, -1 none.
TB_DECLARE_GUEST(FindPlayerIndexByObject, 0x820C9B90)
// (matrix, step matrix, count): the matrix times the step matrix count times.
TB_DECLARE_GUEST(ApplySpinSteps, 0)
// (spin matrix): a new random spin, the same on every machine.
TB_DECLARE_GUEST(RandomVectorNetwork, 0x82136C60)
// (player index) -> the option bit of that player's settings.
TB_DECLARE_GUEST(GetPlayerOptionBit4, 0x820C2CC0)
TB_DECLARE_GUEST(GetPlayerOptionBit6, 0x820C2E88)
TB_DECLARE_GUEST(GetPlayerOptionBit7, 0x820C2D58)
TB_DECLARE_GUEST(GetPlayerOptionBit8, 0x820C2F20)
TB_DECLARE_GUEST(GetPlayerOptionBit18, 0x820C3050)
// () -> the primary player's screen-ratio option, 0..2.
TB_DECLARE_GUEST(GetPrimaryOption11, 0x820C30E8)
// () -> the word at 0x830633D0.
TB_DECLARE_GUEST(ReadWord3063D0, 0x821393A0)
// () -> f1 the zoom of the current zoom step.
TB_DECLARE_GUEST(CurrentZoomStepValue, 0x820C35E8)

// (coordinate, speed, f1 time step): both advanced under the constant pull.
TB_DECLARE_GUEST(StepUnderConstantPull, 0x82136EC8)
// (text id) -> the text's address.
TB_DECLARE_GUEST(TextById, 0x82136AD8)
// (position) -> 1 when the current player's carried list holds it.
TB_DECLARE_GUEST(PlayerListHasValue, 0x820C1630)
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
// (item code) -> its position in the current player's inventory, -1 none;
// (position) -> the text of that entry's name.
TB_DECLARE_GUEST(InventoryPositionOfItem, 0x820C18B8)
TB_DECLARE_GUEST(InventoryEntryText, 0x820C1A28)
// (player index) -> option bit 9 of that player.
TB_DECLARE_GUEST(GetPlayerOptionBit9, 0x820C2FB8)

TB_DECLARE_GUEST(InGameOptionsInput, 0x820C7C20)
// (item code) -> the model asset type, -1 none.
TB_DECLARE_GUEST(MapItemCodeToType, 0)

// Stage set-up services.
// (pad, location name, out collision word) -> 0 none, 1 found, 2 by position only.
TB_DECLARE_GUEST(PadRoomLookup, 0)
// (stage) -> its text bank; (bank): loaded.
TB_DECLARE_GUEST(TextBankForStage, 0x82136728)
TB_DECLARE_GUEST(LoadTextBank, 0x82136A40)
// (entries): the current player's inventory list.
TB_DECLARE_GUEST(AllocPlayerInventory, 0x820C2800)
// (record): at the head of the current player's list (+4764), linked at +32.
TB_DECLARE_GUEST(PushPlayerEntry, 0x820C1DE8)

// (player index) -> that player's replicated player-state object, 0 when none.
TB_DECLARE_GUEST(FindNetPlayerStateForPlayer, 0x820CA3E8)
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
// (address of code a, address of code b, ammunition test, 1 = codes 33..83):
// both codes set to the selection after (a, b) in the player's item list.
TB_DECLARE_GUEST(ScanPlayerItemList, 0x820C2240)

// Held objects of the player's body and the held-item bookkeeping, for the
// hands. (hand): marks the body's object of that hand for removal; (hand):
// spawns the body's object of the hand's item when it holds none.
TB_DECLARE_GUEST(ReleaseBodyHeldObject, 0x820C9F20)
TB_DECLARE_GUEST(SpawnHeldItemObject, 0x820C9F38)
// (hand 0 item, hand 1 item): the time the pair is held.
TB_DECLARE_GUEST(HeldItemPairTimeStep, 0x820C1EC0)
// (): the inventory position of hand 0's item.
TB_DECLARE_GUEST(UpdateCurrentItemSlot, 0x820C2750)
// () -> the word that keeps flashes and fire sounds off in split games.
TB_DECLARE_GUEST(ReadWord3063EC, 0x8213B200)
// The current player's keyed list: (key) -> the entry whose +36 is the key, 0
// none; (object) -> the text of its entry, 0 none; (item code) -> the text of
// the entry with that id, 0 none.
TB_DECLARE_GUEST(FindPlayerEntryByKey, 0x820C1830)
TB_DECLARE_GUEST(PlayerEntryTextByKey, 0x820C1E28)
TB_DECLARE_GUEST(LookupEntryText, 0x820C1E70)
