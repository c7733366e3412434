#pragma once
// The routines built in property_messages.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Messages.
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageInitRaw, 0x82177D80, void(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageInit, 0x82178FF0, void(uint32_t, uint32_t, uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageCreate, 0x82177EA8, uint32_t())
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageClassId, 0x82177D78, uint32_t())
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageWrite, 0x82179098, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageRead, 0x82179148, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(PropertyValueApply, 0x82177F60)
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageDestroy, 0x82177E30, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyValueMessageDelete, 0x82178FA0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyAnnounceMessageInit, 0x82177F90, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyAnnounceMessageCreate, 0x82178030, uint32_t())
TB_DECLARE_GUEST_SIGNED(PropertyAnnounceMessageClassId, 0x82177F88, uint32_t())
TB_DECLARE_GUEST_SIGNED(PropertyAnnounceMessageWrite, 0x82179290, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyAnnounceMessageRead, 0x82179330, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(PropertyAnnounceApply, 0x821780E0)
TB_DECLARE_GUEST_SIGNED(PropertyAnnounceMessageDelete, 0x821791E8, uint32_t(uint32_t, uint32_t))

// (): both classes entered in the transport's class list.
TB_DECLARE_GUEST_SIGNED(PropertyMessageClassesRegister, 0, void())
