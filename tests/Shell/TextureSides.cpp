// Says which texture sides the graphics driver takes, in a context made as the game makes its
// headless one and as the game's textures ask: "any", or "powers of two" (no GL_OES_texture_npot).
// The end-to-end tests start it as they start the game, in the same environment, to prove that a
// driver told to take only power-of-two sides does so; its arguments are the game's and unused.
#include "Platform/GL/GLContext.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"

#include <cstdio>

int main() {
    if (!GLContext_CreateHeadless(16, 16)) {
        fprintf(stderr, "texture_sides: no context: %s\n", GLContext_LastError());
        return 1;
    }
    puts(TextureGL::TakesAnySize() ? "any" : "powers of two");
    GLContext_Destroy();
    return 0;
}
