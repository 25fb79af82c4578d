// The state presets the game draws with (ids 1 to 31; 0, 17, 21 and 28 set
// nothing). 30 and 31 draw a coverage texture (one byte a pixel, GL_ALPHA): the colour is the
// vertex colour times the texture's alpha, as 19 and 22 draw a texture whose every channel holds
// that coverage.
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"

#include "Platform/GL/GLTable.h"

namespace {

// Each row fills one stage-0 preset; the fields are copied into fixed renderState and stageState
// slots by BuildStatePresets. ids holds up to three preset ids that share the row, and a 0 there
// marks an unused slot.
struct PresetRow {
    i32 ids[3];
    u32 blend;
    u32 src, dst;
    u32 filter;
    u32 wrap;
    u32 rgbOp, rgb0, rgb1;
    u32 alphaOp, alpha0, alpha1;
    // Only rows 30 and 31 give a value here, so for them colour source 0 is the texture's alpha
    // rather than its colour; every other row keeps GL_SRC_COLOR.
    u32 rgbOperand0 = GL_SRC_COLOR;  // what of source 0 the colour takes
};

// These are the values written into the on/off state slots, both here and in FillCommon.
const u32 ON = 1, OFF = 0;
// BuildStatePresets first stores an empty preset for every id from 0 to this value, so any id
// without a row still resolves to a preset that sets nothing.
const i32 kLastPreset = 31;

// The values are positional, in PresetRow's field order. A row with twelve values leaves
// rgbOperand0 at its default. For example, row {1, 25, 29} blends by source alpha over one minus
// source alpha, filters linearly, repeats, replaces colour with the texture, and takes alpha as
// texture alpha times the previous alpha (on stage 0, the primary colour).
const PresetRow kPresets[] = {
    {{1, 25, 29},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{2, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{3, 0, 0},
     OFF,
     GL_ONE,
     GL_ZERO,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{4, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_LINEAR,
     GL_CLAMP_TO_EDGE,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{5, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_NEAREST,
     GL_CLAMP_TO_EDGE,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{6, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE,
     GL_LINEAR,
     GL_CLAMP_TO_EDGE,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{7, 0, 0},
     OFF,
     GL_ONE,
     GL_ZERO,
     GL_LINEAR,
     GL_CLAMP_TO_EDGE,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{8, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{9, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{10, 13, 14},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS},
    {{11, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS},
    {{12, 0, 0},
     OFF,
     GL_ONE,
     GL_ZERO,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PRIMARY_COLOR,
     GL_PRIMARY_COLOR,
     GL_REPLACE,
     GL_PRIMARY_COLOR,
     GL_PRIMARY_COLOR},
    {{15, 18, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_LINEAR,
     GL_REPEAT,
     GL_ADD,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{16, 0, 0},
     OFF,
     GL_ONE,
     GL_ZERO,
     GL_LINEAR,
     GL_REPEAT,
     GL_ADD,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{19, 20, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_LINEAR,
     GL_REPEAT,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{22, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE,
     GL_LINEAR,
     GL_REPEAT,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{23, 0, 0},
     ON,
     GL_DST_COLOR,
     GL_ZERO,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PRIMARY_COLOR,
     GL_PRIMARY_COLOR,
     GL_REPLACE,
     GL_PRIMARY_COLOR,
     GL_PRIMARY_COLOR},
    {{24, 0, 0},
     ON,
     GL_DST_COLOR,
     GL_ONE,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS,
     GL_REPLACE,
     GL_PREVIOUS,
     GL_PREVIOUS},
    {{26, 0, 0},
     ON,
     GL_DST_COLOR,
     GL_ZERO,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{27, 0, 0},
     ON,
     GL_DST_COLOR,
     GL_ZERO,
     GL_LINEAR,
     GL_REPEAT,
     GL_REPLACE,
     GL_PRIMARY_COLOR,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS},
    {{30, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE_MINUS_SRC_ALPHA,
     GL_LINEAR,
     GL_REPEAT,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_SRC_ALPHA},
    {{31, 0, 0},
     ON,
     GL_SRC_ALPHA,
     GL_ONE,
     GL_LINEAR,
     GL_REPEAT,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_MODULATE,
     GL_TEXTURE,
     GL_PREVIOUS,
     GL_SRC_ALPHA},
};

// Sets the slots that are the same in every row: a single texture stage, alpha test, colour
// material and lighting off, front-face culling, all eight light slots off, line smoothing on, and
// smooth shading. Slots not written here or by the row keep whatever FFSTATE starts with.
void FillCommon(FFSTATE& s) {
    s.stageCount = 1;
    u32* r = s.renderState;
    r[0] = OFF;  // alpha test
    r[9] = OFF;  // colour material
    r[14] = ON;  // face culling
    r[15] = GL_FRONT;
    r[16] = OFF;  // dither
    r[17] = OFF;  // fog
    for (int light = 18; light <= 25; ++light)
        r[light] = OFF;
    r[26] = OFF;  // lighting
    r[27] = ON;   // line smoothing
    r[30] = OFF;  // point smoothing
    r[31] = OFF;  // scissor
    r[32] = OFF;  // stencil
    r[33] = GL_SMOOTH;
    // The four operand slots are set here. BuildStatePresets then overwrites t[15] from the row's
    // rgbOperand0.
    u32* t = s.stageState[0];
    t[5] = ON;  // texture on, GL_COMBINE
    t[15] = GL_SRC_COLOR;
    t[16] = GL_SRC_COLOR;
    t[17] = GL_SRC_ALPHA;
    t[18] = GL_SRC_ALPHA;
}

}  // namespace

// The order matters. Empty presets go in first and the rows overwrite them; reversed, the empties
// would wipe out every row's preset.
void GraphicsGL::BuildStatePresets() {
    FFSTATE empty;
    for (i32 id = 0; id <= kLastPreset; ++id)
        StoreStatePreset(id, empty);
    for (const PresetRow& row : kPresets) {
        // Declared inside the loop, so each row starts from a freshly constructed FFSTATE and
        // nothing carries over from the previous row.
        FFSTATE s;
        FillCommon(s);
        s.renderState[1] = row.blend;
        s.renderState[3] = row.src;
        s.renderState[4] = row.dst;
        u32* t = s.stageState[0];
        // One filter value goes to both filter slots, and one wrap value to both wrap slots.
        t[0] = t[1] = row.filter;
        t[2] = t[3] = row.wrap;
        t[9] = row.rgbOp;
        t[10] = row.rgb0;
        t[11] = row.rgb1;
        t[12] = row.alphaOp;
        t[13] = row.alpha0;
        t[14] = row.alpha1;
        t[15] = row.rgbOperand0;
        // Zero ids are padding. Row {15, 18, 0} stores its state under 15 and 18 only.
        for (i32 id : row.ids)
            if (id != 0)
                StoreStatePreset(id, s);
    }
}
