#pragma once
// The class tables the image holds for the lobby manager and its property
// classes, the peer property list and the lobby, network-object and peer
// domains' handlers, as fixture data: addressed routines where they have an
// address; the rest at free code addresses that BindLobbyDomainOperations
// then fills, as it does with the image's own tables.
#include <cstdint>

#include "tb_pch.h"

namespace tb::test {

// The next code address of this memory that no function answers.
uint32_t FreeCodeAddress(uint8_t* base);
// A host routine put at a free code address; that address.
uint32_t BindHost(uint8_t* base, PPCFunc* fn);
// Every table above, the property classes' notifications answering nothing.
void WriteLobbyDomainTables(uint8_t* base);
// The same with the notifications at the given routine.
void WriteLobbyDomainTables(uint8_t* base, uint32_t nothing);

}  // namespace tb::test
