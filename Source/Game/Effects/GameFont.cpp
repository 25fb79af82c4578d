// Font look-up under the resource loader's lock.
#include "Game/Effects/GameFont.h"

#include "Tessam/Graphics/Text/Font.h"
#include "Tessam/Resources/ResourceLoader.h"

Font* FindGameFont(const char* name) {
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    return dynamic_cast<Font*>(loader->FindResource(name));
}
