// The round's GIF share, headless on the real pack: a round is played to its summary, then the
// share runs several times; each run draws the 60 recorded frames, reads them back, scales them
// to 256 x 256 and encodes the GIF (the tick that makes the share, timed whole). Beside it, in
// the same process, the encode alone: WriteAnimatedGif over the same 60 frames (decoded back from
// the shared GIF). Prints the best and median of each and their ratio (goals: the whole share
// under 200 ms and within 1.5x of the encode alone).
// Run: SDL_VIDEODRIVER=offscreen ./bench_game_share [shares]
#include "BenchGoal.h"
#include "Game/Round/GifWriter.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/Services/DataFolder.h"
#include "RoundDriver.h"
#include "Services/AppLayer.h"
#include "Tessam/Platform.h"
#include "Tessam/Graphics/Surface.h"

#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time from a to b in milliseconds as a double; for example, 1,500,000 ns gives 1.5.
double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Keeps the last shared GIF instead of writing it anywhere.
class KeepingAppLayer : public AppLayer {
public:
    // Holds the bytes of the latest Share call only, since each call replaces them; after several
    // shares, DecodeFrames reads the last GIF.
    std::vector<u8> gif;
    // The dialogs, sounds, accelerometer and links do nothing here; the bench needs only what
    // Share is handed.
    void MessageBox(i32, const CString<wchar_t>&, const CString<wchar_t>&, const CString<wchar_t>&) override {
    }
    void QuestionBox(i32, const CString<wchar_t>&, const CString<wchar_t>&,
                     const ArrayFixed<CString<wchar_t>>&) override {}
    void PlaySystemSound(u32) override {}
    void EnableAccelerometer(bool) override {}
    void OpenURL(const CString<wchar_t>&) override {}
    // Copies the data, so the GIF outlives the caller's buffer, and reports success.
    bool Share(const CString<wchar_t>&, const CString<wchar_t>&, const void* data, u32 size) override {
        gif.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
        return true;
    }
};

// A read cursor over a byte vector; at is the next unread offset, and ReadMemory keeps it within
// the vector's size.
struct MemoryReader {
    const std::vector<u8>* bytes;
    size_t at;
};

// giflib's input callback. It hands over up to n bytes, fewer near the end: with 10 bytes left and
// n 16, it copies 10 and returns 10, then 0 on later calls.
int ReadMemory(GifFileType* gif, GifByteType* out, int n) {
    MemoryReader* r = static_cast<MemoryReader*>(gif->UserData);
    size_t take = std::min(static_cast<size_t>(n), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, take);
    r->at += take;
    return static_cast<int>(take);
}

// The GIF's frames as RGB surfaces (its palette applied).
bool DecodeFrames(const std::vector<u8>& bytes, Array<Surface*>& frames) {
    // The reader lives on this stack for the whole decode, because gif->UserData points at it
    // until DGifCloseFile.
    MemoryReader reader{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadMemory, &error);
    if (!gif)
        return false;
    // DGifSlurp reads every image at once; a global colour map is required because every frame is
    // coloured through it.
    bool ok = DGifSlurp(gif) == GIF_OK && gif->SColorMap;
    for (int i = 0; ok && i < gif->ImageCount; ++i) {
        // Each surface takes the screen's size at 3 bytes a pixel; ownership passes to frames, and
        // the caller deletes them.
        Surface* s = new Surface(gif->SWidth, gif->SHeight, PixelFormatRGB24(), "frame");
        u8* px = s->Lock();
        const GifByteType* bits = gif->SavedImages[i].RasterBits;
        // Pixel p's palette index becomes three bytes at offset p * 3, in red, green, blue order.
        for (int p = 0; p < gif->SWidth * gif->SHeight; ++p) {
            const GifColorType& c = gif->SColorMap->Colors[bits[p]];
            px[p * 3] = c.Red;
            px[p * 3 + 1] = c.Green;
            px[p * 3 + 2] = c.Blue;
        }
        s->Unlock();
        frames.Add(s);
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// Takes the upper middle element when the count is even: {1, 2, 3, 4} gives 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to 7 shares; any value below 1, such as "0", becomes 1.
    int shares = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    // mkdtemp replaces the XXXXXX in place, so folder holds the real path afterwards.
    char folder[] = "/tmp/skarvo-share-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    // The round's saved files go to this temporary folder, which is removed at the end.
    plat::DataFolder_SetOverride(folder);
    SetDocumentsPath(folder);
    KeepingAppLayer app;
    // app must outlive the game's use of it; it is unset before app goes out of scope.
    SetGameAppLayer(&app);

    std::string error;
    if (!RoundWorld::Create(&error)) {
        std::fprintf(stderr, "world: %s\n", error.c_str());
        return 1;
    }
    // Both generators get the same fixed seed, so every run plays the same round.
    gGameRNG.Seed(1234);
    gFastRNG.Seed(1234);
    int status = 0;
    {
        GameUI ui;
        RoundDriver driver(ui);
        ui.Init(RoundWorld::GetVertexBuffer());
        if (!driver.PlayUntilSummary(6, 8)) {
            std::fprintf(stderr, "the round did not reach its summary\n");
            status = 1;
        }
        // These frames give the summary's buttons time to grow in before the share button is
        // tapped.
        for (int i = 0; status == 0 && i < 250; ++i)
            driver.Frame(1, true);  // the buttons have grown in

        std::vector<double> whole;
        for (int n = 0; status == 0 && n < shares; ++n) {
            if (!driver.TapButton(ui.GetSummary().GetShareButton())) {
                std::fprintf(stderr, "the share button cannot be reached\n");
                status = 1;
                break;
            }
            // Up to 40 frames a share. Only the frame on which the state moves from message to
            // done is timed, so whole gets at most one time per share.
            for (int i = 0; i < 40 && ui.GetSummary().GetShareState() != SummaryUI::kShareDone; ++i) {
                bool sharing = ui.GetSummary().GetShareState() == SummaryUI::kShareMessage;
                Clock::time_point t0 = Clock::now();
                driver.Frame(1, false);
                Clock::time_point t1 = Clock::now();
                if (sharing && ui.GetSummary().GetShareState() == SummaryUI::kShareDone)
                    whole.push_back(Ms(t0, t1));
            }
        }

        Array<Surface*> frames;
        // The last shared GIF must decode to exactly 60 frames, the input of the encode-alone
        // runs.
        if (status == 0 && (whole.empty() || !DecodeFrames(app.gif, frames) || frames.GetCount() != 60)) {
            std::fprintf(stderr, "no GIF of 60 frames was shared\n");
            status = 1;
        }
        std::vector<double> encode;
        if (status == 0) {
            // The worst-case buffer is allocated once, outside the timing, and reused for every
            // run.
            u64 capacity = AnimatedGifWorstCaseSize(256, 256, 60);
            std::vector<u8> buffer(capacity);
            for (int n = 0; n < shares; ++n) {
                Clock::time_point t0 = Clock::now();
                i32 size = WriteAnimatedGif(frames, 0.04f, 0.5f, buffer.data(), static_cast<u32>(capacity));
                Clock::time_point t1 = Clock::now();
                // A failed encode marks the bench as failed, but its time is still recorded.
                if (size <= 0)
                    status = 1;
                encode.push_back(Ms(t0, t1));
            }
            std::printf("share (%d runs, 60 frames of 256 x 256 from a %d x %d screen, GIF %zu bytes)\n",
                        shares, RoundWorld::kScreenWidth, RoundWorld::kScreenHeight, app.gif.size());
            std::printf("  whole share (draw, read back, scale, encode): best %7.2f ms  median %7.2f ms\n",
                        *std::min_element(whole.begin(), whole.end()), Median(whole));
            std::printf("  encode alone:                                best %7.2f ms  median %7.2f ms\n",
                        *std::min_element(encode.begin(), encode.end()), Median(encode));
            const double wholeBest = *std::min_element(whole.begin(), whole.end());
            // The ratio uses both bests: 120 ms whole against 90 ms of encoding gives 1.33, within
            // the goal of 1.5.
            const double ratio = wholeBest / *std::min_element(encode.begin(), encode.end());
            std::printf("  ratio whole / encode (best): %.2fx\n", ratio);
            BenchGoal("whole share (median)", Median(whole), 200, " ms");
            BenchGoal("whole share / encode alone (best)", ratio, 1.5);
        }
        // Runs on every path, so frames decoded before a failure are freed too.
        for (i32 i = 0; i < frames.GetCount(); ++i)
            delete frames[i];
    }
    // Runs after the block, so ui and driver are destroyed before the world.
    RoundWorld::Destroy();
    SetGameAppLayer(nullptr);
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing.
    std::filesystem::remove_all(folder, ignored);
    return status;
}
