// Reading the settings resource into the skins list and the text table, the affordable-skin
// rule, and the text table's "#Name" expansion.
#include "Game/State/GameData.h"

#include "Game/State/Globals.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/XML.h"

#include <cwctype>

namespace {
constexpr const char* kSettingsResource = "xml_settings";

// A missing attribute reads as 0, so a skin without "cash" counts as affordable at any
// non-negative cash.
i32 IntAttribute(const XmlNode* node, const wchar_t* name) {
    const wchar_t* value = node->GetAttribute(name);
    return value ? WideToInt(value) : 0;
}

// A missing attribute reads as the empty text. A skin without "sex" therefore does not match
// "female" and keeps male = 1.
const wchar_t* TextAttribute(const XmlNode* node, const wchar_t* name) {
    const wchar_t* value = node->GetAttribute(name);
    return value ? value : L"";
}

}  // namespace

GameData::GameData() : GameData(SaveKey::Material()) {}

GameData::GameData(const SaveKey::Material& key) : m_settings(key.bytes, key.length) {}

GameData::~GameData() {}

bool GameData::Reload() {
    m_skins.Clear();
    return Load();
}

bool GameData::Load() {
    ResourceLoader* loader = ResourceLoader::Instance();
    XmlDocument document;
    {
        // The loader's lock is held only while the raw resource is looked up and parsed into the
        // local document. LoadFrom then reads that document without the lock.
        ScopedLock lock(loader->GetLock());
        IResource* raw = loader->FindResource(kSettingsResource);
        if (raw == nullptr) {
            m_error = "settings: the resource xml_settings is not loaded";
            return false;
        }
        LoadRawXml(raw, &document);
    }
    return LoadFrom(document);
}

bool GameData::LoadFrom(const XmlDocument& document) {
    // The error is cleared first, so a load that succeeds leaves GetError empty.
    m_error.Clear();
    const XmlNode* root = document.GetRoot();
    if (root == nullptr) {
        m_error = "settings: xml_settings has no root element";
        return false;
    }
    // Skins are gathered in a local list and assigned only when at least one was read. A refused
    // document leaves m_skins as it was, which is empty after Reload.
    ArrayFixed<Skin> skins;
    if (const XmlNode* list = root->FindChild(L"Skins")) {
        for (i32 k = 0; k < list->GetChildCount(); ++k) {
            const XmlNode* node = list->GetChild(k);
            Skin& skin = skins.AddDefault();
            skin.cash = IntAttribute(node, L"cash");
            skin.icon = IntAttribute(node, L"icon");
            skin.name = TextAttribute(node, L"name");
            skin.res = TextAttribute(node, L"res");
            skin.male = CompareNoCaseWide(TextAttribute(node, L"sex"), L"female") == 0 ? 0u : 1u;
        }
    }
    if (skins.IsEmpty()) {
        m_error = "settings: xml_settings lists no skins; the game cannot run without one";
        return false;
    }
    m_skins = skins;

    // Texts are read only once the skins were accepted. Set replaces a name that is already there,
    // so a later String with the same name wins, and names from an earlier load stay in the table.
    GameStrings* strings = GameStrings::Instance();
    Array<XmlNode*> texts;
    root->FindChildren(L"Strings/String", texts);
    for (i32 k = 0; k < texts.GetCount(); ++k) {
        const wchar_t* name = texts[k]->GetAttribute(L"name");
        if (name != nullptr)
            strings->Set(name, texts[k]->GetValue());
    }
    return true;
}

Skin* GameData::GetSkin(i32 index) {
    TESSAM_ASSERT(index >= 0 && index < m_skins.GetCount());
    return &m_skins[index];
}

i32 GameData::FindAffordableSkin() {
    UserData user = *SaveState::Instance()->GetUserData();
    return FindAffordableSkin(user.cash);
}

i32 GameData::FindAffordableSkin(i32 cash) const {
    i32 best = 0;
    // The loop stops before the last skin and keeps the last index whose cash is covered. For
    // skins costing 0, 100, 500 and cash 250, k runs 0 and 1, giving 1.
    for (i32 k = 0; k + 1 < m_skins.GetCount(); ++k)
        if (m_skins[k].cash <= cash)
            best = k;
    return best;
}

i32 GameData::ClampSkinIndex(i32 index) const {
    // For example, -3 gives 0, and 7 with five skins gives 4.
    if (index < 0 || m_skins.IsEmpty())
        return 0;
    return index < m_skins.GetCount() ? index : m_skins.GetCount() - 1;
}

GameStrings::GameStrings() : m_index(1024) {
    // The flag table marks ASCII letters, digits and underscore. IsNameChar rejects any code of
    // 256 or more, so such a character ends a name.
    for (i32 c = 0; c < 256; ++c) {
        bool nameChar =
            c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        m_nameChars.Add(nameChar ? 1 : 0);
    }
}

GameStrings::~GameStrings() {}

i32 GameStrings::FindEntry(const wchar_t* name) {
    // The name is left in m_key, where Set reuses it for Insert. No other FindEntry may come
    // between the two calls.
    m_key = name;
    i32 handle = m_index.Find(m_key);
    return handle < 0 ? -1 : m_index.Get(handle);
}

void GameStrings::Set(const wchar_t* name, const wchar_t* text) {
    i32 entry = FindEntry(name);
    if (entry < 0) {
        // New names are appended, and the index maps each name to its position in m_entries.
        entry = m_entries.GetCount();
        m_entries.AddDefault();
        m_index.Insert(m_key, entry);
    }
    StringEntry& e = m_entries[entry];
    e.text = text;
    e.text.TrimLeft();
    e.text.TrimRight();
    // The old expansion is dropped; the next Get rebuilds it from the new text.
    e.expanded = e.text;
}

const CString<wchar_t>& GameStrings::Get(const wchar_t* name) {
    i32 entry = FindEntry(name);
    if (entry < 0)
        return m_empty;
    // The budget is reset for each Get, so every call may expand up to kMaxExpansionsPerGet texts,
    // including the one asked for.
    m_expansionBudget = kMaxExpansionsPerGet;
    Expand(entry, 0);
    return m_entries[entry].expanded;
}

// References to names not in the table, to a text already being expanded (a cycle), deeper than
// kMaxExpansionDepth or beyond the budget of one Get stay as written.
void GameStrings::Expand(i32 entry, i32 depth) {
    // Expand never adds entries, so this reference stays valid across the recursive calls.
    StringEntry& e = m_entries[entry];
    // Each expansion restarts from the raw text, so the current texts of referenced names are
    // picked up.
    e.expanded = e.text;
    e.expanding = true;
    --m_expansionBudget;
    i32 p = 0;
    for (;;) {
        i32 s = e.expanded.Find(p, L"#");
        if (s < 0)
            break;
        // Scanning resumes just after the '#'. A '#' with no name after it, as in "50#" or "#!",
        // stays literally.
        p = s + 1;
        i32 end = s + 1;
        // The name is the longest run of name characters, so "#Title!" refers to Title.
        while (end < e.expanded.GetLength() && IsNameChar(e.expanded[end]))
            ++end;
        if (end == s + 1)
            continue;
        CString<wchar_t> name(e.expanded.GetBuffer() + s + 1, end - s - 1);
        i32 target = FindEntry(name.GetBuffer());
        // Example: A = "x #B" and B = "#A". Expanding A marks it, then expands B; B's "#A" is
        // skipped as a cycle, so B stays "#A" and A becomes "x #A".
        if (target < 0 || m_entries[target].expanding || depth >= kMaxExpansionDepth ||
            m_expansionBudget <= 0)
            continue;
        Expand(target, depth + 1);
        const CString<wchar_t>& inserted = m_entries[target].expanded;
        // The new length is the current length, minus the reference (the '#' plus the name), plus
        // the inserted text.
        if (e.expanded.GetLength() - (end - s) + inserted.GetLength() > kMaxExpandedLength)
            continue;
        CString<wchar_t> rebuilt(e.expanded.GetBuffer(), s);
        rebuilt.Append(inserted);
        rebuilt.Append(e.expanded.GetBuffer() + end);
        e.expanded = rebuilt;
        // The inserted text is expanded already: what references it still holds are unknown
        // names or ones a bound stopped, and must stay (scanning them again would undo the bound).
        p = s + inserted.GetLength();
    }
    // The mark is cleared, so another reference to this entry later in the same Get is expanded
    // rather than taken for a cycle.
    e.expanding = false;
}
