#pragma once
// Handlers of the front-end screens that the dispatcher's tables name and
// that no screen's own header declares yet, and the few neighbours the dispatch
// calls that have no declaration of their own yet. Each screen's builder
// gives its handlers their bodies here (or moves the line to its header).
#include "front_end_lobby/network_front.h"
#include "net_transport/system_link.h"
#include "tb_pch.h"
