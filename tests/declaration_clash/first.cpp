// One half of a program that declares a guest function twice with different
// addresses; it must not link.
#include "tb_pch.h"

TB_DECLARE_GUEST(ProbeClash, 0x82100000)

int main() { return static_cast<int>(tb::slots::ProbeClash.guest_address() & 1); }
