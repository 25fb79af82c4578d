// Looking up a loaded font resource by name for the effects and widgets.
#pragma once

class Font;

// The loaded font of that name, or null.
Font* FindGameFont(const char* name);
