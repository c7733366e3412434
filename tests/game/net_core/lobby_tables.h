#pragma once
#include "support/lobby_tables.h"
