// Reader speed against the standard libraries, in one process:
//   - a 2 MB generated resource script: XmlDocument (UTF-8 decode + parse + tree) against
//     libxml2's xmlReadMemory (parse + tree);
//   - a 512 x 512 GIF written with giflib: GifCodec::Decode (to BGRA pixels) against
//     giflib's DGifSlurp (to palette indices).
// Prints Google Benchmark's table, then "ours / theirs" ratios of the mean real times
// (below 1 means we are faster).
#include "Tessam/CodecPool.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/XML.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::string MakeScript(size_t targetBytes) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Resources version=\"3\">\n";
    std::mt19937 rng(42);
    const char* types[] = {"image", "texture", "mask", "font", "raw", "textbox", "animation", "model"};
    int group = 0, item = 0;
    while (s.size() < targetBytes) {
        s += "  <!-- group " + std::to_string(group) + ": generated -->\n";
        s += "  <Group name=\"group_" + std::to_string(group) + "\">\n";
        for (int i = 0; i < 40; ++i, ++item) {
            const char* type = types[rng() % 8];
            s += "    <Resource type=\"" + std::string(type) + "\" name=\"res_" + std::to_string(item) +
                 "\" path=\"media/ui/" + type + "_" + std::to_string(item) + ".png\" alpha='alpha_" +
                 std::to_string(item) + "' x=\"" + std::to_string(rng() % 2048) + "\" y=\"" +
                 std::to_string(rng() % 2048) + "\"/>\n";
            if (i % 10 == 0)
                s += "    <Text name=\"caption_" + std::to_string(item) +
                     "\">Caf\xC3\xA9 &amp; cr\xC3\xA8me &lt;b&gt; \xE3\x81\x82\xE3\x81\x84 &#x263A;</Text>\n";
        }
        s += "    <Group name=\"group_" + std::to_string(group + 1) + "\"/>\n  </Group>\n";
        ++group;
    }
    s += "</Resources>\n";
    return s;
}

const std::string& Script() {
    static const std::string script = MakeScript(2 * 1024 * 1024);
    return script;
}

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<u8>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

std::vector<u8> MakeGif(int w, int h) {
    std::mt19937 rng(7);
    std::vector<GifColorType> colours(256);
    for (auto& c : colours) {
        c.Red = static_cast<GifByteType>(rng());
        c.Green = static_cast<GifByteType>(rng());
        c.Blue = static_cast<GifByteType>(rng());
    }
    std::vector<u8> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // Smooth bands with noise: compresses like a real frame, not like pure noise.
        for (int x = 0; x < w; ++x)
            row[static_cast<size_t>(x)] =
                static_cast<GifPixelType>(((x / 8 + y / 8) * 5 + (rng() % 4 == 0 ? rng() % 7 : 0)) & 0xFF);
        EGifPutLine(gif, row.data(), w);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

const std::vector<u8>& Gif() {
    static const std::vector<u8> gif = MakeGif(512, 512);
    return gif;
}

void BM_XmlOurs(benchmark::State& state) {
    const std::string& script = Script();
    MemoryStream stream(FilePath("script.xml"), static_cast<i32>(script.size()), 0, 3);
    stream.Write(script.data(), static_cast<u32>(script.size()));
    for (auto _ : state) {
        stream.Seek(0, StreamOriginStart);
        XmlDocument doc(&stream);
        if (!doc.GetRoot())
            state.SkipWithError("no root");
        benchmark::DoNotOptimize(doc.GetRoot());
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(script.size()));
}

void BM_XmlLibxml2(benchmark::State& state) {
    const std::string& script = Script();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(script.data(), static_cast<int>(script.size()), "script.xml", "UTF-8",
                                      XML_PARSE_NONET);
        if (!doc)
            state.SkipWithError("libxml2 failed");
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(script.size()));
}

void BM_GifOurs(benchmark::State& state) {
    const std::vector<u8>& gif = Gif();
    ICodec* codec = CodecPool::Instance()->Find("Image", "gif");
    MemoryStream in(FilePath("a.gif"), static_cast<i32>(gif.size()), 0, 3);
    in.Write(gif.data(), static_cast<u32>(gif.size()));
    for (auto _ : state) {
        MemoryStream out(FilePath("out"), 16384, 0, 3);
        if (!codec->Decode(&in, &out))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.GetData());
    }
}

struct Reader {
    const std::vector<u8>* data;
    size_t at;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int length) {
    auto* r = static_cast<Reader*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(length), r->data->size() - r->at);
    std::memcpy(buffer, r->data->data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

void BM_GifGiflib(benchmark::State& state) {
    const std::vector<u8>& gif = Gif();
    for (auto _ : state) {
        Reader reader{&gif, 0};
        int error = 0;
        GifFileType* file = DGifOpen(&reader, GifRead, &error);
        if (!file || DGifSlurp(file) != GIF_OK)
            state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(file->SavedImages[0].RasterBits);
        DGifCloseFile(file, &error);
    }
}

BENCHMARK(BM_XmlOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLibxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GifGiflib)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's real time per iteration (ns) while printing the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.run_name.function_name] =
                    run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& r, const char* what, const char* ours, const char* theirs) {
    auto a = r.times.find(ours), b = r.times.find(theirs);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0)
        return;
    std::printf("%-38s ours %10.3f ms  theirs %10.3f ms  ratio %.2f\n", what, a->second / 1e6,
                b->second / 1e6, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    xmlInitParser();
    std::printf("resource script: %zu bytes; GIF: %zu bytes (512 x 512)\n", Script().size(), Gif().size());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "XML 2 MB: XmlDocument / libxml2", "BM_XmlOurs", "BM_XmlLibxml2");
    PrintRatio(reporter, "GIF 512x512: GifCodec / DGifSlurp", "BM_GifOurs", "BM_GifGiflib");
    benchmark::Shutdown();
    xmlCleanupParser();
    return 0;
}
