// SOIL's stb_image keeps global state: every SOIL call in the process runs
// under this one lock.
#pragma once

#include "Tessam/Platform.h"

CriticalSection& SoilLock();
