// A request to move a thread is narrowed to the CPUs the process was started on.
#include "Platform/GL/AffinityAndPriorityOverrides.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AffinityOverride, ARequestKeepsOnlyTheCpusTheProcessWasStartedOn) {
    struct Case {
        const char* what;
        std::vector<u8> wanted, allowed;
        std::vector<u8> expected;
        size_t left;
    };
    // The result is the bytewise AND of wanted and allowed, and bytes past the allowed mask are
    // zero. Worked example: {0xff, 0xff} with {0x0c, 0x01} keeps {0x0c, 0x01}, which is 2 + 1 = 3
    // CPUs left.
    const Case cases[] = {
        {"one CPU that is allowed", {0x08}, {0x0c}, {0x08}, 1},
        {"one CPU that is not: nothing left", {0x01}, {0x0c}, {0x00}, 0},
        {"every CPU: the allowed ones", {0xff, 0xff}, {0x0c, 0x01}, {0x0c, 0x01}, 3},
        {"a wider mask than the allowed one: past it nothing is allowed",
         {0xff, 0xff, 0xff},
         {0xf0},
         {0xf0, 0, 0},
         4},
        {"a narrower mask than the allowed one", {0x30}, {0xff, 0xff}, {0x30}, 2},
        {"CPUs above the first byte", {0x00, 0x80}, {0xff, 0x80}, {0x00, 0x80}, 1},
    };
    for (const Case& c : cases) {
        // Prefilled with 0xaa, so any byte of the output left unwritten shows up as a mismatch.
        std::vector<u8> out(c.wanted.size(), 0xaa);
        EXPECT_EQ(AffinityOverride_Narrow(c.wanted.data(), c.wanted.size(), c.allowed.data(),
                                          c.allowed.size(), out.data()),
                  c.left)
            << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}
