// Fuzzes the settings reader: any document must load or be refused without a crash, and every
// text of the table must expand within its bounds.
#include "Game/State/GameData.h"
#include "Game/State/ByteSpanStream.h"
#include "Tessam/XML.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSpanStream stream(data, static_cast<i32>(size));
    XmlDocument document;
    document.Load(&stream);
    GameData* game = GameData::Instance();
    bool loaded = game->LoadFrom(document);
    if (loaded && game->GetSkinCount() == 0)
        abort();
    if (loaded) {
        i32 affordable = game->FindAffordableSkin(1000);
        if (affordable < 0 || (game->GetSkinCount() > 1 && affordable >= game->GetSkinCount() - 1))
            abort();
    }
    if (XmlNode* root = document.GetRoot()) {
        Array<XmlNode*> texts;
        root->FindChildren(L"Strings/String", texts);
        for (i32 k = 0; k < texts.GetCount(); ++k)
            if (const wchar_t* name = texts[k]->GetAttribute(L"name"))
                if (GameStrings::Instance()->Get(name).GetLength() >
                    GameStrings::kMaxExpandedLength + 1024 * 1024)
                    abort();
    }
    return 0;
}
