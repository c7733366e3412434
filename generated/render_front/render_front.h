#pragma once
// The render front end: render targets, shaders, the scene layer, fonts and
// the timed overlay and message.
#include "tb_pch.h"

// (render mode): device, render targets and depth surface.
TB_DECLARE_GUEST(InitRenderTargets, 0x8209E1D0)
TB_DECLARE_GUEST(InitSceneLayer, 0)
TB_DECLARE_GUEST(FillRandomTable, 0)
TB_DECLARE_GUEST(InitDefaultMatrices, 0)
// (screen width, screen height)
TB_DECLARE_GUEST(InitShaders, 0x82099B40)
// (12-byte block, resource name, f1 parameter) -> the block as a font
TB_DECLARE_GUEST(LoadFont, 0)
TB_DECLARE_GUEST(TogglePlayerOption19, 0)
// The graphics-mode step; the native renderer puts its own in its place.
TB_DECLARE_GUEST(OptionBit19ForStage, 0x82099708)
// -> 1 while the timed overlay runs
TB_DECLARE_GUEST(TimedOverlayActive, 0)
// f1 frame time, each.
TB_DECLARE_GUEST(UpdateTimedOverlay, 0)
TB_DECLARE_GUEST(UpdateTimedMessage, 0)
TB_DECLARE_GUEST(LoadFrontEndTextures, 0)
TB_DECLARE_GUEST(ResetViewEffectState, 0)
