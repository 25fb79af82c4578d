// The visual order of a line (implementation, over FriBidi).
#include "Bidi.h"

#include <fribidi.h>

#include <algorithm>

namespace plat {

bool Bidi_VisualRuns(const uint32_t* text, int count, std::vector<BidiRun>* runs) {
    runs->clear();
    if (!text || count < 1)
        return false;
    std::vector<FriBidiCharType> types(static_cast<size_t>(count));
    std::vector<FriBidiBracketType> brackets(static_cast<size_t>(count));
    std::vector<FriBidiLevel> levels(static_cast<size_t>(count));
    const FriBidiChar* chars = reinterpret_cast<const FriBidiChar*>(text);
    fribidi_get_bidi_types(chars, count, types.data());
    fribidi_get_bracket_types(chars, count, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction,
                                            levels.data()) == 0) {
        runs->push_back({0, count, false});
        return false;
    }
    // Runs of one level in logical order, then the rule that reverses every sequence of runs at
    // or above each odd level, from the highest down.
    struct Level {
        BidiRun run;
        FriBidiLevel level;
    };
    std::vector<Level> order;
    FriBidiLevel highest = 0, lowestOdd = 255;
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && levels[static_cast<size_t>(j)] == levels[static_cast<size_t>(i)])
            ++j;
        const FriBidiLevel level = levels[static_cast<size_t>(i)];
        order.push_back({{i, j - i, (level & 1) != 0}, level});
        highest = std::max(highest, level);
        if (level & 1)
            lowestOdd = std::min(lowestOdd, level);
        i = j;
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            if (order[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && order[j].level >= level)
                ++j;
            std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
            i = j;
        }
    }
    // Neighbours on screen that are neighbours in the text and read the same way are one run
    // (text inside an isolate of its own direction, say): it is shaped whole, as without the
    // controls.
    for (const Level& l : order) {
        BidiRun* last = runs->empty() ? nullptr : &runs->back();
        if (last && last->rightToLeft == l.run.rightToLeft &&
            (l.run.rightToLeft ? l.run.start + l.run.count == last->start
                               : last->start + last->count == l.run.start)) {
            last->start = std::min(last->start, l.run.start);
            last->count += l.run.count;
        } else {
            runs->push_back(l.run);
        }
    }
    return FRIBIDI_IS_RTL(direction);
}

uint32_t Bidi_Mirror(uint32_t c) {
    FriBidiChar mirrored = c;
    return fribidi_get_mirror_char(c, &mirrored) ? mirrored : c;
}

}  // namespace plat
