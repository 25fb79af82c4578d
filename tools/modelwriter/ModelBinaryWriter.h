// Writes a Model as a binary model file ("qem"): the exact layout LoadBinary reads. Used by
// the model tool and by tests to make fixtures.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Types.h"

class Model;

// Appends the file's bytes to out.
void WriteModelBinary(const Model& model, Array<u8>& out);
