// The skarvo program in a real window on a private X server, its window changed from outside the
// game (xdotool) while it runs: on the main menu, in the middle of a round, on the summary,
// minimised and restored, made tiny and large again. The game holds at a named frame of its
// fixed-step run until the window has changed (SKARVO_HOLD_FOR_RESIZE, its line on stderr is the
// sign to act on), so each change lands at the same moment every time. Its last frame (its own
// --screenshot) must look like the last frame of a run started at the new size: the same layout,
// nothing stretched, no black bars. Windows are small (a quarter of the game's pixels or so) to
// keep each run short: the layout depends on the window's shape, not on its pixels.
#include "../Support/SpawnToFiles.h"
#include "../Support/TempFolder.h"
#include "../Support/XGrab.h"
#include "../Support/XServer.h"

#include "Game/State/SaveState.h"
#include "Tessam/MemoryStream.h"

#include <gtest/gtest.h>

#include <SOIL/SOIL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <map>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kProgram = std::string(TESSAM_BINARY_DIR) + "/skarvo";
const std::string kScripts = SHELL_TAPS_DIR;

struct Size {
    int width, height;
};

constexpr unsigned kAtTheAlert = ~0u;
// How long the game's window may take to show a steady picture at its new size: far past what a
// loaded machine takes for a frame.
constexpr std::chrono::seconds kSteadyPictureBound(60);
const char kAlertTitle[] = "Progress not saved";

// What the test does to the window: a new size, or minimise and restore; at the start of a frame
// the game holds at, or (kAtTheAlert) while the game waits behind its box, which the test then
// answers as the player would, after taking the game's window's picture with the box still up
// where asked.
struct Change {
    unsigned frame;
    Size size;  // {0, 0}: minimise, then restore
    const char* box = kAlertTitle;
    bool grabUnderTheBox = false;
};

// The network the game sees (SKARVO_NETWORK).
enum class Network { Offline, Online };

// What the data folder holds as the game starts; by default nothing (a first start).
struct Player {
    int cash = -1;                       // a save as after some rounds, with this cash; -1: no save
    bool friends = false;                // logged in to the social network, with kFriends
    bool unwritableSave = false;         // the save cannot be written: an alert says so as the game starts
    Network network = Network::Offline;  // online: the game network signs the player in
};

// The player and two friends, one with a name longer than the friends page's name column.
const char kFriends[] =
    R"({"login": "success", "user": {"id": "4200", "first_name": "Ana", "last_name": "Lund"},
        "friends": [{"id": "4203", "first_name": "Alexandria-Maximiliana", "last_name": "Vanderbilt-Kensington"},
                    {"id": "4201", "first_name": "Bo", "last_name": "Berg"}]})";

// Writes a save as after a few rounds (the main menu shows its option buttons) in which the
// player holds the cash given, with the game's own writer.
bool WriteSave(const std::string& path, int cash) {
    SaveState* save = SaveState::Instance();
    save->Reset();
    StatData stat = *save->GetStatData();
    stat.roundsPlayed = 3;
    stat.bestRampCount = 5;
    stat.bestScore = 120;
    save->SetStatData(stat);
    UserData user = *save->GetUserData();
    user.cash = user.roundCash = cash;
    user.roundCount = 3;
    save->SetUserData(user);
    MemoryStream stream(FilePath("save"), 512, 0, StreamModeReadWrite);
    if (save->Save(&stream) != SaveState::kFileSize)
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    return file.good();
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A picture as RGB rows, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadPicture(const std::string& path, Picture* out) {
    int channels = 0;
    unsigned char* pixels =
        SOIL_load_image(path.c_str(), &out->width, &out->height, &channels, SOIL_LOAD_RGB);
    if (!pixels)
        return false;
    out->rgb.assign(pixels, pixels + static_cast<size_t>(out->width) * out->height * 3);
    SOIL_free_image_data(pixels);
    return true;
}

// The window's picture as the X server shows it.
bool Grab(const XServer& x, unsigned long window, Picture* out) {
    Grabbed shot;
    if (!GrabWindow(x.Display(), window, GrabFrom::Window, &shot))
        return false;
    out->width = shot.width;
    out->height = shot.height;
    out->rgb.clear();
    for (unsigned long pixel : shot.pixels)
        out->rgb.insert(out->rgb.end(),
                        {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                         static_cast<unsigned char>(pixel)});
    return true;
}

// How far two pictures of one size are apart, cell by cell: each 16 x 16 cell's mean colour in
// one against the other (the largest of the three channels' differences, 0 to 255). A layout
// that did not follow the window (stretched, shifted, bars) moves whole cells; a crowd member
// or a coin placed by a different random draw changes a few.
struct Difference {
    double mean = 0;      // over all cells
    double farShare = 0;  // the share of cells more than kFar apart
    double farthest = 0;  // the cell farthest apart
    static constexpr double kFar = 48;
};

Difference Compare(const Picture& a, const Picture& b) {
    constexpr int kCell = 16;
    Difference d;
    int cells = 0, far = 0;
    for (int cy = 0; cy < a.height; cy += kCell) {
        for (int cx = 0; cx < a.width; cx += kCell) {
            double sum[2][3] = {};
            int n = 0;
            for (int y = cy; y < std::min(a.height, cy + kCell); y++)
                for (int x = cx; x < std::min(a.width, cx + kCell); x++, n++)
                    for (int k = 0; k < 3; k++) {
                        sum[0][k] += a.At(x, y)[k];
                        sum[1][k] += b.At(x, y)[k];
                    }
            double worst = 0;
            for (int k = 0; k < 3; k++)
                worst = std::max(worst, std::fabs(sum[0][k] - sum[1][k]) / n);
            d.mean += worst;
            d.farthest = std::max(d.farthest, worst);
            far += worst > Difference::kFar;
            cells++;
        }
    }
    d.mean /= cells;
    d.farShare = static_cast<double>(far) / cells;
    return d;
}

// How far two pictures of one size are apart in texture: each 32 x 32 block's mean difference
// between neighbouring pixels in one against the other, the largest (0 to 255). A crowd drawn at
// random has other members in other places but is as busy where it stands; a crowd that stops
// short of where it should stand leaves the plain stands behind it showing.
double TextureApart(const Picture& a, const Picture& b) {
    constexpr int kBlock = 32;
    auto busy = [](const Picture& p, int bx, int by) {
        double sum = 0;
        int n = 0;
        for (int y = by; y < std::min(p.height, by + kBlock); y++)
            for (int x = bx + 1; x < std::min(p.width, bx + kBlock); x++, n++)
                for (int k = 0; k < 3; k++)
                    sum += std::abs(p.At(x, y)[k] - p.At(x - 1, y)[k]) / 3.0;
        return n > 0 ? sum / n : 0;
    };
    double farthest = 0;
    for (int by = 0; by < a.height; by += kBlock)
        for (int bx = 0; bx < a.width; bx += kBlock)
            farthest = std::max(farthest, std::fabs(busy(a, bx, by) - busy(b, bx, by)));
    return farthest;
}

// Whether the picture has a black band along an edge: a row (column) at the edge whose pixels
// are all near black. The game's frame runs the backdrop to every edge of the window.
bool HasBlackEdge(const Picture& p) {
    auto black = [&p](int x, int y) {
        const unsigned char* c = p.At(x, y);
        return c[0] < 8 && c[1] < 8 && c[2] < 8;
    };
    auto blackRow = [&](int y) {
        for (int x = 0; x < p.width; x++)
            if (!black(x, y))
                return false;
        return true;
    };
    auto blackColumn = [&](int x) {
        for (int y = 0; y < p.height; y++)
            if (!black(x, y))
                return false;
        return true;
    };
    return blackRow(0) || blackRow(p.height - 1) || blackColumn(0) || blackColumn(p.width - 1);
}

// The share of the pixels of `part` that differ (by more than 8 in a channel) from what `picture`
// shows where `part` lies, its top left corner at (left, top); pixels off `picture` are left out.
double ShareUnlike(const Picture& part, const Picture& picture, int left, int top) {
    size_t unlike = 0, all = 0;
    for (int y = std::max(0, -top); y < std::min(part.height, picture.height - top); y++)
        for (int x = std::max(0, -left); x < std::min(part.width, picture.width - left); x++, all++)
            for (int k = 0; k < 3; k++)
                if (std::abs(part.At(x, y)[k] - picture.At(left + x, top + y)[k]) > 8) {
                    unlike++;
                    break;
                }
    return all > 0 ? double(unlike) / double(all) : 0;
}

// How far the picture jumps at the game area's edges where the window is wider (taller) than the
// area: the mean brightness of the three columns (rows) just outside an edge against the three
// just inside, the larger of the two edges' differences as a share of the brighter side. The
// frame beside the area carries the backdrop on without a seam, so a layer over the whole window
// (the loading picture, a dim) keeps it small; one that stops at the area's edges does not.
double SeamAtTheAreasEdges(const Picture& p) {
    const double scale = std::min(p.height / 1024.0, p.width / (1024.0 * 2.0 / 3.0));
    const int left = static_cast<int>((p.width - std::min(1024.0 * scale, 1.0 * p.width)) / 2);
    const int top = static_cast<int>((p.height - std::min(1024.0 * scale, 1.0 * p.height)) / 2);
    auto line = [&p](bool column, int k) {
        double sum = 0;
        const int n = column ? p.height : p.width;
        for (int i = 0; i < n; i++) {
            const unsigned char* c = column ? p.At(k, i) : p.At(i, k);
            sum += c[0] + c[1] + c[2];
        }
        return sum / n;
    };
    auto seam = [&line](bool column, int edge, int outward) {
        double outside = 0, inside = 0;
        for (int k = 1; k <= 3; k++) {
            outside += line(column, edge + outward * k);
            inside += line(column, edge - outward * (k + 1));
        }
        return std::fabs(outside - inside) / std::max({outside, inside, 1.0});
    };
    double worst = 0;
    if (left > 4)
        worst = std::max({worst, seam(true, left, -1), seam(true, p.width - left, 1)});
    if (top > 4)
        worst = std::max({worst, seam(false, top, -1), seam(false, p.height - top, 1)});
    return worst;
}

// The touch script for a start at another size: the taps land on the same buttons. The game
// area (1024 units tall, at least 2/3 as wide, at most as wide as tall) is centred in the window
// and scaled to its height, or to its width where the window is narrower than 2:3; the buttons
// the scripts tap lie on the area's centre line or are placed from its centre.
std::string ScriptForSize(const std::string& script, Size from, Size to) {
    auto scale = [](Size s) { return std::min(s.height / 1024.0, s.width / (1024.0 * 2.0 / 3.0)); };
    const double sFrom = scale(from), sTo = scale(to);
    std::istringstream in(ReadFile(script));
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        unsigned frame;
        std::string action;
        double x, y;
        if (!(fields >> frame >> action >> x >> y)) {
            out << line << "\n";
            continue;
        }
        x = 0.5 + (x - 0.5) * from.width / sFrom * sTo / to.width;
        y = 0.5 + (y - 0.5) * from.height / sFrom * sTo / to.height;
        out << frame << " " << action << " " << x << " " << y << "\n";
    }
    return out.str();
}

class WindowResize : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = XServer::Missing(); !why.empty())
            GTEST_SKIP() << why;
        // One server each: with no window manager the focus follows the pointer, and a second
        // window over the first would take it away (the game pauses when it loses the focus).
        for (auto* x : {&m_x, &m_freshX}) {
            *x = std::make_unique<XServer>();
            ASSERT_TRUE((*x)->Started()) << (*x)->Error();
        }
        m_root = MakeTempDir("skarvo-resize");
        ASSERT_FALSE(m_root.empty());
    }
    void TearDown() override {
        if (!HasFailure())
            RemoveTree(m_root);
        else if (!m_root.empty())
            printf("kept for a look: %s\n", m_root.c_str());
    }

    // Starts the game in a window of the given size on the test's X server, on the fixed step.
    pid_t Spawn(const XServer& x, const std::string& name, Size size, unsigned frames,
                const std::string& script, const std::vector<Change>& changes, Network network,
                const std::vector<std::string>& more = {}) {
        const std::string dir = m_root + "/" + name;
        std::vector<std::string> args = {
            kProgram,       "--fixed-step",
            "--seed",       "11",
            "--data-dir",   dir + "/data",
            "--window",     std::to_string(size.width) + "x" + std::to_string(size.height),
            "--frames",     std::to_string(frames),
            "--screenshot", dir + "/shot.png"};
        if (!script.empty()) {
            args.push_back("--taps");
            args.push_back(script);
        }
        args.insert(args.end(), more.begin(), more.end());
        std::string holds;
        for (const Change& c : changes)
            if (c.frame != kAtTheAlert)
                holds += (holds.empty() ? "" : ",") + std::to_string(c.frame);
        std::vector<std::string> own = {
            "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
            network == Network::Online ? "SKARVO_NETWORK=online" : "SKARVO_NETWORK=offline",
            "HOME=" + m_root};
        if (!holds.empty())
            own.push_back("SKARVO_HOLD_FOR_RESIZE=300s@" + holds);  // a bound far past any wait
        int rc = 0;
        const pid_t pid =
            SpawnToFiles(args, x.GameEnvironment(own, dir), dir + "/out.txt", dir + "/err.txt", &rc);
        EXPECT_EQ(rc, 0) << kProgram << ": " << strerror(rc);
        return pid;
    }

    // Makes each change when the game holds for it, or when its alert is up (then answers the
    // alert), then waits for the game's exit (code 0).
    void Drive(const XServer& x, const std::string& name, pid_t pid, const std::vector<Change>& changes) {
        const std::string err = m_root + "/" + name + "/err.txt";
        size_t held = 0;
        for (const Change& c : changes) {
            // The game's sign, or its end or its word that it has no message box (a failure: it
            // never held, or showed no alert).
            const std::string sign = "held for a change of the window at frame " + std::to_string(c.frame);
            auto signGiven = [&]() {
                return c.frame == kAtTheAlert ? !x.TopLevelWindowNamed(c.box).empty()
                                              : ReadFile(err).find(sign) != std::string::npos;
            };
            auto noBox = [&]() { return ReadFile(err).find("no message box") != std::string::npos; };
            while (!signGiven() && !(c.frame == kAtTheAlert && noBox()) && !Ended(pid))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(signGiven()) << name << ": " << ReadFile(err);
            const std::string window = x.ShownWindowOf(pid);
            ASSERT_FALSE(window.empty()) << name << ": no window of the game's";
            if (c.size.width == 0) {
                ASSERT_TRUE(x.Minimise(window));
                ASSERT_TRUE(x.Restore(window));
            } else {
                ASSERT_TRUE(x.Resize(window, c.size.width, c.size.height));
            }
            if (c.frame == kAtTheAlert) {
                const std::string box = x.TopLevelWindowNamed(c.box);
                if (c.grabUnderTheBox) {
                    // The box moved off the game's window, once it is kept centred on it and
                    // is so at its new size (or it would be moved back) and has drawn itself; then
                    // the screen shows the box's picture where it was until the game draws that
                    // part again. The picture is taken once the game has drawn it at its new size
                    // (no black edge) and it stays so.
                    constexpr int kCentred = 2;  // pixels apart, for halves rounded off
                    const unsigned long gameId = strtoul(window.c_str(), nullptr, 10);
                    const auto deadline = std::chrono::steady_clock::now() + kSteadyPictureBound;
                    auto waiting = [&]() {
                        return !Ended(pid) && std::chrono::steady_clock::now() < deadline;
                    };
                    const unsigned long boxId = strtoul(box.c_str(), nullptr, 16);
                    while (waiting() && (x.KeptCentredOn(box) != gameId ||
                                         unsigned(x.CentresApart(box, window)) > kCentred))
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    Picture boxPicture;
                    auto drawn = [&](const Picture& p) {
                        const Picture black = {p.width, p.height,
                                               std::vector<unsigned char>(p.rgb.size(), 0)};
                        return ShareUnlike(p, black, 0, 0) > 0.5;
                    };
                    while (waiting() && !(Grab(x, boxId, &boxPicture) && drawn(boxPicture)))
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    ASSERT_TRUE(waiting())
                        << name << ": the box was not centred on the game and drawn "
                        << (Ended(pid) ? "before the game ended" : "in the time allowed") << "\n"
                        << ReadFile(err);
                    const XServer::Geometry g = x.GeometryOf(window), b = x.GeometryOf(box);
                    ASSERT_TRUE(x.Xdotool({"windowmove", box, "2000", "1200"}).Ok());
                    Picture uncovered;
                    while (waiting() && !(Grab(x, gameId, &uncovered) &&
                                          ShareUnlike(boxPicture, uncovered, b.x - g.x, b.y - g.y) > 0.5))
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    const unsigned long id = gameId;
                    Picture last, now;
                    bool steady = false;
                    std::string seen = "no picture";
                    while (!Ended(pid) && std::chrono::steady_clock::now() < deadline) {
                        if (Grab(x, id, &now)) {
                            const bool sized = now.width == c.size.width && now.height == c.size.height;
                            const bool edge = HasBlackEdge(now), same = now.rgb == last.rgb;
                            steady = sized && !edge && same;
                            if (steady)
                                break;
                            seen = std::to_string(now.width) + "x" + std::to_string(now.height) +
                                   (edge ? ", a black edge" : "") +
                                   (same ? ", unchanged" : ", still changing");
                            last = now;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                    ASSERT_TRUE(steady)
                        << name << ": no steady picture of the game's window at " << c.size.width << "x"
                        << c.size.height << (Ended(pid) ? " before the game ended" : " in the time allowed")
                        << "; last seen: " << seen << "\n"
                        << ReadFile(err);
                    m_grabs[name] = now;
                }
                // Return, sent to the box: moving the focus there would pause the game.
                ASSERT_TRUE(x.Xdotool({"key", "--window", box, "Return"}).Ok());
            }
            held++;
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << ReadFile(err);
        EXPECT_EQ(held, changes.size());
    }

    // The run's data folder as the player's: a save as after some rounds, friends, and (for the
    // changed run only: its alert is answered by the test) a save that cannot be written.
    bool PrepareDataFolder(const std::string& name, const Player& player, bool changed) {
        const std::string data = m_root + "/" + name + "/data";
        if (std::system(("mkdir -p '" + data + "'").c_str()) != 0)
            return false;
        if (player.cash >= 0 && !WriteSave(data + "/skarvo.save", player.cash))
            return false;
        if (player.friends)
            std::ofstream(data + "/social.json") << kFriends;
        return !(changed && player.unwritableSave) || mkdir((data + "/skarvo.save.tmp").c_str(), 0700) == 0;
    }

    bool Ended(pid_t pid) {
        siginfo_t info;
        info.si_pid = 0;
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }

    // Plays the script from a start at `start` with the changes, and from a start at the size
    // the changes end in (both at once), then compares their last frames.
    void ExpectLikeAStartAtTheNewSize(const char* what, Size start, unsigned frames, const char* script,
                                      const std::vector<Change>& changes, const Player& player = {},
                                      double farthestCell = 255, const char* freshScriptName = nullptr) {
        ASSERT_TRUE(PrepareDataFolder("fresh", player, false));
        ASSERT_TRUE(PrepareDataFolder("changed", player, true));
        Size end = start;
        for (const Change& c : changes)
            if (c.size.width > 0)
                end = c.size;
        std::string changedScript, freshScript;
        if (script) {
            changedScript = kScripts + "/" + script;
            freshScript = m_root + "/fresh.taps";
            std::ofstream(freshScript) << ScriptForSize(changedScript, start, end);
        }
        if (freshScriptName)
            freshScript = kScripts + "/" + freshScriptName;
        // A box the changed run's picture is taken under is taken under in the fresh run too.
        std::vector<Change> freshChanges;
        for (const Change& c : changes)
            if (c.grabUnderTheBox)
                freshChanges.push_back({kAtTheAlert, end, c.box, true});
        pid_t fresh = Spawn(*m_freshX, "fresh", end, frames, freshScript, freshChanges, player.network);
        pid_t changed = Spawn(*m_x, "changed", start, frames, changedScript, changes, player.network);
        ASSERT_GT(fresh, 0);
        ASSERT_GT(changed, 0);
        Drive(*m_x, "changed", changed, changes);
        Drive(*m_freshX, "fresh", fresh, freshChanges);

        Picture& a = m_changedShot;
        Picture& b = m_freshShot;
        ASSERT_TRUE(ReadPicture(m_root + "/changed/shot.png", &a)) << what;
        ASSERT_TRUE(ReadPicture(m_root + "/fresh/shot.png", &b)) << what;
        if (m_grabs.count("changed") && m_grabs.count("fresh")) {
            a = m_grabs["changed"];
            b = m_grabs["fresh"];
        }
        ASSERT_EQ(a.width, end.width) << what << ": the last frame is not drawn at the window's size";
        ASSERT_EQ(a.height, end.height) << what;
        ASSERT_EQ(b.width, end.width) << what;
        ASSERT_EQ(b.height, end.height) << what;
        EXPECT_FALSE(HasBlackEdge(a)) << what << ": a black band along an edge";
        const Difference d = Compare(a, b);
        printf("%s: cells apart by %.2f on average, %.1f%% of them far apart, %.1f at most\n", what, d.mean,
               d.farShare * 100, d.farthest);
        EXPECT_LT(d.mean, 4.0) << what << ": not laid out as a start at " << end.width << "x" << end.height;
        EXPECT_LT(d.farShare, 0.03) << what << ": not laid out as a start at " << end.width << "x"
                                    << end.height;
        EXPECT_LE(d.farthest, farthestCell)
            << what << ": a part not laid out as a start at " << end.width << "x" << end.height;
    }

    std::unique_ptr<XServer> m_x, m_freshX;  // the changed run's server, the fresh run's
    std::string m_root;
    Picture m_changedShot, m_freshShot;      // the last frames compared
    std::map<std::string, Picture> m_grabs;  // per run, its window's picture taken under a box
};

// The main menu is up by frame 160 (the loading screen's 2.6 s); wide, then a new wide size.
TEST_F(WindowResize, TheMainMenuMadeWideIsLaidOutAsAStartAtThatSize) {
    ExpectLikeAStartAtTheNewSize("menu", {320, 480}, 200, nullptr, {{180, {640, 360}}});
}

// Minimised and restored, then made tiny (64 x 64) and large again: the menu comes back as a
// start at the last size.
TEST_F(WindowResize, AMenuMinimisedRestoredMadeTinyAndLargeAgainComesBackRight) {
    ExpectLikeAStartAtTheNewSize("menu after minimise and tiny", {320, 480}, 210, nullptr,
                                 {{170, {0, 0}}, {175, {64, 64}}, {185, {480, 270}}});
}

// In the middle of a round (its taps start at frame 260), made wide.
TEST_F(WindowResize, ARoundMadeWideWhileItRunsIsLaidOutAsAStartAtThatSize) {
    ExpectLikeAStartAtTheNewSize("round", {320, 480}, 450, "round.taps", {{400, {640, 360}}});
}

// The summary (up from frame 760 or so, after the skater's fall), made tall, then back to the
// game's own shape: the replay's square, the buttons and the frame as a start at that size.
TEST_F(WindowResize, TheSummaryMadeTallAndBackIsLaidOutAsAStartAtThatSize) {
    ExpectLikeAStartAtTheNewSize("summary", {320, 480}, 830, "round.taps",
                                 {{780, {320, 694}}, {800, {360, 540}}});
}

// A run that its touch script drives on the fixed step pauses only where the script says: its
// window minimised, or left for another window, while it runs (held at a frame until then, and
// resized to go on) leaves it drawing every frame but those its script pauses.
TEST_F(WindowResize, AScriptedFixedStepRunPausesOnlyWhereItsScriptSays) {
    constexpr unsigned kFrames = 240, kHold = 200, kPause = 170, kResume = 180;
    const std::string script = m_root + "/pause.taps";
    std::ofstream(script) << kPause << " pause\n" << kResume << " resume\n";
    Display* display = XOpenDisplay(m_x->Display().c_str());
    ASSERT_NE(display, nullptr);
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XStoreName(display, other, "another program");
    XSync(display, False);
    enum class Away { Minimised, OtherWindow };
    const std::pair<const char*, Away> cases[] = {{"minimised", Away::Minimised},
                                                  {"left for another window", Away::OtherWindow}};
    for (const auto& [what, away] : cases) {
        SCOPED_TRACE(what);
        const std::string name = what[0] == 'm' ? "minimised" : "unfocused";
        ASSERT_TRUE(PrepareDataFolder(name, {}, false));
        const pid_t pid = Spawn(*m_x, name, {320, 480}, kFrames, script, {{kHold, {360, 540}}},
                                Network::Offline, {"--stats"});
        ASSERT_GT(pid, 0);
        const std::string err = m_root + "/" + name + "/err.txt";
        const std::string sign = "held for a change of the window at frame " + std::to_string(kHold);
        while (ReadFile(err).find(sign) == std::string::npos && !Ended(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(Ended(pid)) << ReadFile(err);
        const std::string window = m_x->ShownWindowOf(pid);
        ASSERT_FALSE(window.empty());
        if (away == Away::Minimised) {
            ASSERT_TRUE(m_x->Minimise(window));
        } else {
            XMapRaised(display, other);
            XSync(display, False);
            ASSERT_TRUE(m_x->Xdotool({"windowfocus", "--sync", std::to_string(other)}).Ok());
        }
        ASSERT_TRUE(m_x->Resize(window, 360, 540));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
        XUnmapWindow(display, other);
        XSync(display, False);
        const std::string out = ReadFile(m_root + "/" + name + "/out.txt");
        const size_t line = out.rfind("stats: ", out.find(" frames drawn"));
        unsigned drawn = 0;
        ASSERT_TRUE(line != std::string::npos && sscanf(out.c_str() + line, "stats: %u", &drawn) == 1) << out;
        EXPECT_EQ(drawn, kFrames - (kResume - kPause)) << out;
    }
    XCloseDisplay(display);
}

// A window asked for larger than the screen, either way, opens fitted on it under a window manager
// (openbox, whose desktop has no panels: the usable area is the whole screen): within 90 % of the
// screen's width and height, its shape kept down to 64 pixels a side (a side that would be shorter
// keeps 64), all of it and its frame on the screen; one that fits opens at its size. The game lays
// out for that size: it tells it as it holds at frame 200 (SKARVO_HOLD_FOR_RESIZE, the sign to look
// at its window), and its last frame (its own --screenshot) has it, the backdrop to every edge.
TEST(WindowFit, AWindowTooLargeForTheScreenOpensOnItWithItsShape) {
    if (std::string why = XServer::Missing(); !why.empty())
        GTEST_SKIP() << why;
    constexpr int kScreenWidth = 1920, kScreenHeight = 1200;
    XServer x("1920x1200x24");
    ASSERT_TRUE(x.Started()) << x.Error();
    if (std::string why = x.StartWindowManager(); !why.empty())
        FAIL() << "this test needs a window manager: " << why;
    const std::string root = MakeTempDir("skarvo-fit");
    ASSERT_FALSE(root.empty());
    struct Case {
        Size asked, opens;
    };
    const Case cases[] = {
        {{3000, 1000}, {1728, 576}},  // too wide: 90 % of the screen's width
        {{4096, 64}, {1728, 64}},     // too wide, and its height kept at the least a window has
        {{600, 1200}, {540, 1080}},   // too tall: 90 % of the screen's height
        {{640, 960}, {640, 960}},     // fits
    };
    for (const Case& c : cases) {
        const std::string asked = std::to_string(c.asked.width) + "x" + std::to_string(c.asked.height);
        SCOPED_TRACE(asked);
        const std::string dir = root + "/" + asked;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        const std::vector<std::string> args = {kProgram,   "--fixed-step", "--data-dir",   dir + "/data",
                                               "--window", asked,          "--screenshot", dir + "/shot.png"};
        const std::vector<std::string> own = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                              "SKARVO_NETWORK=offline", "HOME=" + root,
                                              "SKARVO_HOLD_FOR_RESIZE=300s@200"};
        int rc = 0;
        const pid_t game =
            SpawnToFiles(args, x.GameEnvironment(own, dir), dir + "/out.txt", dir + "/err.txt", &rc);
        ASSERT_GT(game, 0) << strerror(rc);
        const std::string sign = "held for a change of the window at frame 200 (";
        int status = 0;
        bool ended = false;
        while (ReadFile(dir + "/err.txt").find(sign) == std::string::npos &&
               !(ended = waitpid(game, &status, WNOHANG) == game))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(ended) << status << "\n" << ReadFile(dir + "/err.txt");
        const std::string err = ReadFile(dir + "/err.txt");
        const std::string laidOut = err.substr(err.find(sign) + sign.size());
        const std::string opens = std::to_string(c.opens.width) + "x" + std::to_string(c.opens.height);
        EXPECT_EQ(laidOut.substr(0, laidOut.find(')')), opens) << "the size the game lays out for";

        const std::string window = x.ShownWindowOf(game);
        ASSERT_FALSE(window.empty());
        const XServer::Geometry g = x.GeometryOf(window);
        const std::vector<int> frame = x.FrameOf(window);  // left, right, top, bottom
        printf("%s opens at %dx%d%+d%+d (frame %d, %d, %d, %d)\n", asked.c_str(), g.width, g.height, g.x, g.y,
               frame[0], frame[1], frame[2], frame[3]);
        EXPECT_EQ(g.width, c.opens.width);
        EXPECT_EQ(g.height, c.opens.height);
        EXPECT_LE(g.width, kScreenWidth * 9 / 10);
        EXPECT_LE(g.height, kScreenHeight * 9 / 10);
        EXPECT_GE(g.x - frame[0], 0) << "its frame's left edge is off the screen";
        EXPECT_GE(g.y - frame[2], 0) << "its title bar is off the screen";
        EXPECT_LE(g.x + g.width + frame[1], kScreenWidth) << "its frame's right edge is off the screen";
        EXPECT_LE(g.y + g.height + frame[3], kScreenHeight) << "its frame's bottom edge is off the screen";
        if (g.width > 64 && g.height > 64) {
            // The shape asked for, but for the pixel a side shrunk to fit rounds off.
            EXPECT_LE(std::abs(g.width * c.asked.height - g.height * c.asked.width),
                      std::max(c.asked.width, c.asked.height))
                << "not the shape asked for";
        }

        ASSERT_EQ(kill(game, SIGTERM), 0);
        ASSERT_EQ(waitpid(game, &status, 0), game);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n"
                                                                   << ReadFile(dir + "/err.txt");
        Picture shot;
        ASSERT_TRUE(ReadPicture(dir + "/shot.png", &shot));
        EXPECT_EQ(shot.width, c.opens.width) << "the last frame is not drawn at the window's size";
        EXPECT_EQ(shot.height, c.opens.height);
        EXPECT_FALSE(HasBlackEdge(shot)) << "a black band along an edge";
    }
    if (!::testing::Test::HasFailure())
        RemoveTree(root);
    else
        printf("kept for a look: %s\n", root.c_str());
}

// The screens a start shows at once or a short script reaches, each with the window changed while
// it is up: the loading screen (up to frame 156), the new-skin pop-up of a menu whose player has
// the cash for a skin, the friends page (the high-score screen opens on it) with a name cut at
// its column's end, the game network's leaderboard view laid over the game or, offline, its page
// waiting for the sign-in, the alert of a save that cannot be written, answered after the change;
// the friends page of a player not logged in under the box its invite button brings up, its
// picture taken with the box still up (moved off it); the skin chooser while it slides in, made larger once
// it is in (its slide grows with the window's scale: a few frames later it must already rest where a start at
// that size puts it), and with the stadium tried on; the high-score screen's statistics page, made wide and
// made larger; the reward video's question, the video counting down (made wide, and made tall: its emblem and
// bar go to the window's top and bottom), and the thank-you over the new-skin pop-up once it has ended; a
// round made tall, its back button and head-up display going to the window's edges. Where the last frame has
// a layer over the whole window (the loading picture, the dim of a pop-up or of the skin chooser), the
// picture runs on across the game area's edges without a seam. Only the stadium's crowd is drawn at random (a
// wider area draws its crowd anew): there the last frames must match on the whole and in texture; everywhere
// else cell for cell.
struct Screen {
    const char* name;
    Player player;
    unsigned frames;
    const char* script;
    std::vector<Change> changes;
    // The fresh run's own script, where a button tapped is placed from an edge of the game area
    // (the high-score tabs) rather than from its centre.
    const char* freshScript = nullptr;
    bool drawsAtRandom = false;
    // The last frame has a layer over the whole window (the loading picture, a dim).
    bool overTheWholeWindow = false;
};

// A case is named by its screen in the test's output.
void PrintTo(const Screen& s, std::ostream* out) {
    *out << s.name;
}

class WindowResizeOn : public WindowResize, public ::testing::WithParamInterface<Screen> {};

TEST_P(WindowResizeOn, TheScreenIsLaidOutAsAStartAtTheNewSize) {
    const Screen& s = GetParam();
    constexpr double kSameCell = 2;  // rounding in the scaled drawing
    ExpectLikeAStartAtTheNewSize(s.name, {320, 480}, s.frames, s.script, s.changes, s.player,
                                 s.drawsAtRandom ? 255 : kSameCell, s.freshScript);
    if (s.drawsAtRandom && !HasFatalFailure()) {
        // What is drawn at random must at least cover the same places.
        constexpr double kSameTexture = 8;
        const double apart = TextureApart(m_changedShot, m_freshShot);
        printf("%s: blocks apart in texture by %.1f at most\n", s.name, apart);
        EXPECT_LE(apart, kSameTexture) << s.name << ": drawn over other places than a start at the new size";
    }
    if (s.overTheWholeWindow && !HasFatalFailure()) {
        constexpr double kNoSeam = 0.2;
        for (const Picture* shot : {&m_changedShot, &m_freshShot}) {
            const double seam = SeamAtTheAreasEdges(*shot);
            printf("%s: %.3f apart across the game area's edges\n", s.name, seam);
            EXPECT_LT(seam, kNoSeam) << s.name << ": a layer stops at the game area's edges";
        }
    }
}

// video.taps answers the video's question at frame 215, after the question's case has ended; the
// video then counts down 5 s (300 frames) before the thank-you.
const Screen kScreens[] = {
    {"Loading", {}, 120, nullptr, {{60, {640, 360}}}, nullptr, false, true},
    {"NewSkin", {99999}, 230, nullptr, {{200, {640, 360}}}},
    {"Friends", {0, true}, 240, "scores.taps", {{215, {640, 360}}}},
    {"Leaderboard",
     {0, true, false, Network::Online},
     320,
     "scores.taps",
     {{290, {640, 360}}},
     "scores-wide.taps"},
    {"Connecting", {0, true}, 320, "scores.taps", {{290, {640, 360}}}, "scores-wide.taps"},
    {"Alert", {-1, false, true}, 200, nullptr, {{kAtTheAlert, {640, 360}}}},
    {"FriendsUnderABox",
     {0},
     240,
     "scores-invite.taps",
     {{kAtTheAlert, {640, 360}, "No social account", true}}},
    {"Skins", {120}, 260, "skins.taps", {{195, {640, 360}}}, nullptr, false, true},
    {"SkinsLarger", {120}, 236, "skins.taps", {{230, {480, 720}}}},
    {"Stadium", {120}, 290, "skins-stadium.taps", {{260, {640, 360}}}, nullptr, true, true},
    {"Statistics", {0}, 320, "stats.taps", {{290, {640, 360}}}, "stats-wide.taps"},
    {"StatisticsLarger", {0}, 296, "stats.taps", {{290, {480, 720}}}},
    {"VideoQuestion", {0}, 212, "video.taps", {{200, {640, 360}}}, nullptr, false, true},
    {"RewardVideo", {0}, 360, "video.taps", {{330, {640, 360}}}},
    {"RewardVideoTall", {0}, 360, "video.taps", {{330, {320, 694}}}},
    {"RoundTall", {}, 450, "round.taps", {{400, {320, 694}}}},
    {"RewardThanks", {0}, 600, "video.taps", {{570, {640, 360}}}, nullptr, false, true},
};

INSTANTIATE_TEST_SUITE_P(Screens, WindowResizeOn, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return info.param.name; });

}  // namespace
