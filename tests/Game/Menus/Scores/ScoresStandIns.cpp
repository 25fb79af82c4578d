// Stand-ins of the high-score screen's tests and fuzzing (implementation).
#include "ScoresStandIns.h"

#include "Game/State/GameData.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/XML.h"

#include <string>

namespace {

const char* kSettings = R"(<Settings>
  <Skins>
    <Skin name="A" res="skin0" cash="0" icon="0" sex="female"/>
    <Skin name="B" res="skin1" cash="100" icon="1"/>
    <Skin name="C" res="skin2" cash="500" icon="2"/>
    <Skin name="D" res="skin12" cash="0" icon="3"/>
  </Skins>
  <Strings>
    <String name="FriendListPlayer">You</String>
    <String name="NoScore">No score</String>
    <String name="CompeteWithFriends">Compete with friends</String>
    <String name="Connecting">Connecting</String>
    <String name="StatBestScore">Best score</String>
    <String name="StatBestCash">Best cash</String>
    <String name="StatBestPerfectCount">Perfect landings</String>
    <String name="StatBestPerfectChain">Perfect chain</String>
    <String name="StatMostFlips">Most flips</String>
    <String name="StatBestInverts">Inverts</String>
    <String name="StatBestQuick">Quick tricks</String>
    <String name="StatBestGrind">Grinds</String>
    <String name="StatBestSlide">Slides</String>
  </Strings>
</Settings>)";

}  // namespace

// Copies the document into an in-memory stream sized to its length, parses it as XML and gives
// GameData the parsed document; the result is whatever GameData::LoadFrom returns.
bool LoadScoresSettings() {
    std::string text = kSettings;
    MemoryStream stream(FilePath(""), static_cast<i32>(text.size()), 0, StreamModeReadWrite);
    stream.Write(text.data(), static_cast<u32>(text.size()));
    // Back to the start so the parse reads the text just written rather than from where the write
    // stopped.
    stream.SetPosition(0);
    XmlDocument doc;
    doc.Load(&stream);
    return GameData::Instance()->LoadFrom(doc);
}

// Each entry gives a picture's name, its size and its frame grid; the screens lay out by these
// sizes, so hit areas match them even though nothing is drawn.
void AddScoresStandInPictures() {
    struct Pic {
        const char* name;
        // friend_skin_icons has four frames in four columns, one frame for each icon index 0 to 3
        // of the four skins in the settings.
        i32 w, h, frames, columns, rows;
    } pics[] = {
        {"stats_button", 240, 80, 1, 1, 1},
        {"facebook_button", 240, 80, 1, 1, 1},
        {"game_center_button", 240, 80, 1, 1, 1},
        {"back_button", 96, 96, 1, 1, 1},
        {"facebook_connect_button", 300, 80, 1, 1, 1},
        {"invite_friends_button", 300, 80, 1, 1, 1},
        {"network_logo", 128, 128, 1, 1, 1},
        {"friend_list_frame_shadow", 64, 64, 1, 1, 1},
        {"player_icon", 128, 128, 1, 1, 1},
        {"friend_icon", 128, 128, 1, 1, 1},
        {"cash", 56, 56, 1, 1, 1},
        {"friend_skin_icons", 64, 64, 4, 4, 1},
        {"spacer", 400, 6, 1, 1, 1},
        {"gamecenter_bg", 256, 256, 1, 1, 1},
        {"background_tile_purple_medium", 64, 64, 1, 1, 1},
        {"background_tile_purple_light", 64, 64, 1, 1, 1},
        {"scroll_bar", 24, 96, 1, 1, 1},
        {"loading_pip", 16, 16, 1, 1, 1},
    };
    ResourceLoader* loader = ResourceLoader::Instance();
    for (const Pic& p : pics) {
        // A name already registered is skipped, so calling this from every test's SetUp adds each
        // picture once per process.
        if (loader->FindResource(p.name))
            continue;
        auto* r = new AnimationResource(p.name, nullptr);
        SpriteAnimation a;
        // No texture and origin 0,0; only the size and the frame grid are set.
        a.Set(nullptr, 0, 0, p.w, p.h, p.frames, p.columns, p.rows);
        r->SetAnimation(a);
        loader->AddResource(r);
    }
}

// Uses a default-constructed vertex format with dynamic usage and no flags.
MemoryVertexBuffer::MemoryVertexBuffer(i32 count) {
    VertexFormat standard;
    Create(count, &standard, USAGE_DYNAMIC, 0);
}

// Keeps the vertices in m_bytes and points the base class's data at them, so Lock and LockRange
// hand out the same storage; the flags are ignored and it always succeeds.
bool MemoryVertexBuffer::Create(i32 count, const VertexFormat* fmt, i32 use, u32) {
    format = *fmt;
    usage = use;
    vertexCount = count;
    stride = fmt->stride;
    // Widened before multiplying so count times stride is computed in size_t; every byte starts at
    // zero.
    m_bytes.assign(static_cast<size_t>(count) * static_cast<size_t>(stride), 0);
    data = m_bytes.data();
    ResetDirty();
    return true;
}
