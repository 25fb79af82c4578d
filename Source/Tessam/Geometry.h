// Geometry and value functions in one include: vectors, transforms, paths, colours, grouping.
#pragma once

#include "Tessam/Path.h"
#include "Tessam/Transform.h"
#include "Tessam/ValueFunctions.h"
#include "Tessam/Vector.h"
