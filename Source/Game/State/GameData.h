// What the game reads from its settings resource "xml_settings": the skins (the playable
// characters with the cash at which each becomes available; the last is the stadium skin,
// available at all times) and the named texts of the user interface, kept in GameStrings, where
// a text includes another by "#" and the other's name.
// Depends on: the engine's XML reader, resource loader and containers; SaveState.
#pragma once

#include "Game/State/SaveState.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/HashMap.h"
#include "Tessam/Platform.h"

class XmlDocument;

struct Skin {
    CString<wchar_t> name;  // display name
    CString<wchar_t> res;   // name of its texture resources
    i32 cash = 0;           // cash at which it becomes available
    i32 icon = 0;           // icon index
    u32 male = 1;           // 0 when "sex" is "female" (any case)
};

class GameData : public Singleton<GameData> {
public:
    GameData();
    ~GameData() override;

    // Empties the skins and loads the settings again. False (with GetError) when the settings
    // were refused: then there are no skins and no texts were added.
    bool Reload();
    // Reads "xml_settings" from the resource loader. False when it is missing, has no root, or
    // lists no skins (the game cannot run without one): nothing changes then.
    bool Load();
    // The same from a parsed document (the resource's contents).
    bool LoadFrom(const XmlDocument& document);

    i32 GetSkinCount() const { return m_skins.GetCount(); }
    // index 0 .. count - 1.
    Skin* GetSkin(i32 index);
    // The highest index below count - 1 whose cash the player has; 0 when none or when there are
    // fewer than two skins. The last (stadium) skin is never returned.
    i32 FindAffordableSkin();
    // The same for a given cash (no save-state read).
    i32 FindAffordableSkin(i32 cash) const;
    // A skin index read from a file or the cloud, brought into 0 .. count - 1 (0 without skins).
    i32 ClampSkinIndex(i32 index) const;

    // Why the last load was refused, or empty.
    const CString<char>& GetError() const { return m_error; }

private:
    explicit GameData(const SaveKey::Material& key);

    ArrayFixed<Skin> m_skins;
    CipherData<SettingsData> m_settings;
    CString<char> m_error;
};

class GameStrings : public Singleton<GameStrings> {
public:
    // References nested deeper than this are left as written.
    static constexpr i32 kMaxExpansionDepth = 16;
    // Texts expanded for one Get at most; references beyond are left as written (a table whose
    // texts refer to each other many times over would otherwise take exponential time).
    static constexpr i32 kMaxExpansionsPerGet = 4096;
    // An expansion that would grow the text beyond this many characters is left as written.
    static constexpr i32 kMaxExpandedLength = 1 << 16;

    GameStrings();
    ~GameStrings() override;

    // Adds the name or replaces its text (trimmed of white space at both ends).
    void Set(const wchar_t* name, const wchar_t* text);
    // The expanded text of the name, or the empty text for a name not in the table (exact,
    // case-sensitive). Valid until the next Set of that name; rebuilt by the next Get of it.
    const CString<wchar_t>& Get(const wchar_t* name);
    i32 GetCount() const { return m_entries.GetCount(); }

private:
    struct StringEntry {
        CString<wchar_t> text;
        CString<wchar_t> expanded;
        bool expanding = false;  // on the current expansion path: a reference back here is a cycle
    };

    i32 FindEntry(const wchar_t* name);
    void Expand(i32 entry, i32 depth);
    bool IsNameChar(wchar_t c) const { return c >= 0 && c < 256 && m_nameChars[static_cast<i32>(c)] != 0; }

    CString<wchar_t> m_empty;
    CString<wchar_t> m_key;
    HashMap<CString<wchar_t>, i32> m_index;
    ArrayFixed<StringEntry> m_entries;
    Array<u8> m_nameChars;
    i32 m_expansionBudget = 0;
};
