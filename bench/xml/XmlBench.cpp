// Reader speed against the standard libraries, in one process, through the fair harness
// (bench/fair/FairBench.h: same input, same result checked, interleaved rounds, best and median):
//   - a 2 MB generated resource script: XmlDocument (UTF-8 decode + parse + tree + free) against
//     libxml2's xmlReadMemory + xmlFreeDoc; both then walk their tree and count elements,
//     attributes and attribute characters, which must agree; each side ends by settling the
//     heap (see SettleHeap), so it pays for merging the blocks it freed itself;
//   - a 512 x 512 GIF written with giflib: GifCodec::Decode (to BGRA pixels) against giflib's
//     DGifSlurp followed by the same palette look-up into BGRA; the pixel checksums must agree.
// The C library's allocator is told to keep freed memory and to serve large blocks from the heap
// (no mmap), for both sides alike: otherwise each round pays the kernel for fresh pages, and the
// side with the bigger buffers pays more.
// Run: build-*/bench/xml/bench_xml [rounds]   (not run by ctest)
#include "FairBench.h"
#include "Tessam/CodecPool.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/XML.h"

#include <gif_lib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace {

void* volatile benchmarkSink;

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

// Elements, attributes and attribute value characters (the script's values are ASCII, so
// characters and UTF-8 bytes count the same).
void CountOurs(const XmlNode* node, FairOutcome& out) {
    out.values[0] += 1;
    out.values[1] += static_cast<uint64_t>(node->GetAttributeCount());
    for (i32 i = 0; i < node->GetAttributeCount(); ++i)
        out.values[2] += std::wcslen(node->GetAttributeValue(i));
    for (i32 i = 0; i < node->GetChildCount(); ++i)
        CountOurs(node->GetChild(i), out);
}

void CountLibxml2(const xmlNode* node, FairOutcome& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        out.values[0] += 1;
        for (const xmlAttr* a = node->properties; a; a = a->next) {
            out.values[1] += 1;
            if (a->children && a->children->content)
                out.values[2] += std::strlen(reinterpret_cast<const char*>(a->children->content));
        }
        CountLibxml2(node->children, out);
    }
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

// Width, height and an FNV-1a checksum of the BGRA pixels.
FairOutcome PixelOutcome(u32 w, u32 h, const u8* bgra) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t k = 0; k < static_cast<size_t>(w) * h * 4; ++k)
        hash = (hash ^ bgra[k]) * 1099511628211ull;
    return {{w, h, hash, 0}};
}

// Small blocks freed in bulk wait in the allocator's fast lists until a later large request
// merges them (malloc_consolidate). Each side ends its run with such a request, so it pays for
// merging its own frees instead of handing them to whoever allocates next.
void SettleHeap() {
    void* p = std::malloc(1 << 20);
    benchmarkSink = p;
    std::free(p);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    // Freed memory stays with the process and large blocks come from the heap, for both sides.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    xmlInitParser();
    const std::string script = MakeScript(2 * 1024 * 1024);
    const std::vector<u8> gif = MakeGif(512, 512);
    std::printf(
        "allocator: glibc mallopt M_MMAP_MAX=0, M_TRIM_THRESHOLD=1 GiB, M_TOP_PAD=64 MiB for both "
        "sides (freed memory is kept, no fresh pages per round)\n");
    std::printf("resource script: %zu bytes; GIF: %zu bytes (512 x 512)\n\n", script.size(), gif.size());

    MemoryStream stream(FilePath("script.xml"), static_cast<i32>(script.size()), 0, 3);
    stream.Write(script.data(), static_cast<u32>(script.size()));
    FairBench("XML 2 MB parse + free: XmlDocument / libxml2", {"elements", "attributes", "value chars", ""},
              "<= 0.5")
        .Run(
            rounds,
            [&](FairStopwatch&) {
                stream.Seek(0, StreamOriginStart);
                XmlDocument doc(&stream);
                FairOutcome out;
                if (doc.GetRoot())
                    CountOurs(doc.GetRoot(), out);
                doc.Parse(nullptr, 0);  // frees the tree inside the timed part
                SettleHeap();
                return out;
            },
            [&](FairStopwatch&) {
                xmlDocPtr doc = xmlReadMemory(script.data(), static_cast<int>(script.size()), "script.xml",
                                              "UTF-8", XML_PARSE_NONET);
                FairOutcome out;
                if (doc)
                    CountLibxml2(xmlDocGetRootElement(doc), out);
                xmlFreeDoc(doc);
                SettleHeap();
                return out;
            });

    ICodec* codec = CodecPool::Instance()->Find("Image", "gif");
    MemoryStream in(FilePath("a.gif"), static_cast<i32>(gif.size()), 0, 3);
    in.Write(gif.data(), static_cast<u32>(gif.size()));
    std::vector<u8> bgra;
    FairBench("GIF 512x512 to BGRA: GifCodec / giflib", {"width", "height", "pixel hash", ""})
        .Run(
            rounds * 4,
            [&](FairStopwatch&) {
                MemoryStream out(FilePath("out"), 16384, 0, 3);
                if (!codec->Decode(&in, &out) || out.GetSize() < 12)
                    return FairOutcome{};
                const u8* p = static_cast<const u8*>(out.GetData());
                u32 w, h;
                std::memcpy(&w, p, 4);
                std::memcpy(&h, p + 4, 4);
                return PixelOutcome(w, h, p + 12);
            },
            [&](FairStopwatch&) {
                Reader reader{&gif, 0};
                int error = 0;
                GifFileType* file = DGifOpen(&reader, GifRead, &error);
                FairOutcome result;
                if (file && DGifSlurp(file) == GIF_OK) {
                    const u32 w = static_cast<u32>(file->SWidth), h = static_cast<u32>(file->SHeight);
                    const ColorMapObject* map = file->SColorMap;
                    const GifByteType* indices = file->SavedImages[0].RasterBits;
                    bgra.resize(static_cast<size_t>(w) * h * 4);
                    for (size_t k = 0; k < static_cast<size_t>(w) * h; ++k) {
                        const GifColorType& c = map->Colors[indices[k]];
                        bgra[k * 4 + 0] = c.Blue;
                        bgra[k * 4 + 1] = c.Green;
                        bgra[k * 4 + 2] = c.Red;
                        bgra[k * 4 + 3] = 0xFF;
                    }
                    result = PixelOutcome(w, h, bgra.data());
                }
                if (file)
                    DGifCloseFile(file, &error);
                return result;
            });
    xmlCleanupParser();
    return 0;
}
