// The game's process-wide values and helpers: the random generators, the camera with its view
// and projection, the score and cloud monitors, the pause flag, the tick multiplier and the scene
// request; the functions that turn atlas and font descriptions into resource scripts and look up
// sprite regions; and the save, load and cloud exchange of the player's record.
//
// Game screen space: the camera stands at z = -640 looking along +z; the view is scaled each
// frame so that the visible screen is 1024 world units tall at z = 0, centred on (0, 0), with y
// growing downwards. Screens lay themselves out from GetVisibleScreenRect.
// Depends on: the engine (random numbers, transforms, XML, resources, sprites, fonts) and the
// services (cloud, game network, social network).
#pragma once

#include "Services/FacebookLib.h"
#include "Services/QelCloud.h"
#include "Services/QelGameCenter.h"
#include "Tessam/CString.h"
#include "Tessam/FilePath.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/RNG.h"
#include "Tessam/Transform.h"
#include "Tessam/Vector.h"
#include "Tessam/XML.h"

class AppLayer;
class Font;
class IResource;
class ResourceScript;

struct GameCamera {
    Transform transform;
    f32 depth;
    f32 screenWidth;
    f32 screenHeight;
};

// The camera's distance from the screen plane, and the projection's near divisor and far distance.
constexpr f32 kCameraDepth = 640.0f;
constexpr f32 kNearDivisor = 100.0f;
constexpr f32 kFarDistance = 8000.0f;
// The visible screen's height in world units at the screen plane.
constexpr f32 kScreenWorldHeight = 1024.0f;
// The game area: the part of the window the game is laid out in, centred in it. It is as tall as
// the backdrop art (1024 units) and as wide as the window allows, between the narrowest width
// that still holds the whole ramp, its tricks and the head-up display (the 2:3 window's) and
// the art's own width (1024 units). A window narrower than 2:3 shrinks the picture to keep that
// width; what is left of the window around the area is a frame drawn from the backdrop's edges.
constexpr f32 kGameAreaMinWidth = kScreenWorldHeight * 2.0f / 3.0f;
constexpr f32 kGameAreaMaxWidth = 1024.0f;

extern RNGTwister gGameRNG;  // layouts and rules; seeded by the scene director's start
extern FastRNG gFastRNG;     // per-tick visual randomness
extern GameCamera gCamera;
extern Transform gViewTransform;  // rebuilt every frame by the scene director
extern Transform gProjection;     // built once by the scene director's start
extern ScoreMonitor gScoreMonitor;
extern CloudMonitor gCloudMonitor;  // UploadUserData's saves and the friends page's query
extern XmlDocument gResourcesXml;   // the resource description, filled by LoadXmlResources
// The game's one social-network monitor: logins started by the game pass it as their callback;
// the scene director, the cloud upload, the main menu and the friends page poll it.
extern FacebookMonitor gFacebookMonitor;

// The game pause flag: set when the application leaves the foreground; the menu scene and the
// in-round screen clear it.
void SetGamePaused(bool paused);
bool IsGamePaused();

// The tick multiplier: SetTickMultiplier sets the pending value, ApplyTickMultiplier makes it
// active, GetTickMultiplier returns the active one (1.0 unless something changes it).
void SetTickMultiplier(f32 multiplier);
void ApplyTickMultiplier();
f32 GetTickMultiplier();

// The scene request (0 = none); the scene director serves and clears it. While one is pending,
// input is dropped.
void RequestScene(i32 sceneId);
i32 GetSceneRequest();

// The application services GetAppLayer (GameLayer.h) returns; set by the scene director.
void SetGameAppLayer(AppLayer* appLayer);

// Screen size of the graphics device, as floats.
f32 GetScreenWidthF();
f32 GetScreenHeightF();

// out = source moved by half the screen and back by depth, then inverted: maps screen pixels to
// the world. Used by hit tests and screens that map touches to the world.
void MakeScreenView(const Transform& source, f32 depth, Transform& out);
// Perspective with the eye at depth D from the screen plane, near plane D / k, far plane f.
void BuildPerspective(f32 depth, f32 nearDivisor, f32 farDistance, Transform& out);
// The same with the eye moved by (x, y) from the screen centre.
void BuildOffCentrePerspective(f32 x, f32 y, f32 depth, f32 nearDivisor, f32 farDistance, Transform& out);
// Pixels of the screen a world unit at the screen plane spans for a window of w x h pixels: the
// game area's 1024 units fill the height, unless the window is too narrow for its narrowest width.
f32 GameAreaPixelsPerUnit(f32 w, f32 h);
// The world corners of the game area at the screen plane for the given view: a top left, b bottom
// right. For the game's camera a = (-X, -512, 0), b = (X, 512, 0) with 2X the area's width.
void GetVisibleScreenRect(const Transform& view, Vector<float, 3>& a, Vector<float, 3>& b);
// The world corners of the whole window, game area and frame, the same way.
void GetWindowRect(const Transform& view, Vector<float, 3>& a, Vector<float, 3>& b);
// The camera's own view: the view's rotation and scale without the translation a screen's scroll
// or a shake gives it. What is drawn through it stays where the window is, whatever the scroll.
Transform CameraView(const Transform& view);
// Reads the game area of the game's camera, whatever a screen's scroll, into visibleMin and
// visibleMax; true when it is not what they held (a resized window), so that the screen lays
// itself out again. A window without area (minimised) keeps the last layout: false.
bool FollowGameArea(Vector<float, 3>& visibleMin, Vector<float, 3>& visibleMax);
// The same for the whole window (GetWindowRect of the camera's own view): for what is anchored to
// an edge of the window rather than of the game area.
bool FollowWindow(Vector<float, 3>& windowMin, Vector<float, 3>& windowMax);

// The game's resource description (resources.xml), loaded inline on the first call.
XmlDocument* LoadXmlResources();
// Parses a raw resource's bytes into the document; nothing for a null resource.
void LoadRawXml(IResource* raw, XmlDocument* document);
// The XML in the loaded raw resource of that name, parsed (nothing when it is not loaded).
void ReadLoadedXml(const char* rawName, XmlDocument* document);
// One texture resource named after the atlas image and one one-frame animation a sprite.
void BuildAtlasScript(XmlDocument* description, ResourceScript* script);
// One raw glyph-data resource and one font resource a font of the font atlas.
void BuildFontScript(XmlDocument* description, ResourceScript* script);
// A copy of the animation resource of that name, or all zeros.
SpriteAnimation GetSpriteRect(const char* name);
// The glyph of a character as a one-frame animation; all zeros for a null font.
SpriteAnimation GetGlyphAnimation(Font* font, u32 character);
// An all-zero animation (draws nothing).
SpriteAnimation ZeroSpriteAnimation();

// The save file's path in the data folder ("skarvo.save").
FilePath GetSaveFilePath();
// Where the process stands with the save file. A stop request before it was first read ends the
// process without touching it (AbandonUnreadSave); after that, the game saves before it ends.
enum class SaveStage : i32 { NotRead, Reading, Read, Abandoned };
SaveStage GetSaveStage();
// From any thread: true when the save file was not read yet and now never will be (LoadGame and
// SaveGame leave it alone from here on); false once its first reading has started.
bool AbandonUnreadSave();
// Back to "not read" (tests only).
void ResetSaveStageForTests();
// While saves are held, SaveGame keeps the records in memory and writes nothing: the shell holds
// them through the start-up, until the game's own resources are all loaded, so that a broken
// installation leaves the save file as it was. Releasing writes what was held back. Main thread.
void HoldSaves(bool hold);
// Resets the records and reads the save file. A file that does not open is renamed aside, with a
// ".other-key-<seconds>" suffix when it was written under another save key, ".damaged-<seconds>"
// when it is damaged (cut short, another version, an unknown record), and the defaults are
// written in its place. The log and an alert say which, and where progress saved earlier with
// the key in use is, when a file set aside before opens with it; the log says too, the first
// time, when the SKARVO_SAVE_KEY override was refused and why. False when the file did not open.
bool LoadGame();
// Writes the whole save file: a temporary file beside it, byte count checked, flushed to disk,
// then renamed over the old one, so the file on disk is always either the old or the new state.
// False when nothing could be written (the old file stays); the log says why every time, and the
// player is told once per run of the game, by an alert with the reason and the folder.
bool SaveGame();
// The logged-in social user's id as unsigned decimal text, the cloud record's "userid".
CString<wchar_t> SocialUserIdText();
// Saves the player's record to the cloud (logged in with user information only).
void UploadUserData();
// Fills a query request for the class "UserData" (exact name): the keys userid, email, bestscore,
// cash and skin with empty values. Any other name leaves the object untouched.
void ReadUserData(const CString<wchar_t>& className, CloudObject* object);
// A cloud record's unsigned decimal (surrounding blanks allowed); false for anything else:
// empty, a sign, letters, more than 64 bits.
bool ParseCloudU64(const CString<wchar_t>& text, u64* out);
// A cloud record's count (best score, cash, skin): a decimal in 0..2^31-1; false otherwise.
bool ParseCloudCount(const CString<wchar_t>& text, i32* out);
