// FriendList: the friends tab: social login prompt, the merged leaderboard of the player and
// the friends, their cloud records, the virtual row pool and the profile pictures.
#include "Game/Menus/FriendList.h"

#include "Game/Menus/MenuArt.h"
#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Game/UI/AnimationCuts.h"
#include "Platform/Services/ServiceLog.h"
#include "Services/FacebookLib.h"
#include "Services/QelCloud.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/TextFormat.h"
#include "Tessam/ValueFunctions.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr f32 kSlotHeight = 128.0f;   // the vertical space of one record
constexpr f32 kRowHeight = 80.0f;     // the drawn height of a row
constexpr f32 kListTop = 64.0f;       // the first slot lies this far below the list's top
constexpr i32 kSpareRows = 8;         // rows in the pool beyond those that fit
constexpr f32 kFetchReach = 64.0f;    // pictures are fetched within this many slots of the view
constexpr f32 kReleaseReach = 80.0f;  // and released beyond this many
constexpr f32 kPlayerSlot = 3.0f;     // the player's row is brought to the third slot
constexpr f32 kListFadeRate = 4.0f;   // per second, the list fading in once logged in
constexpr f32 kListFadeOutSeconds = 0.3f;
constexpr f32 kPageFadeSeconds = 0.2f;
constexpr f32 kScrollBarWidth = 12.0f;
constexpr f32 kMaskWidthExtra = 24.0f;
constexpr f32 kLogoDrop = 32.0f;
constexpr f32 kPromptGap = 24.0f;
constexpr f32 kConnectGap = 80.0f;
constexpr f32 kSkinIconSize = 44.0f;
constexpr f32 kNameIndent = 44.0f;   // the name and icons start this far right of the picture
constexpr f32 kCashColumn = 220.0f;  // the cash column, right of the name's start
constexpr f32 kRowsWidth = 280.0f;   // the width the row content is centred with
constexpr i32 kNameBoxLeft = 4;      // the name box starts this far right of its position
constexpr i32 kRankGap = 8;          // between the rank's right end and the picture
constexpr i32 kRankHeight = 48;
constexpr i32 kRankNarrowest = 24;
const wchar_t* const kWidestRank = L"999.";  // the rank column holds this at the names' size
constexpr f32 kCashIconScale = 0.8f;
constexpr f32 kMargin = 8.0f;
constexpr i32 kShaderHidden = 0;
constexpr i32 kShaderTextured = 1;
constexpr i32 kButtonId = 1;
constexpr u32 kPlayerScoreColour = 0xFFFFD146;
constexpr u32 kFriendScoreColour = 0xFF46C9FF;
const wchar_t* const kInviteMessage = L"Play Skarvo Vantor!";

f32 Clamp01(f32 v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

f32 ClampF(f32 v, f32 lo, f32 hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

const CString<wchar_t>& Text(const wchar_t* key) {
    return GameStrings::Instance()->Get(key);
}

CString<wchar_t> IdText(u64 id) {
    CString<wchar_t> s;
    s.Format(L"%llu", static_cast<unsigned long long>(id));
    return s;
}

CString<wchar_t> Grouped(i32 value) {
    CString<wchar_t> s;
    FormatGroupedNumber(value, s, L",");
    return s;
}

void SetupBox(TextBox& t, VertexBuffer* vb, Font* font, u32 alignment, i32 x, i32 y, i32 w, i32 h) {
    t.SetVertexBuffer(vb);
    t.SetFont(font);
    t.SetAlignment(alignment);
    t.SetBounds(x, y, w, h);
}

// A text wider than its box is drawn smaller, about its alignment's anchor, so that it fits.
void ShrinkToFit(TextBox& t) {
    // A box 100 wide holding text that measures 125 gets scale 0.8; text measuring 90, or an empty
    // text measuring 0, keeps scale 1.
    const i32 w = t.MeasureText(t.GetText().GetBuffer());
    t.SetScale(w > t.GetWidth() && w > 0 ? static_cast<f32>(t.GetWidth()) / static_cast<f32>(w) : 1.0f);
}

// Nothing of the text is drawn outside the rectangle (scene coordinates; the box is moved by
// its position alone). A friend's name can stack marks up through the rows above.
void ClipTo(TextBox& t, f32 left, f32 top, f32 width, f32 height) {
    Vector3 at;
    t.GetPosition(at);
    // The rectangle is turned into the box's own coordinates and shrunk to whole pixels inside it:
    // left 10 with the box at x 3.5 gives x = ceil(6.5) = 7, and width 100 gives right =
    // floor(106.5) = 106, a clip 99 wide; a rectangle lying wholly before the box gets size 0.
    const f32 x = std::ceil(left - at.x), y = std::ceil(top - at.y);
    const f32 right = std::floor(left + width - at.x), bottom = std::floor(top + height - at.y);
    t.SetClipRect(true, static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(std::max(0.0f, right - x)),
                  static_cast<i32>(std::max(0.0f, bottom - y)));
}

void SetupSprite(Sprite& s, VertexBuffer* vb, const SpriteAnimation& a, f32 anchorX, f32 anchorY) {
    s.SetVertexBuffer(vb);
    s.SetAnimation(a);
    s.SetShader(kShaderTextured);
    s.SetColor(0xFFFFFFFF);
    s.SetAnchor(anchorX, anchorY);
}
}  // namespace

// m_initialised stays -1 until Init ends, and Tick and Draw do nothing until then.
FriendList::FriendList()
    : m_vertexBuffer(nullptr),
      m_rankFont(nullptr),
      m_nameFont(nullptr),
      m_smallFont(nullptr),
      m_initialised(-1),
      m_pageAlpha(0),
      m_listAlpha(0),
      m_active(false),
      m_slotHeight(kSlotHeight),
      m_rowHeight(kRowHeight),
      m_placement(0),
      m_connection(kLoggedOut),
      m_queryState(0),
      m_queryRetry(0),
      m_rowPoolWarned(false) {}

FriendList::~FriendList() {
    // The loader is stopped first, which drops its own pending request and unread result; the
    // pictures the records hold belong to the page and are deleted here.
    m_loader.Stop();
    for (i32 i = 0; i < m_records.GetCount(); i++) {
        delete m_records[i].avatar;
        m_records[i].avatar = nullptr;
    }
}

i32 FriendList::RankColumnWidth(const TextBox& rank, f32 pageWidth) {
    // "999." at the names' size where the page leaves room for it left of the picture (less a
    // margin from the page's edge); never narrower than the old column.
    const f32 room = (pageWidth - kRowsWidth) / 2 - kRowHeight - kRankGap - kMargin;
    const i32 widest = rank.MeasureText(kWidestRank);
    const i32 fits = room > 0 ? static_cast<i32>(room) : 0;
    return std::max(kRankNarrowest, std::min(widest, fits));
}

i32 FriendList::NameColumnWidth(f32 pageWidth) {
    // The name starts kNameIndent right of the picture's centre, which lies half a row left of
    // the centred content; the column ends a margin before the scroll bar.
    f32 nameLeft = (pageWidth - kRowsWidth) / 2 - kRowHeight / 2 + kNameIndent + kNameBoxLeft;
    f32 columnRight = pageWidth - kScrollBarWidth - kMargin;
    f32 w = columnRight - nameLeft;
    return w > 0 ? static_cast<i32>(w) : 0;
}

CString<wchar_t> FriendList::DisplayName(const wchar_t* first, const wchar_t* last) {
    // A missing part counts as empty: a first name alone gives just that name, and both missing
    // give an empty name.
    CString<wchar_t> name(first ? first : L"");
    name.Append(L" ");
    name.Append(last ? last : L"");
    name.TrimRight();  // a friend without a last name gets no trailing blank
    name.TrimLeft();
    return name;
}

void FriendList::Init(VertexBuffer* vb, const Vector3& topLeft, f32 width, f32 height) {
    // A loader that cannot start is only logged: records keep their placeholder and the requests
    // Layout posts are never answered.
    if (!m_loader.IsRunning() && !m_loader.Start())
        plat::SysLog("FRIENDS: the picture loader could not be started; friends keep their placeholder");

    // Children are cleared first; Update then chooses between the connect and invite buttons each
    // frame.
    ClearChildren();
    m_vertexBuffer = vb;
    m_slotHeight = kSlotHeight;
    m_rowHeight = kRowHeight;
    m_connection = kLoggedOut;
    m_queryState = 0;
    m_queryRetry = 0;
    m_placement = 0;
    m_pageAlpha = 0;
    m_listAlpha = 0;
    m_active = false;
    SetFlags(kUITick | kUIUpdate | kUIDraw);
    m_lastTouch = Vector3(0, 0, 0);
    m_scroll.Reset();

    SetupSprite(m_networkLogo, vb, GetSpriteRect("network_logo"), 0.5f, 0.5f);
    m_networkLogo.SetAlpha(1);
    SetupText(m_prompt, vb, "white_text_38", TEXTALIGN_CENTER | TEXTALIGN_TOP, -256, 0, 512, 64);
    m_prompt.SetShader(kShaderTextured);
    m_prompt.SetAlpha(1);
    m_prompt.SetText(Text(L"CompeteWithFriends").GetBuffer());

    m_scrollBar.Setup(vb);

    m_connectButton.Setup(vb, GetSpriteRect("facebook_connect_button"), Vector3(0, 0, 0), kButtonId);
    AddChild(&m_connectButton, kUIAll);
    m_inviteButton.Setup(vb, GetSpriteRect("invite_friends_button"), Vector3(0, 0, 0), kButtonId);

    m_tilePicture = InsetAnimation(GetSpriteRect("background_tile_purple_medium"), 1, 1, 1, 1);
    m_lightTilePicture = InsetAnimation(GetSpriteRect("background_tile_purple_light"), 1, 1, 1, 1);
    m_thumbsUpPicture = GetSpriteRect("thumbsup_button");
    m_avatarPlaceholder = GetSpriteRect("friend_icon");
    m_rankFont = m_nameFont = m_smallFont = FindFont("white_text_38");

    // Every record gives its row back before the pool is rebuilt.
    for (i32 i = 0; i < m_records.GetCount(); i++)
        m_records[i].row = nullptr;
    m_rows.Clear();
    SpriteAnimation cash = GetSpriteRect("cash");
    SpriteAnimation skins = GetSpriteRect("friend_skin_icons");
    // One row per slot that fits plus spares: a page 600 high gets 4 rows (600 / 128, truncated)
    // and 8 spares, 12 in all. Layout frees a row only when its walk reaches the record holding
    // it, so rows held further down still count while new ones are bound.
    i32 n = static_cast<i32>(height / kSlotHeight) + kSpareRows;
    for (i32 i = 0; i < n; i++) {
        FriendRow& row = m_rows.AddDefault();
        SetupSprite(row.background, vb, m_tilePicture, 0, 0);
        SetupSprite(row.cashIcon, vb, cash, 1, 0);
        row.cashIcon.SetSize(kCashIconScale * cash.width, kCashIconScale * cash.height);
        SetupSprite(row.avatar, vb, m_avatarPlaceholder, 0.5f, 0.5f);
        SetupSprite(row.skinIcon, vb, skins, 0, 0);
        row.skinIcon.SetSize(kSkinIconSize, kSkinIconSize);
        // Its box is placed with the page (RankColumnWidth).
        SetupBox(row.rankText, vb, m_rankFont, TEXTALIGN_RIGHT | TEXTALIGN_MIDDLE, 0, 0, 0, 0);
        // A name longer than its column ends in "..." short of the scroll bar (its box is
        // placed with the page).
        SetupBox(row.nameText, vb, m_nameFont, TEXTALIGN_LEFT | TEXTALIGN_TOP, 0, 0, 0, 0);
        row.nameText.SetEllipsis(true);
        SetupBox(row.scoreText, vb, m_smallFont, TEXTALIGN_LEFT | TEXTALIGN_TOP, 4, 6, 210, 32);
        SetupBox(row.cashText, vb, m_smallFont, TEXTALIGN_LEFT | TEXTALIGN_TOP, 4, 6, 128, 64);
        TextBox* texts[4] = {&row.rankText, &row.nameText, &row.scoreText, &row.cashText};
        for (TextBox* t : texts)
            t->SetPixelSnap(false);
        row.inUse = false;
    }
    m_rowPoolWarned = false;
    // Place runs after the pool is built because it sizes each row's rank and name boxes;
    // m_initialised becomes 0 only after both, enabling Tick and Draw.
    Place(topLeft, width, height);
    m_initialised = 0;
}

void FriendList::Place(const Vector3& topLeft, f32 width, f32 height) {
    FollowGameArea(m_screenMin, m_screenMax);  // the camera's own area, whatever the scroll
    m_size = Vector3(width, height, 0);
    m_position = topLeft;
    m_frame.Init(m_vertexBuffer, topLeft, width, height, kMaskWidthExtra);
    const f32 halfLogo = static_cast<f32>(m_networkLogo.GetAnimation().height) / 2;
    // The logo is centred horizontally and hangs kLogoDrop below the top; the prompt and the
    // connect button are stacked below its lower edge.
    const Vector3 logoAt(topLeft.x + width / 2, topLeft.y + halfLogo + kLogoDrop, topLeft.z);
    m_networkLogo.SetPosition(logoAt);
    m_prompt.SetPosition(logoAt + Vector3(0, halfLogo + kPromptGap, 0));
    m_scrollBar.SetRect(topLeft.x + width - kScrollBarWidth, topLeft.y, kScrollBarWidth, height);
    m_connectButton.SetPosition(logoAt + Vector3(0, halfLogo + kConnectGap, 0), 0.5f, 0);
    // The name column ends short of the scroll bar, wherever the page's width puts it; the rank
    // column reaches left from the picture as far as its widest rank needs.
    const i32 rankWidth = m_rows.IsEmpty() ? 0 : RankColumnWidth(m_rows[0].rankText, width);
    for (i32 i = 0; i < m_rows.GetCount(); i++) {
        m_rows[i].nameText.SetBounds(kNameBoxLeft, static_cast<i32>(-kRowHeight / 2), NameColumnWidth(width),
                                     static_cast<i32>(kRowHeight - 24));
        // The box spans rankWidth and ends kRankGap left of the text's position, which PlaceRow
        // sets at the picture's left edge, so right-aligned ranks end just before the picture.
        m_rows[i].rankText.SetBounds(-kRankGap - rankWidth, -kRankHeight / 2, rankWidth, kRankHeight);
        // New bounds change the width, so each rank's shrink is recomputed.
        ShrinkToFit(m_rows[i].rankText);
    }
}

void FriendList::SetActive(bool active) {
    // Only a change to active asks for the friends' records again and uploads the player's data; a
    // repeated call with true does neither.
    if (active && !m_active) {
        m_queryState = 0;  // the friends' records are asked again
        UploadUserData();
    }
    m_active = active;
    // An inactive page keeps ticking, updating and drawing so its fade-out can run.
    SetFlags(active ? kUIAll : (kUITick | kUIUpdate | kUIDraw));
}

// ---------------------------------------------------------------------------------------------
// Records

i32 FriendList::RecordIndex(const FriendRecord& r) const {
    // Identity, not content: the index of r within m_records, or -1. This index is the key picture
    // requests carry, and it holds because records are freed in place, never removed.
    for (i32 i = 0; i < m_records.GetCount(); i++)
        if (&m_records[i] == &r)
            return i;
    return -1;
}

FriendRecord* FriendList::FindRecordById(u64 id) {
    if (id == FriendRecord::kNoId)
        return nullptr;
    // The map may be stale, since records are freed and reused between rebuilds in MergeFriends,
    // so a hit counts only when the record there still has the id; otherwise every record is
    // scanned.
    i32 h = m_recordIndex.Find(id);
    if (h != -1) {
        i32 i = m_recordIndex.Get(h);
        if (i >= 0 && i < m_records.GetCount() && m_records[i].id == id)
            return &m_records[i];
    }
    for (i32 i = 0; i < m_records.GetCount(); i++)
        if (m_records[i].id == id)
            return &m_records[i];
    return nullptr;
}

void FriendList::ReleaseAvatar(FriendRecord& r) {
    delete r.avatar;
    r.avatar = nullptr;
    r.pictureFailed = false;
    // A queued request for this record is dropped; one already downloading becomes stale and its
    // picture is discarded. pictureFailed is cleared so Layout may ask again.
    m_loader.Cancel(RecordIndex(r));
}

void FriendList::UnbindRow(FriendRecord& r) {
    if (r.row)
        r.row->inUse = false;
    r.row = nullptr;
}

void FriendList::FillRecord(FriendRecord& r, i32 kind, const CString<wchar_t>& name, u64 id, i32 best,
                            i32 cash, i32 skin) {
    if (r.id != id || r.kind != kind)
        ReleaseAvatar(r);  // another person's picture must not stay on this record
    r.name = name;
    r.id = id;
    r.best = best;
    r.cash = cash;
    r.skin = GameData::Instance()->ClampSkinIndex(skin);
    r.kind = kind;
    r.slotHeight = m_slotHeight;
    r.visible = false;
    // FillRow runs when a row is bound, so giving the row back here makes the new values show on
    // the next Layout.
    UnbindRow(r);
    // The placeholder face, drawn until a downloaded picture arrives in r.avatar.
    r.picture = GetSpriteRect("player_icon");
}

void FriendList::FillPlayer(const CString<wchar_t>& name, u64 id) {
    StatData stat = *SaveState::Instance()->GetStatData();
    UserData user = *SaveState::Instance()->GetUserData();
    // Record 0 is always the player's; it is created on first use.
    if (m_records.IsEmpty())
        m_records.AddDefault();
    FillRecord(m_records[0], FriendRecord::kPlayer, name, id, stat.bestScore, user.cash, user.skin);
}

void FriendList::FreeRecord(FriendRecord& r) {
    ReleaseAvatar(r);
    UnbindRow(r);
    // The record stays in m_records as free, keeping every index (and so every picture key) of the
    // records after it; MergeFriends reuses such slots.
    r.kind = FriendRecord::kFree;
    r.name.Clear();
    r.id = FriendRecord::kNoId;
    r.best = r.cash = r.skin = 0;
    r.visible = false;
}

// ---------------------------------------------------------------------------------------------
// Update

void FriendList::UpdateConnection() {
    m_connection = kLoggedOut;
    if (FacebookLib::Instance()->IsLoggedIn() && gFacebookMonitor.GetLoginState() == 2)
        m_connection = gFacebookMonitor.GetFriendsState() == 2 ? kFriendsReceived : kLoggedIn;
}

bool FriendList::MergeFriends() {
    bool changed = false;
    FacebookLib* fb = FacebookLib::Instance();
    u64 player = m_records[0].id;
    // The id index is rebuilt from scratch each merge, so it reflects records freed or refilled
    // since the last one.
    m_recordIndex.RemoveAll();
    for (i32 i = 0; i < m_records.GetCount(); i++)
        if (m_records[i].id != FriendRecord::kNoId)
            m_recordIndex.Insert(m_records[i].id, i);

    HashMap<u64, i32>& current = m_friendIds;
    current.RemoveAll();
    i32 count = fb->GetFriendCount();
    for (i32 f = 0; f < count; f++) {
        const FacebookUser* user = fb->RefFriend(f);
        // Missing entries, friends without an id and the player's own id are skipped; an id listed
        // twice gets one record, since the second finds the first in the index.
        if (!user || user->GetId() == FriendRecord::kNoId || user->GetId() == player)
            continue;
        u64 id = user->GetId();
        current.Insert(id, f);
        if (m_recordIndex.Find(id) != -1)
            continue;
        FriendRecord* slot = nullptr;
        // A free slot is searched from 1 because record 0 is the player's; only when none is free
        // does the array grow. BuildOrder runs after this in Update, so m_order is rebuilt before
        // any use.
        for (i32 i = 1; i < m_records.GetCount() && !slot; i++)
            if (m_records[i].kind == FriendRecord::kFree && m_records[i].id == FriendRecord::kNoId)
                slot = &m_records[i];
        if (!slot)
            slot = &m_records.AddDefault();
        FillRecord(*slot, FriendRecord::kFriend, DisplayName(user->GetFirstName(), user->GetLastName()), id,
                   0, 0, 0);
        m_recordIndex.Insert(id, RecordIndex(*slot));
        changed = true;
    }
    // Friends the library no longer lists lose their record, picture and row.
    for (i32 i = 0; i < m_records.GetCount(); i++) {
        FriendRecord& r = m_records[i];
        if (r.kind == FriendRecord::kFriend && current.Find(r.id) == -1) {
            m_recordIndex.RemoveKey(r.id);
            FreeRecord(r);
            changed = true;
        }
    }
    return changed;
}

void FriendList::UpdateQuery(bool friendSetChanged) {
    // m_queryState: 0 means ask, 1 asked and waiting, 2 answered or nothing to ask. A changed
    // friend set asks again.
    if (friendSetChanged && m_queryState != 0)
        m_queryState = 0;
    // A failed query waits for m_queryRetry, which Tick counts down, before the next ask.
    if (m_queryState == 0 && m_connection == kFriendsReceived && m_queryRetry <= 0) {
        ArrayFixed<CString<wchar_t>> ids;
        // Only friends' ids are asked; the player's own row follows the local save instead.
        for (i32 i = 0; i < m_records.GetCount(); i++)
            if (m_records[i].kind == FriendRecord::kFriend)
                ids.Add(IdText(m_records[i].id));
        if (ids.IsEmpty()) {
            m_queryState = 2;  // no friends play yet: nothing to ask
            return;
        }
        CloudObject request;
        ReadUserData(CString<wchar_t>(L"UserData"), &request);
        QelCloud::Instance()->Query(request, CString<wchar_t>(L"userid"), ids, &gCloudMonitor);
        m_queryState = 1;
    }
    if (m_queryState != 1)
        return;
    switch (gCloudMonitor.GetQueryState()) {
        case 2:  // answered: the records are complete now
            ReadCloudRecords();
            gCloudMonitor.ResetQuery();
            m_queryState = 2;
            break;
        case 3: {
            CString<wchar_t> error = gCloudMonitor.GetQueryError();
            plat::SysLog(
                "FRIENDS: the friends' cloud records could not be read (%ls); asking again in %.0f s",
                error.GetBuffer(), static_cast<double>(kQueryRetrySeconds));
            gCloudMonitor.ResetQuery();
            m_queryRetry = kQueryRetrySeconds;
            m_queryState = 0;
            break;
        }
        case 1:  // still on its way
            break;
        default:  // the query was dropped by someone else: ask again
            m_queryState = 0;
            break;
    }
}

void FriendList::ReadCloudRecords() {
    const CString<wchar_t> kUserId(L"userid"), kBest(L"bestscore"), kCash(L"cash"), kSkin(L"skin");
    u64 player = m_records[0].id;
    i32 n = gCloudMonitor.GetRecordCount();
    i32 unreadable = 0;
    for (i32 i = 0; i < n; i++) {
        CloudObject o = gCloudMonitor.GetRecord(i);
        u64 id;
        if (!ParseCloudU64(o.Get(kUserId), &id)) {
            unreadable++;
            continue;
        }
        // The player's own cloud record is ignored, as are ids with no friend record.
        if (id == player)
            continue;
        FriendRecord* r = FindRecordById(id);
        if (!r || r->kind != FriendRecord::kFriend)
            continue;
        i32 v;
        // Within one page's life the cloud only ever raises a friend's best and cash.
        if (ParseCloudCount(o.Get(kBest), &v) && v > r->best)
            r->best = v;
        if (ParseCloudCount(o.Get(kCash), &v) && v > r->cash)
            r->cash = v;
        if (ParseCloudCount(o.Get(kSkin), &v))
            r->skin = GameData::Instance()->ClampSkinIndex(v);
        // A bound row is refilled at once, since Layout fills rows only when it binds them.
        if (r->row)
            FillRow(*r, *r->row);
    }
    if (unreadable)
        plat::SysLog("FRIENDS: %d cloud record(s) without a readable userid were skipped", unreadable);
}

void FriendList::CollectAvatar() {
    // Stale pictures are freed first, here on the main thread where textures may be deleted.
    m_loader.DeleteDiscarded();
    u64 id;
    i32 key;
    ITexture* texture;
    if (!m_loader.TakeResult(&id, &key, &texture))
        return;
    FriendRecord* r = (key >= 0 && key < m_records.GetCount()) ? &m_records[key] : nullptr;
    // Stored only when the record still belongs to the user whose picture this is.
    if (!r || r->id != id || r->kind == FriendRecord::kFree || r->avatar) {
        delete texture;
        return;
    }
    if (!texture) {
        // pictureFailed stops Layout from asking again for this record until ReleaseAvatar clears
        // it.
        r->pictureFailed = true;
        plat::SysLog("FRIENDS: a profile picture could not be loaded; the placeholder stays");
        return;
    }
    r->avatar = texture;
}

void FriendList::BuildOrder() {
    m_order.RemoveAll();
    // An insertion sort into descending best: with bests 300 (player), 500, 300 the order is the
    // 500 friend, the player, then the other 300 friend.
    for (i32 i = 0; i < m_records.GetCount(); i++) {
        FriendRecord* r = &m_records[i];
        if (r->kind == FriendRecord::kFree)
            continue;
        // Before the first entry with a lower best: equal scores keep their record order.
        i32 at = m_order.GetCount();
        for (i32 k = 0; k < m_order.GetCount(); k++)
            if (m_order[k]->best < r->best) {
                at = k;
                break;
            }
        m_order.InsertAt(at, r);
    }
}

f32 FriendList::GetTotalHeight() const {
    // Sums the slot heights of the ordered records, free records excluded.
    f32 total = 0;
    for (i32 i = 0; i < m_order.GetCount(); i++)
        total += m_order[i]->slotHeight;
    return total;
}

FriendRow* FriendList::FindFreeRow() {
    for (i32 i = 0; i < m_rows.GetCount(); i++)
        if (!m_rows[i].inUse)
            return &m_rows[i];
    return nullptr;
}

void FriendList::FillRow(FriendRecord& r, FriendRow& row) {
    // Only what comes from the record is set here; positions, alphas and the rank text are set in
    // PlaceRow.
    bool player = r.kind == FriendRecord::kPlayer;
    row.inUse = true;
    row.background.SetAnimation(player ? m_lightTilePicture : m_tilePicture);
    row.skinIcon.SetFrame(r.skin);
    row.skinIcon.SetSize(kSkinIconSize, kSkinIconSize);
    row.nameText.SetFont(m_nameFont);
    row.nameText.SetTextColor(0xFFFFFFFF);
    row.nameText.SetAlignment(TEXTALIGN_LEFT | TEXTALIGN_TOP);
    row.nameText.SetText(r.name.GetBuffer());
    row.scoreText.SetFont(m_smallFont);
    row.scoreText.SetTextColor(player ? kPlayerScoreColour : kFriendScoreColour);
    // A friend without a best shows the table's "NoScore" text, shrunk to its box like a long
    // score.
    row.scoreText.SetText(r.best > 0 ? Grouped(r.best).GetBuffer() : Text(L"NoScore").GetBuffer());
    ShrinkToFit(row.scoreText);
    row.cashText.SetFont(m_smallFont);
    // Cash shows only with a best score; an empty cash text also keeps Draw from drawing the cash
    // icon.
    row.cashText.SetText(r.best > 0 && r.cash > 0 ? Grouped(r.cash).GetBuffer() : L"");
}

void FriendList::PlaceRow(FriendRecord& r, FriendRow& row, i32 rank, f32 top) {
    f32 x = m_position.x, z = m_position.z, h = r.slotHeight;
    // ax, ay is the picture's centre: half a row left of the centred content, and mid-way down the
    // drawn row, which sits centred in its slot. With x 0, width 640 and top 100: ax = 180 - 40 =
    // 140, ay = 100 + 24 + 40 = 164.
    f32 d = m_rowHeight / 2;
    f32 ax = x + (m_size.x - kRowsWidth) / 2 - d;
    f32 ay = top + (h - m_rowHeight) / 2 + d;

    row.background.SetSize(m_size.x, m_rowHeight);
    row.background.SetPosition(Vector3(x, top + (h - m_rowHeight) / 2, z));
    row.background.SetAlpha(1);

    SpriteAnimation face = r.avatar ? SpriteAnimation(r.avatar) : r.picture;
    row.avatar.SetAnimation(face);
    i32 larger = face.width > face.height ? face.width : face.height;
    // The picture's longer side is fitted to the row height: 200 by 150 gives scale 80 / 200 =
    // 0.4; a picture with no size keeps 1.
    f32 s = larger > 0 ? m_rowHeight / static_cast<f32>(larger) : 1.0f;
    row.avatar.SetScale(s, s);
    row.avatar.SetPosition(Vector3(ax, ay + 1, z));
    row.avatar.SetAlpha(1);

    CString<wchar_t> rankText;
    rankText.Format(L"%d.", rank);
    // The rank is remeasured only when it changes, since a record's rank moves with the order.
    if (row.rankText.GetText() != rankText) {
        row.rankText.SetText(rankText.GetBuffer());
        ShrinkToFit(row.rankText);
    }
    // ax - d is the picture's left edge; the rank box's bounds end kRankGap before it.
    row.rankText.SetPosition(Vector3(ax - d, ay, z));
    row.rankText.SetAlpha(1);
    row.nameText.SetPosition(Vector3(ax + kNameIndent, ay, z));
    row.nameText.SetAlpha(1);

    // The skin icon sits on the row's bottom edge at the name's indent; the cash column shares its
    // height.
    Vector3 skinAt(ax + kNameIndent, ay + d - kSkinIconSize, z);
    row.skinIcon.SetPosition(skinAt);
    Vector3 cashAt(ax + kNameIndent + kCashColumn, skinAt.y, z);
    row.cashIcon.SetPosition(cashAt);
    row.cashIcon.SetAlpha(1);
    row.scoreText.SetPosition(Vector3(skinAt.x + kSkinIconSize, skinAt.y, z));
    row.scoreText.SetAlpha(1);
    row.cashText.SetPosition(cashAt);
    row.cashText.SetAlpha(1);

    // The name (an outside account's text) stays on its tile; the row's own texts, whose
    // descenders may reach below the tile, in the record's slot.
    ClipTo(row.nameText, x, top + (h - m_rowHeight) / 2, m_size.x, m_rowHeight);
    for (TextBox* t : {&row.rankText, &row.scoreText, &row.cashText})
        ClipTo(*t, x, top, m_size.x, h);
}

void FriendList::Layout() {
    f32 t = m_position.y, height = m_size.y, total = GetTotalHeight();
    f32 a = 0;
    for (i32 i = 0; i < m_order.GetCount(); i++) {
        FriendRecord& r = *m_order[i];
        f32 h = r.slotHeight;
        // c is the slot's top: the list's top, the scroll offset, the slots above and the kListTop
        // margin.
        f32 c = t + m_scroll.GetShown() + a + kListTop;
        // v is how much of the slot lies in view: with t 0, height 600 and h 128, a slot at c =
        // -50 shows 78 and one at c = 650 gives -50. A negative v measures the distance out of
        // view.
        f32 v = c <= t ? c + h - t : t + height - c;
        r.visible = v > 0;

        // The fetch reach (64 slots) is shorter than the release reach (80), so a picture near
        // either edge does not flip between release and request. Only one request is out at a
        // time, hence the IsBusy gate.
        if (v < -kReleaseReach * h && r.avatar)
            ReleaseAvatar(r);
        else if (v > -kFetchReach * h && r.id != FriendRecord::kNoId && !r.avatar && !r.pictureFailed &&
                 !m_loader.IsBusy())
            m_loader.Request(r.id, RecordIndex(r));

        // m_placement 1 asks for one scroll that brings the player's row to the kPlayerSlot slot;
        // 2 means done. Example: player tenth, a = 1152, h = 128: target 384 - 1280 = -896, kept
        // within height - total and 0; a list shorter than the page does not scroll.
        if (m_placement == 1 && r.kind == FriendRecord::kPlayer) {
            m_placement = 2;
            if (height < total)
                m_scroll.SetTarget(ClampF(kPlayerSlot * m_slotHeight - (a + h), height - total, 0));
        }

        if (!r.visible) {
            // Rows are freed as the walk reaches them, so a row freed early can serve a record
            // further down.
            UnbindRow(r);
        } else {
            if (!r.row) {
                FriendRow* row = FindFreeRow();
                if (!row) {
                    // Cannot happen with the pool's spare rows; the record is simply not drawn.
                    if (!m_rowPoolWarned)
                        plat::SysLog("FRIENDS: no free row for a visible record; it is skipped");
                    m_rowPoolWarned = true;
                    a += h;
                    continue;
                }
                r.row = row;
                FillRow(r, *row);
            }
            r.row->inUse = true;
            // Ranks follow the order: the first ordered record is rank 1.
            PlaceRow(r, *r.row, i + 1, c);
        }
        a += h;
    }
}

void FriendList::Update() {
    // Record changes and the picture requests that name them move together.
    ScopedLock hold(m_loader.GetLock());
    // The names laid out below draw the characters the fonts lack from faces opened once.
    FallbackGlyphs::Batch names;
    UpdateConnection();
    if (m_records.IsEmpty()) {
        // From here on record 0 exists, so the code below can read m_records[0]; a new player
        // record also asks Layout for the initial scroll.
        FillPlayer(Text(L"FriendListPlayer"), FriendRecord::kNoId);
        m_placement = 1;
    }

    bool friendSetChanged = false;
    if (m_connection == kLoggedOut) {
        m_networkLogo.SetShader(kShaderTextured);
        m_prompt.SetShader(kShaderTextured);
        // Logged out: the logo, prompt and connect button show; logged in: the invite button
        // replaces them.
        AddChild(&m_connectButton, kUIAll);
        RemoveChild(&m_inviteButton);
    } else {
        m_networkLogo.SetShader(kShaderHidden);
        m_prompt.SetShader(kShaderHidden);
        RemoveChild(&m_connectButton);
        AddChild(&m_inviteButton, kUIAll);
        // The player's record takes the social account's name and id once, on the first update
        // after login.
        if (m_records[0].id == FriendRecord::kNoId) {
            const FacebookUser* me = FacebookLib::Instance()->RefUser();
            FillPlayer(DisplayName(me->GetFirstName(), me->GetLastName()), me->GetId());
            m_placement = 1;
        }
        if (m_connection == kFriendsReceived)
            friendSetChanged = MergeFriends();
        // The query is tended while logged in, even before the friends arrive, but it asks only
        // once they have.
        UpdateQuery(friendSetChanged);
    }
    if (m_connection < kFriendsReceived) {
        // Without a received friend list no friend record stays; freed records keep their places
        // for reuse.
        for (i32 i = 0; i < m_records.GetCount(); i++)
            if (m_records[i].kind == FriendRecord::kFriend)
                FreeRecord(m_records[i]);
    }
    // After logout the player falls back to the placeholder name and no id.
    if (m_connection == kLoggedOut && m_records[0].id != FriendRecord::kNoId) {
        FillPlayer(Text(L"FriendListPlayer"), FriendRecord::kNoId);
        m_placement = 1;
    }

    // The player's row follows the saved records.
    {
        FriendRecord& me = m_records[0];
        StatData stat = *SaveState::Instance()->GetStatData();
        UserData user = *SaveState::Instance()->GetUserData();
        if (me.best != stat.bestScore || me.cash != user.cash ||
            me.skin != GameData::Instance()->ClampSkinIndex(user.skin)) {
            // The name is copied first because FillPlayer overwrites this record's name from its
            // argument.
            CString<wchar_t> name = me.name;
            FillPlayer(name, me.id);
        }
    }

    // A collected picture is in place before Layout places rows, and the order is rebuilt before
    // Layout walks it.
    CollectAvatar();
    BuildOrder();
    Layout();

    // Anchored at (1, 1), a margin inside the game area's right and bottom, measured from the
    // page's left.
    m_inviteButton.SetPosition(
        Vector3(m_position.x + (m_screenMax.x - m_screenMin.x) - kMargin, m_screenMax.y - kMargin, 0), 1, 1);
}

// ---------------------------------------------------------------------------------------------
// Tick, input, drawing

void FriendList::Tick(f32 step) {
    if (m_initialised < 0)
        return;
    if (m_connection >= kLoggedIn)
        m_listAlpha += (1 - m_listAlpha) * kListFadeRate * step;
    else
        m_listAlpha -= step / kListFadeOutSeconds;
    m_listAlpha = Clamp01(m_listAlpha);
    m_pageAlpha = Clamp01(m_pageAlpha + (m_active ? step : -step) / kPageFadeSeconds);
    if (m_queryRetry > 0)
        m_queryRetry -= step;

    f32 t = m_position.y, height = m_size.y, total = GetTotalHeight();
    // The scroll range leaves one extra slot below the last: total 1280 and height 600 give 808; a
    // list that fits gets 0.
    f32 range = total + kSlotHeight - height;
    m_scroll.Tick(step, range > 0 ? range : 0, height);
    m_scrollBar.SetRange(t, t + total);
    // The bar's position follows the shown scroll offset, negated.
    m_scrollBar.SetPosition(t - m_scroll.GetShown());
    m_scrollBar.Update(step);
}

bool FriendList::OnInput(const UIInputEvent* event) {
    if (!m_active)
        return false;
    // Button clicks are polled on any input the active page receives.
    if (m_connectButton.GetClicked()) {
        m_connectButton.ResetClick();
        if (!FacebookLib::Instance()->IsLoggedIn())
            FacebookLib::Instance()->Login(true, &gFacebookMonitor);
    }
    if (m_inviteButton.GetClicked()) {
        // The invite goes to every friend the library lists; the click consumes the event.
        m_inviteButton.ResetClick();
        Array<u64> ids;
        FacebookLib* fb = FacebookLib::Instance();
        i32 count = fb->GetFriendCount();
        for (i32 f = 0; f < count; f++)
            if (const FacebookUser* user = fb->RefFriend(f))
                ids.Add(user->GetId());
        fb->SendRequestTo(ids, CString<wchar_t>(kInviteMessage));
        StatData stat = *SaveState::Instance()->GetStatData();
        UserData user = *SaveState::Instance()->GetUserData();
        LogEventFacebookAddFriend(stat.roundsPlayed, user.runTime, user.installTime, Time_GetSeconds());
        return true;
    }
    // Key events carry no point; every other event updates the last touch.
    if (event && event->type != kInputKeyDown && event->type != kInputKeyUp && event->type != kInputTyped)
        m_lastTouch = StatsScroll::ScenePoint(event->x, event->y);
    return m_scroll.OnEvent(event, m_position.y, m_position.y + m_size.y);
}

void FriendList::Draw(Renderer* renderer) {
    if (m_initialised < 0)
        return;
    f32 a = m_pageAlpha, b = m_listAlpha;
    m_frame.DrawBack(renderer, a * b);
    m_connectButton.SetAlpha(a);
    m_inviteButton.SetAlpha(a * b);

    m_frame.DrawMasks(renderer);
    // Names are shaped as they are drawn: the faces stay open for all of them.
    FallbackGlyphs::Batch names;
    // Three passes over all rows: every tile, then every picture and icon, then every text, so no
    // row's tile covers the texts of the row above.
    for (i32 pass = 0; pass < 3; pass++) {
        for (i32 i = 0; i < m_order.GetCount(); i++) {
            FriendRecord& r = *m_order[i];
            if (!r.visible || !r.row)
                continue;
            FriendRow& row = *r.row;
            bool hasCash = !row.cashText.GetText().IsEmpty();
            if (pass == 0) {
                row.background.SetAlpha(a * b);
                row.background.Draw(renderer);
            } else if (pass == 1) {
                row.avatar.SetAlpha(a * b);
                row.avatar.Draw(renderer);
                row.skinIcon.SetAlpha(a * b);
                row.skinIcon.Draw(renderer);
                if (hasCash) {
                    row.cashIcon.SetAlpha(a * b);
                    row.cashIcon.Draw(renderer);
                }
            } else {
                TextBox* texts[3] = {&row.rankText, &row.nameText, &row.scoreText};
                for (TextBox* t : texts) {
                    t->SetAlpha(a * b);
                    t->Draw(renderer);
                }
                if (hasCash) {
                    row.cashText.SetAlpha(a * b);
                    row.cashText.Draw(renderer);
                }
            }
        }
    }
    // The rows' clip ends here; what follows draws outside it.
    StatsFrame::EndClip(renderer);
    m_scrollBar.SetAlpha(a * b * a);
    m_scrollBar.Draw(renderer);
    m_frame.DrawShadows(renderer, a * b);
    // The logo and prompt draw only while Update shows them, which is while logged out.
    if (m_networkLogo.GetShader() != kShaderHidden) {
        m_networkLogo.SetAlpha(a);
        m_prompt.SetAlpha(a);
        m_networkLogo.Draw(renderer);
        m_prompt.Draw(renderer);
    }
}
