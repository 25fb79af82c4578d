// FriendList: the friends tab of the high-score screen. Logged out of the social network it
// shows the network's logo, a prompt and a connect button. Logged in it shows a scrolling
// leaderboard: the player and every friend from the social network, ordered by best score,
// each row with rank, profile picture, name, best score, cash and skin icon; friends' values
// come from their records in the cloud store (class "UserData", keyed by "userid"). An invite
// button sends a request to all friends. Rows are virtual (a small pool bound to the records
// on screen) and the list is clipped by invisible depth-writing quads; each row's texts are
// clipped to the row, a name (an outside account's) to its tile. Profile pictures are
// fetched one at a time by the AvatarLoader thread for the rows near the view.
#pragma once

#include "Game/Menus/AvatarLoader.h"
#include "Game/Menus/StatsFrame.h"
#include "Game/Menus/StatsScroll.h"
#include "Game/UI/Button.h"
#include "Game/UI/ScrollBar.h"
#include "Game/UI/UIElement.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/HashMap.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

class Font;
class ITexture;
class VertexBuffer;

struct FriendRow {
    Sprite background, avatar, cashIcon, skinIcon;
    TextBox rankText, nameText, scoreText, cashText;
    bool inUse = false;
};

struct FriendRecord {
    enum { kFree = 0, kPlayer = 1, kFriend = 2 };
    static constexpr u64 kNoId = ~0ull;

    FriendRow* row = nullptr;
    ITexture* avatar = nullptr;  // the fetched profile picture (owned), null until fetched
    SpriteAnimation picture;     // shown until the profile picture arrives
    CString<wchar_t> name;
    i32 kind = kFree;
    u64 id = kNoId;
    i32 skin = 0;
    i32 best = 0;
    i32 cash = 0;
    f32 slotHeight = 0;
    bool visible = false;
    bool pictureFailed = false;  // its download failed: not asked again while it keeps this id
};

class FriendList : public UIElement {
public:
    enum { kLoggedOut = 0, kLoggedIn = 1, kFriendsReceived = 2 };
    // Seconds before a failed cloud query of the friends' records is sent again.
    static constexpr f32 kQueryRetrySeconds = 5.0f;

    FriendList();
    ~FriendList() override;

    void Init(VertexBuffer* vb, const Vector<float, 3>& topLeft, f32 width, f32 height);
    // The page moved to another place and width (a resized window); its list and state stay.
    void Place(const Vector<float, 3>& topLeft, f32 width, f32 height);
    // The page became (or stopped being) the selected tab. Becoming active asks the cloud for
    // the friends' records again and uploads the player's own record.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    void SetPageAlpha(f32 alpha) { m_pageAlpha = alpha; }

    void Draw(Renderer* renderer) override;
    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Update() override;

    // The width of the name column of a page this wide: from the name's start to a margin
    // before the scroll bar.
    static i32 NameColumnWidth(f32 pageWidth);
    // The width of the rank column of a page this wide, for ranks set in the rank box's font.
    static i32 RankColumnWidth(const TextBox& rank, f32 pageWidth);

    // Read by the tests.
    i32 GetConnection() const { return m_connection; }
    i32 GetQueryState() const { return m_queryState; }
    i32 GetPlacement() const { return m_placement; }
    f32 GetPageAlpha() const { return m_pageAlpha; }
    f32 GetListAlpha() const { return m_listAlpha; }
    const StatsScroll& GetScroll() const { return m_scroll; }
    i32 GetRecordCount() const { return m_records.GetCount(); }
    const FriendRecord& GetRecord(i32 i) const { return m_records[i]; }
    // The records shown, in display order.
    i32 GetOrderCount() const { return m_order.GetCount(); }
    const FriendRecord& GetOrdered(i32 i) const { return *m_order[i]; }
    i32 GetRowCount() const { return m_rows.GetCount(); }
    const FriendRow& GetRow(i32 i) const { return m_rows[i]; }
    Button& GetConnectButton() { return m_connectButton; }
    Button& GetInviteButton() { return m_inviteButton; }
    const StatsFrame& GetFrame() const { return m_frame; }
    const Sprite& GetNetworkLogo() const { return m_networkLogo; }
    const TextBox& GetPrompt() const { return m_prompt; }
    AvatarLoader& GetAvatarLoader() { return m_loader; }
    // Sum of the slot heights of the shown records.
    f32 GetTotalHeight() const;

private:
    // Record changes. A record keeps its avatar only while its id stays the same.
    void FillRecord(FriendRecord& r, i32 kind, const CString<wchar_t>& name, u64 id, i32 best, i32 cash,
                    i32 skin);
    // The player's record with the saved best score, cash and skin.
    void FillPlayer(const CString<wchar_t>& name, u64 id);
    void FreeRecord(FriendRecord& r);
    // Deletes the picture and forgets any request for it.
    void ReleaseAvatar(FriendRecord& r);
    void UnbindRow(FriendRecord& r);
    i32 RecordIndex(const FriendRecord& r) const;
    FriendRecord* FindRecordById(u64 id);

    void UpdateConnection();
    // Friends who joined get a record, friends who left free theirs; true when the set changed.
    bool MergeFriends();
    void UpdateQuery(bool friendSetChanged);
    void ReadCloudRecords();
    void CollectAvatar();
    void BuildOrder();
    void Layout();
    void PlaceRow(FriendRecord& r, FriendRow& row, i32 rank, f32 top);
    void FillRow(FriendRecord& r, FriendRow& row);
    FriendRow* FindFreeRow();
    // The social user's display name: first name + " " + last name.
    static CString<wchar_t> DisplayName(const wchar_t* first, const wchar_t* last);

    VertexBuffer* m_vertexBuffer;
    ArrayFixed<FriendRecord> m_records;
    ArrayFixed<FriendRow> m_rows;
    Array<FriendRecord*> m_order;
    SpriteAnimation m_tilePicture, m_lightTilePicture, m_thumbsUpPicture, m_avatarPlaceholder;
    Font* m_rankFont;
    Font* m_nameFont;
    Font* m_smallFont;
    Button m_connectButton, m_inviteButton;
    ScrollBar m_scrollBar;
    StatsFrame m_frame;  // frame, clipping masks and shadow edges
    Sprite m_networkLogo;
    TextBox m_prompt;
    i32 m_initialised;
    f32 m_pageAlpha;
    f32 m_listAlpha;
    bool m_active;
    Vector<float, 3> m_lastTouch;
    Vector<float, 3> m_position;
    Vector<float, 3> m_size;
    Vector<float, 3> m_screenMin, m_screenMax;
    StatsScroll m_scroll;
    f32 m_slotHeight;
    f32 m_rowHeight;
    i32 m_placement;
    i32 m_connection;
    i32 m_queryState;
    f32 m_queryRetry;  // seconds until a failed query is sent again
    bool m_rowPoolWarned;
    HashMap<u64, i32> m_recordIndex{256};  // record ids to record indices, rebuilt by the merge
    HashMap<u64, i32> m_friendIds{256};    // the network's friends at the last merge
    AvatarLoader m_loader;
};
