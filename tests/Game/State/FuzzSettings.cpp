// Fuzzes the settings reader: any document must load or be refused without a crash, and every
// text of the table must expand within its bounds.
#include "../../FuzzSupport.h"
#include "Game/State/ByteSpanStream.h"
#include "Game/State/GameData.h"
#include "Tessam/XML.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The table keeps the texts of earlier inputs, and a text is no longer than the input it
    // came in: expanded, it stays within the expansion bound or its own length.
    static size_t longestInput = 0;
    longestInput = std::max(longestInput, size);
    ByteSpanStream stream(data, static_cast<i32>(size));
    XmlDocument document;
    document.Load(&stream);
    GameData* game = GameData::Instance();
    bool loaded = game->LoadFrom(document);
    if (loaded) {
        FuzzCheck(game->GetSkinCount() > 0);
        i32 affordable = game->FindAffordableSkin(1000);
        FuzzCheck(affordable >= 0 && (game->GetSkinCount() == 1 || affordable < game->GetSkinCount() - 1));
    }
    if (XmlNode* root = document.GetRoot()) {
        Array<XmlNode*> texts;
        root->FindChildren(L"Strings/String", texts);
        const size_t bound = std::max(static_cast<size_t>(GameStrings::kMaxExpandedLength), longestInput);
        for (i32 k = 0; k < texts.GetCount(); ++k)
            if (const wchar_t* name = texts[k]->GetAttribute(L"name"))
                FuzzCheck(static_cast<size_t>(GameStrings::Instance()->Get(name).GetLength()) <= bound);
    }
    return 0;
}
