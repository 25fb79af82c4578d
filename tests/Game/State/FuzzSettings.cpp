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
    // A table and settings of this input's own (built here, they are the instances while they
    // live): nothing of an earlier input is left to expand, so a failure reproduces alone. A
    // text is no longer than the input it came in: expanded, it stays within the expansion
    // bound or the input's length.
    GameStrings strings;
    GameData settings;
    ByteSpanStream stream(data, static_cast<i32>(size));
    XmlDocument document;
    document.Load(&stream);
    GameData* game = GameData::Instance();
    FuzzCheck(game == &settings && GameStrings::Instance() == &strings);
    bool loaded = game->LoadFrom(document);
    if (loaded) {
        FuzzCheck(game->GetSkinCount() > 0);
        i32 affordable = game->FindAffordableSkin(1000);
        FuzzCheck(affordable >= 0 && (game->GetSkinCount() == 1 || affordable < game->GetSkinCount() - 1));
    }
    if (XmlNode* root = document.GetRoot()) {
        Array<XmlNode*> texts;
        root->FindChildren(L"Strings/String", texts);
        const size_t bound = std::max(static_cast<size_t>(GameStrings::kMaxExpandedLength), size);
        for (i32 k = 0; k < texts.GetCount(); ++k)
            if (const wchar_t* name = texts[k]->GetAttribute(L"name"))
                FuzzCheck(static_cast<size_t>(GameStrings::Instance()->Get(name).GetLength()) <= bound);
    }
    return 0;
}
