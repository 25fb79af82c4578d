// assetgen: draws, synthesises and writes every resource of the game into a bundle folder
// (bundle/media/...), which the pack tool then packs. Deterministic: no clocks, no
// unseeded randomness, fixed iteration orders.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace assets {

// ---- palette (one look for the whole game) ----
struct Rgb {
    double r, g, b;
};
Rgb Hex(uint32_t rgb);
namespace pal {
extern const Rgb kInk;      // outlines #1B1530
extern const Rgb kSkyTop;   // #120B2E
extern const Rgb kSkyLow;   // #3A1C6B
extern const Rgb kStands;   // darker violet
extern const Rgb kSpot;     // #FFD36E
extern const Rgb kMagenta;  // #FF3E9A
extern const Rgb kRamp;     // #C9D6EA
extern const Rgb kLip;      // #5B6B8C
extern const Rgb kCoin;     // #FFC83D
extern const Rgb kCyan;     // #2EC4F1
extern const Rgb kLime;     // #8BE04E
extern const Rgb kPanel;    // #24193F
extern const Rgb kWhite;
}  // namespace pal

// ---- deterministic random numbers ----
class Rng {
public:
    explicit Rng(uint32_t seed) : m_state(seed ? seed : 1u) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    double Float() { return (Next() >> 8) * (1.0 / 16777216.0); }
    double Range(double a, double b) { return a + (b - a) * Float(); }

private:
    uint32_t m_state;
};

// ---- drawing ----
struct Image {
    cairo_surface_t* surface = nullptr;
    int w = 0, h = 0;
    Image() = default;
    Image(int width, int height);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& o) noexcept;
    Image& operator=(Image&& o) noexcept;
    ~Image();
    cairo_t* Context() const;  // caller destroys
};

void SetColor(cairo_t* cr, const Rgb& c, double a = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Fill the current path with a vertical gradient (top -> bottom), then stroke it in ink.
void FillVertical(cairo_t* cr, double y0, double y1, const Rgb& top, const Rgb& bottom, bool preserve = true);
void Outline(cairo_t* cr, double width = 3.5);
Rgb Mix(const Rgb& a, const Rgb& b, double t);
Rgb Shade(const Rgb& c, double f);  // f < 1 darker, > 1 lighter
void SoftDisc(cairo_t* cr, double cx, double cy, double radius, const Rgb& c, double alpha);
// count thin triangles from (cx, cy) outwards, evenly round the circle, as one path.
void RaysPath(cairo_t* cr, double cx, double cy, int count, double halfWidth, double length);
// A small half-pipe in side view, as a closed path: decks from left and right at y = top,
// walls of height wall, quarter arcs of the radius, a flat floor of floorWidth, closed down
// to y = bottom. Centred between left and right.
void MiniRampPath(cairo_t* cr, double left, double right, double top, double wall, double radius,
                  double floorWidth, double bottom);

// Icon pictograms, white, drawn in a box centred at (cx, cy) of size s.
enum class Icon {
    Play,
    Trophy,
    ThumbsUp,
    Speaker,
    SpeakerOff,
    Share,
    Back,
    Chart,
    People,
    Controller,
    Check,
    Cross,
    Video,
    Plus,
    Coin
};
void DrawIcon(cairo_t* cr, Icon icon, double cx, double cy, double s, const Rgb& color);

// ---- atlases ----
struct Sprite {
    std::string name;
    Image image;
};
struct Placed {
    std::string name;
    int x, y, w, h;
};
struct Atlas {
    std::string imageName;  // e.g. "ui.png"
    int width = 0, height = 0;
    std::vector<Placed> placed;
    const Placed* Find(const std::string& name) const;
};
// Packs sprites (tallest first) into the smallest image that holds them, writes PNG and description.
Atlas BuildAtlas(const std::string& imageName, std::vector<Sprite>& sprites, const std::string& pngPath,
                 const std::string& xmlPath, const std::string& rootName);

void WritePng(const Image& img, const std::string& path);
void WriteText(const std::string& path, const std::string& text);
void MakeDirs(const std::string& path);

// ---- generators ----
struct SkinInfo {
    std::string name, res, sex, theme;
    int cash = 0;
};
std::vector<SkinInfo> ReadSkins(const std::string& path);

std::vector<Sprite> DrawUiSprites();
std::vector<Sprite> DrawSkinPackSprites(const std::vector<SkinInfo>& skins);
Image DrawFriendSkinIcons(const std::vector<SkinInfo>& skins, int cell);
std::vector<Sprite> DrawStadiumSprites();
Image DrawBackdrop(const std::string& theme);
Image DrawHalfPipe(const std::string& theme);
// What a window wider than the game area shows beside it: the theme's scene beyond the art,
// 512 columns a side, both layers (see Stadium.cpp). Every skin but the stadium has one.
Image DrawBand(const std::string& theme);
Image DrawSkaterSheet(const SkinInfo& skin);
// One pose in cell coordinates (122 x 108, contact point at the bottom-centre), as vectors.
void DrawSkaterPose(cairo_t* cr, const SkinInfo& skin, int frame);
// The first skater in the landing pose, arms out, its contact point at (x, y), tilted and scaled.
void DrawHeroInAir(cairo_t* cr, double x, double y, double angle, double scale);
Image DrawPeopleSheet();
Image DrawLoadingPicture();
Image DrawTutorialHand();

// Skater sheet layout shared by the sheet and the resource description.
constexpr int kSkaterCellW = 122, kSkaterCellH = 108, kSkaterFrames = 15, kSkaterColumns = 8;
// People sheet: 45 types x 2 frames.
constexpr int kPeopleCellW = 32, kPeopleCellH = 40, kPeopleFrames = 90, kPeopleColumns = 16;
// Ramp geometry in the half-pipe image (anchored bottom-centre at world y = 512, 1024 x 512).
constexpr double kLipX = 250, kLipY = 150, kWallBottomY = 178, kArcRadius = 158, kArcCentreX = 92,
                 kFloorY = 336;
// The round's two crowd blocks sit on seating drawn where the game seats them (world y
// below the lip, row spacing, rows): the back block inside the bowl on the backdrops, its rows
// 420, 335 and 250 wide in 28-unit seats, its figures drawn at 0.8; the front block on a stand
// across the half-pipe layer below the floor, figures at full size.
constexpr double kBackRowsTop = kLipY + 108, kBackRowSpacing = 16, kFrontRowsTop = kLipY + 224,
                 kFrontRowSpacing = 20, kSeatWidth = 28;
constexpr int kBackRows = 3, kFrontRows = 5;
constexpr int kBackRowSeats[kBackRows] = {15, 12, 9};

// Sizes the screens' layouts call for (world units = atlas pixels).
// Main menu option grid: 116-unit slots, buttons one slot less a 4-unit gap; the play button
// spans the second and third slots.
constexpr int kGridSlot = 116, kGridButton = 112, kPlayButtonW = 208;
// Main menu column: logo (48 below the top edge), 28 gap, the 140-unit skin card in its
// circle, then the score headers whose lettering starts about 62 above the centre.
constexpr int kLogoH = 196, kSelectCircle = 164, kSkinCard = 140;
// Summary: the replay inset is a 292-unit square centred 128 above the screen's centre;
// the share button is centred 56 below the centre.
constexpr int kReplayInset = 292, kReplayRim = 10, kShareButtonW = 128, kShareButtonH = 72;
// New-skin panel: centred on the screen; its body reaches 270 above and 140 below the centre.
constexpr int kUnlockPanelW = 520, kUnlockPanelH = 560, kUnlockBodyAbove = 270, kUnlockBodyBelow = 140;

// Text tables: locale -> ordered (key, text).
struct TextTable {
    std::string locale;
    std::vector<std::pair<std::string, std::string>> entries;
};
TextTable ReadTextTable(const std::string& path, const std::string& locale);
std::string SettingsXml(const std::vector<SkinInfo>& skins, const TextTable& table);
std::string XmlEscape(const std::string& s);

// Sounds: media/sound/<id>.wem and the two banks through the sound kit's bank writer, plus
// each bank's description text (bank_<id>.txt) in the work folder.
void WriteSounds(const std::string& soundDir, const std::string& workDir);

}  // namespace assets
