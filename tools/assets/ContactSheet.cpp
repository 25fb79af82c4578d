// contactsheet <bundle-folder> <out.png> [mock-folder]
// One picture of every generated sprite and font at a glance: each atlas cut into its
// sprites (from its description), every stand-alone picture scaled down, labelled.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The value of name="..." inside one element's text.
bool Attr(const std::string& element, const std::string& name, std::string& out) {
    // Every occurrence of name=" is tried, but a match counts only at the start or after
    // whitespace. Example: in idx="3" x="5", asking for x skips the hit inside idx= because a 'd'
    // precedes it. A missing closing quote returns false.
    const std::string key = name + "=\"";
    for (size_t p = element.find(key); p != std::string::npos; p = element.find(key, p + 1)) {
        if (p > 0 && element[p - 1] != ' ' && element[p - 1] != '\t' && element[p - 1] != '\n')
            continue;
        size_t v = p + key.size(), q = element.find('"', v);
        if (q == std::string::npos)
            return false;
        out = element.substr(v, q - v);
        return true;
    }
    return false;
}

// n is the sprite name as written in the description, and x, y, w, h are its rectangle in the
// atlas picture.
struct AtlasEntry {
    std::string n;
    int x, y, w, h;
};

// Every element of an atlas description that has n, x, y, w and h.
std::vector<AtlasEntry> AtlasEntries(const std::string& xml) {
    std::vector<AtlasEntry> out;
    // Each span from a '<' to the next '>' is treated as one element. Spans lacking any of the
    // five attributes, such as the root or the XML declaration, are skipped. Values go through
    // atoi, so non-numeric text reads as 0.
    for (size_t open = xml.find('<'); open != std::string::npos; open = xml.find('<', open + 1)) {
        size_t close = xml.find('>', open);
        if (close == std::string::npos)
            break;
        const std::string element = xml.substr(open, close - open);
        std::string n, x, y, w, h;
        if (Attr(element, "n", n) && Attr(element, "x", x) && Attr(element, "y", y) &&
            Attr(element, "w", w) && Attr(element, "h", h))
            out.push_back(
                {n, std::atoi(x.c_str()), std::atoi(y.c_str()), std::atoi(w.c_str()), std::atoi(h.c_str())});
    }
    return out;
}

bool ImagePath(const std::string& xml, std::string& out) {
    // Finds the first imagePath= anywhere. It backs up to the '<' that opens that element and
    // forward to its '>', then reads the value through Attr so the whitespace rule applies.
    size_t at = xml.find("imagePath=");
    if (at == std::string::npos)
        return false;
    size_t open = xml.rfind('<', at), close = xml.find('>', at);
    if (open == std::string::npos || close == std::string::npos)
        return false;
    return Attr(xml.substr(open, close - open), "imagePath", out);
}

struct Tile {
    std::string label;
    // The surface belongs to the images map in main, which destroys it; several tiles share one
    // atlas surface.
    cairo_surface_t* source;  // not owned
    int x, y, w, h;           // region of the source
};

std::string ReadAll(const std::string& path) {
    // A missing or unreadable file yields an empty string, which ImagePath then rejects.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A portrait screen (576 x 1024 world units) as the round shows it: backdrop, crowds,
// skaters on the ramp and the half-pipe front layer, so the pieces can be judged together.
// A sprite of an atlas: the atlas picture and the sprite's rectangle in it.
struct AtlasRect {
    cairo_surface_t* atlas = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
};

// Layers are painted back to front on a 576 x 1024 surface: backdrop, back crowd, two skaters,
// half-pipe front layer, front crowd. World coordinates have their origin at the surface centre,
// since toX and toY add 288 and 512. Surfaces loaded through png are destroyed before returning,
// and the caller owns the result.
cairo_surface_t* Mock(const std::string& media, const std::string& res,
                      const std::map<std::string, AtlasRect>& rects, cairo_surface_t* people) {
    const int W = 576, H = 1024;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(out);
    // The clip rectangle is set after the scale, so it is measured in source pixels. The sw x sh
    // region at (sx, sy) lands at (dx, dy), scale times larger.
    auto blit = [&](cairo_surface_t* src, int sx, int sy, int sw, int sh, double dx, double dy,
                    double scale) {
        cairo_save(cr);
        cairo_translate(cr, dx, dy);
        cairo_scale(cr, scale, scale);
        cairo_rectangle(cr, 0, 0, sw, sh);
        cairo_clip(cr);
        cairo_set_source_surface(cr, src, -sx, -sy);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    auto toX = [&](double wx) { return W / 2.0 + wx; };
    auto toY = [&](double wy) { return H / 2.0 + wy; };
    std::vector<cairo_surface_t*> owned;
    auto png = [&](const std::string& path) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        owned.push_back(s);
        return s;
    };
    // skin12 stands for the stadium. Its skater comes from the game folder and both of its layers
    // from atlas rectangles, not from a skins/ folder.
    bool isStadium = res == "skin12";
    cairo_surface_t* skater =
        png(isStadium ? media + "/game/stadium_skater.png" : media + "/skins/" + res + "/skater.png");
    if (isStadium) {
        const AtlasRect& bg = rects.at("stadium_bg");
        blit(bg.atlas, bg.x, bg.y, bg.w, bg.h, toX(-bg.w / 2.0), toY(-bg.h / 2.0), 1);
        const AtlasRect& c = rects.at("crowd");
        // The crowd sprite is cut as a 7 x 4 grid, and (n*7 + k*3) % 25 uses only its first 25
        // cells. Example: n = 1, k = 0 picks cell 7, the first column of the second grid row.
        // Eight rows of 20 figures sit 30 apart, with odd rows shifted 23 left. Each cell is read
        // from one pixel lower and one pixel shorter.
        int cw = c.w / 7, ch = c.h / 4, n = 0;
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 20; ++i, ++n) {
                int cell = (n * 7 + k * 3) % 25;
                double x = 30 * i + (k % 2 ? -23 : 0) + cw / 4.0 - 15 * 20, y = 39 * k - 109;
                blit(c.atlas, c.x + (cell % 7) * cw, c.y + (cell / 7) * ch + 1, cw, ch - 1, toX(x - cw / 2.0),
                     toY(y - ch + 1), 1);
            }
    } else {
        cairo_surface_t* bg = png(media + "/skins/" + res + "/bg.png");
        // The 1024 x 1024 backdrop is centred on the world origin.
        blit(bg, 0, 0, 1024, 1024, toX(-512), toY(-512), 1);
    }
    // back crowd (types 25-44, scale 0.8) in the bowl, behind the skater
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 12; ++i) {
            // The people sheet has 16 cells of 32 x 40 per row and two frames per type, so frame f
            // sits at column f % 16, row f / 16. Example: r = 0, i = 1 gives type 32 and f = 65,
            // which is column 1, row 4. Odd rows shift half a seat.
            int type = 25 + (i * 7 + r * 3) % 20, f = type * 2 + (i % 2);
            blit(people, (f % 16) * 32, (f / 16) * 40, 32, 40, toX(28 * (i + 0.5 * (r % 2)) - 160 - 12.8),
                 toY(258 + 16 * r - 16), 0.8);
        }
    // skaters: one riding the floor (frame 0), one in the air over the left wall (frame 4)
    blit(skater, 0, 0, 122, 108, toX(-61 * 1.1 + 40), toY(336 - 108 * 1.1), 1.1);
    blit(skater, 4 * 122, 0, 122, 108, toX(-200 - 61 * 1.1), toY(40 - 108 * 1.1), 1.1);
    if (isStadium) {
        const AtlasRect& hp = rects.at("stadium_hp");
        // The stadium front layer is aligned so its bottom edge sits at world y 512, the screen's
        // bottom. Skin half-pipes are 1024 x 512 placed from world y 0 down.
        blit(hp.atlas, hp.x, hp.y, hp.w, hp.h, toX(-512), toY(512 - hp.h), 1);
    } else {
        cairo_surface_t* hp = png(media + "/skins/" + res + "/hp.png");
        blit(hp, 0, 0, 1024, 512, toX(-512), toY(0), 1);
    }
    // front crowd (types 0-24) on the ramp's front face
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 18; ++i) {
            // Front figures use types 0 to 24, with the frame alternating by the parity of i + r.
            // There are five rows of 18 at full size, 20 units apart.
            int type = (i * 11 + r * 5) % 25, f = type * 2 + ((i + r) % 2);
            blit(people, (f % 16) * 32, (f / 16) * 40, 32, 40, toX(28 * (i + 0.5 * (r % 2)) - 252 - 16),
                 toY(374 + 20 * r - 20), 1);
        }
    cairo_destroy(cr);
    for (cairo_surface_t* s : owned)
        cairo_surface_destroy(s);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Two arguments are required. An optional third names a folder that also receives each round
    // mock-up at full size. Wrong usage exits 2, and read or write failures exit 1.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: contactsheet <bundle-folder> <out.png> [mock-folder]\n");
        return 2;
    }
    const std::string media = std::string(argv[1]) + "/media";
    std::map<std::string, cairo_surface_t*> images;
    // Surfaces are cached by path, so each atlas picture loads once. Any unreadable PNG ends the
    // program at once.
    auto load = [&](const std::string& path) -> cairo_surface_t* {
        auto it = images.find(path);
        if (it != images.end())
            return it->second;
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "contactsheet: cannot read %s\n", path.c_str());
            std::exit(1);
        }
        images[path] = s;
        return s;
    };

    std::vector<Tile> tiles;
    struct Desc {
        std::string xml, folder, prefix;
    };
    // Each entry pairs a description with the folder holding its picture. The prefix marks the
    // Japanese font sprites so they can be told apart on the sheet from the default ones. Missing
    // descriptions are skipped.
    std::vector<Desc> descs = {
        {media + "/uipack.xml", media + "/game/", ""},
        {media + "/skinpack.xml", media + "/game/", ""},
        {media + "/stadiumpack.xml", media + "/game/", ""},
        {media + "/fontpack.xml", media + "/fonts/", ""},
        {media + "/locale/japanese/fontpack.xml", media + "/locale/japanese/fonts/", "japanese "}};
    for (const Desc& d : descs) {
        if (!fs::exists(d.xml))
            continue;
        std::string xml = ReadAll(d.xml);
        std::string image;
        if (!ImagePath(xml, image))
            continue;
        cairo_surface_t* src = load(d.folder + image);
        for (const AtlasEntry& e : AtlasEntries(xml))
            tiles.push_back({d.prefix + e.n, src, e.x, e.y, e.w, e.h});
    }
    std::vector<std::string> loose;
    // Every other PNG under media is shown whole. Fonts and the three atlas pictures are left out
    // because they were already cut into sprites above. The list is sorted because directory
    // iteration order is unspecified.
    for (const auto& e : fs::recursive_directory_iterator(media)) {
        std::string p = e.path().string();
        if (e.is_regular_file() && e.path().extension() == ".png" && p.find("/fonts/") == std::string::npos &&
            e.path().filename() != "ui.png" && e.path().filename() != "skins.png" &&
            e.path().filename() != "stadium.png")
            loose.push_back(p);
    }
    std::sort(loose.begin(), loose.end());
    for (const std::string& p : loose) {
        cairo_surface_t* s = load(p);
        tiles.push_back({fs::relative(p, media).string(), s, 0, 0, cairo_image_surface_get_width(s),
                         cairo_image_surface_get_height(s)});
    }

    {
        // The stadium's pictures, wherever their atlases put them.
        std::map<std::string, AtlasRect> rects;
        for (const char* pack : {"/uipack.xml", "/stadiumpack.xml"}) {
            // rects is keyed by the sprite name without its extension ("stadium_bg.png" becomes
            // "stadium_bg"). If a name appears in both packs, the later pack overwrites the
            // earlier entry.
            std::string image, xml = ReadAll(media + pack);
            if (!ImagePath(xml, image))
                continue;
            cairo_surface_t* atlas = load(media + "/game/" + image);
            for (const AtlasEntry& e : AtlasEntries(xml))
                rects[e.n.substr(0, e.n.find('.'))] = {atlas, e.x, e.y, e.w, e.h};
        }
        // Mock-ups are made only when all three stadium pieces exist. Each folder under skins gets
        // one, and skin12 is appended last for the stadium.
        if (rects.count("stadium_bg") && rects.count("stadium_hp") && rects.count("crowd")) {
            cairo_surface_t* people = load(media + "/game/people.png");
            std::vector<std::string> skins;
            for (const auto& e : fs::directory_iterator(media + "/skins"))
                skins.push_back(e.path().filename().string());
            std::sort(skins.begin(), skins.end());
            skins.push_back("skin12");
            for (const std::string& res : skins) {
                cairo_surface_t* mock = Mock(media, res, rects, people);
                // Storing the mock-up in images lets the cleanup at the end destroy it with the
                // loaded pictures.
                images["mock:" + res] = mock;
                if (argc == 4)  // each round mock-up also full size
                    cairo_surface_write_to_png(mock,
                                               (std::string(argv[3]) + "/round_" + res + ".png").c_str());
                tiles.push_back({"round " + res, mock, 0, 0, 576, 1024});
            }
        }
    }
    // Lay out rows: each tile scaled to fit a 300 px box (fonts keep a larger box), and at
    // least as wide as its label so no two labels run into each other.
    const int sheetW = 2400, box = 300, labelH = 18, pad = 10;
    const double fontSize = 13;
    cairo_surface_t* measureSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* measure = cairo_create(measureSurface);
    cairo_select_font_face(measure, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(measure, fontSize);
    struct Spot {
        double x, y, scale;
    };
    std::vector<Spot> spots;
    double x = pad, y = pad, rowH = 0;
    for (const Tile& t : tiles) {
        // A label containing "text" is taken as a font sprite and gets an 1150 px limit, and round
        // mock-ups get 560. Scale never exceeds 1, so small pictures stay at actual size. Example:
        // 1024 x 512 under the 300 box scales by about 0.293, giving 300 x 150 plus the 18 px
        // label.
        bool font = t.label.find("text") != std::string::npos;
        bool mock = t.label.rfind("round ", 0) == 0;
        double limit = font ? 1150 : mock ? 560 : box;
        double scale = std::min(1.0, limit / std::max(t.w, t.h));
        double w = t.w * scale, h = t.h * scale + labelH;
        cairo_text_extents_t label;
        cairo_text_extents(measure, t.label.c_str(), &label);
        // A cell is at least 40 px wide. A cell that would pass the 2400 px edge starts a new row,
        // placed below the tallest cell of the current one.
        double cellW = std::max({w, label.x_advance, 40.0});
        if (x + cellW + pad > sheetW) {
            x = pad;
            y += rowH + pad;
            rowH = 0;
        }
        spots.push_back({x, y, scale});
        x += cellW + pad;
        rowH = std::max(rowH, h);
    }
    cairo_destroy(measure);
    cairo_surface_destroy(measureSurface);
    // The height is known only after the layout pass, which is why labels are measured beforehand
    // on a separate 1 x 1 surface.
    const int sheetH = static_cast<int>(y + rowH + pad);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetW, sheetH);
    cairo_t* cr = cairo_create(out);
    // checker of two mid tones so white, dark and transparent parts all show
    for (int cy = 0; cy < sheetH; cy += 16)
        for (int cx = 0; cx < sheetW; cx += 16) {
            // The parity of (cx + cy) / 16 alternates square by square, giving a checkerboard of
            // 16 px squares.
            bool dark = ((cx + cy) / 16) % 2;
            cairo_set_source_rgb(cr, dark ? 0.42 : 0.5, dark ? 0.45 : 0.53, dark ? 0.48 : 0.56);
            cairo_rectangle(cr, cx, cy, 16, 16);
            cairo_fill(cr);
        }
    cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, fontSize);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        const Spot& s = spots[i];
        cairo_save(cr);
        // The picture sits under its label strip. The clip is in source units, so only this tile's
        // rectangle of a shared atlas shows.
        cairo_translate(cr, s.x, s.y + labelH);
        cairo_scale(cr, s.scale, s.scale);
        cairo_rectangle(cr, 0, 0, t.w, t.h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, t.source, -t.x, -t.y);
        cairo_paint(cr);
        cairo_restore(cr);
        // white on a dark shadow: readable over every checker tone
        cairo_set_source_rgb(cr, 0.106, 0.082, 0.188);
        // The same text is drawn one pixel right and down in dark ink first, so it reads as a
        // shadow.
        cairo_move_to(cr, s.x + 1, s.y + 14);
        cairo_show_text(cr, t.label.c_str());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, s.x, s.y + 13);
        cairo_show_text(cr, t.label.c_str());
    }
    cairo_destroy(cr);
    cairo_status_t st = cairo_surface_write_to_png(out, argv[2]);
    cairo_surface_destroy(out);
    for (auto& [p, s] : images)
        cairo_surface_destroy(s);
    // the labels' font look-up keeps caches until told otherwise
    cairo_debug_reset_static_data();
    FcFini();
    // The write status is checked only after cleanup, so surfaces and caches are released on both
    // paths.
    if (st != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "contactsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("contactsheet: %zu pictures\n", tiles.size());
    return 0;
}
