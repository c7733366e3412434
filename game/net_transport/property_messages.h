#pragma once
// The routines built in property_messages.cpp, declared beside their bodies.
#include "tb_pch.h"

// Messages.
TB_DECLARE_GUEST(PropertyValueMessageInitRaw, 0x82177D80)
TB_DECLARE_GUEST(PropertyValueMessageInit, 0x82178FF0)
TB_DECLARE_GUEST(PropertyValueMessageCreate, 0x82177EA8)
TB_DECLARE_GUEST(PropertyValueMessageClassId, 0x82177D78)
TB_DECLARE_GUEST(PropertyValueMessageWrite, 0x82179098)
TB_DECLARE_GUEST(PropertyValueMessageRead, 0x82179148)
TB_DECLARE_GUEST(PropertyValueApply, 0x82177F60)
TB_DECLARE_GUEST(PropertyValueMessageDestroy, 0x82177E30)
TB_DECLARE_GUEST(PropertyValueMessageDelete, 0x82178FA0)
TB_DECLARE_GUEST(PropertyAnnounceMessageInit, 0x82177F90)
TB_DECLARE_GUEST(PropertyAnnounceMessageCreate, 0x82178030)
TB_DECLARE_GUEST(PropertyAnnounceMessageClassId, 0x82177F88)
TB_DECLARE_GUEST(PropertyAnnounceMessageWrite, 0x82179290)
TB_DECLARE_GUEST(PropertyAnnounceMessageRead, 0x82179330)
TB_DECLARE_GUEST(PropertyAnnounceApply, 0x821780E0)
TB_DECLARE_GUEST(PropertyAnnounceMessageDelete, 0x821791E8)

// (): both classes entered in the transport's class list.
TB_DECLARE_GUEST(PropertyMessageClassesRegister, 0)
