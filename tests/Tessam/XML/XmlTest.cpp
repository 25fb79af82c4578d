// Tests of the XML reader: the subset it reads, entities, depth limit, path look-ups.
#include "Tessam/XML.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Maps a null wide pointer to the literal "<null>", so a missing name or attribute can be compared
// with EXPECT_EQ and printed instead of building a std::wstring from null.
std::wstring Str(const wchar_t* s) {
    return s ? std::wstring(s) : std::wstring(L"<null>");
}

// Parses the wide literal at construction; root() is null whenever the text yields no root
// element, so each test checks it with ASSERT_NE before dereferencing it.
struct Doc {
    explicit Doc(const wchar_t* text) : doc(CString<wchar_t>(text)) {}
    XmlDocument doc;
    XmlNode* root() const { return doc.GetRoot(); }
};

TEST(XmlDocument, BuildsTheTreeWithAttributesAndText) {
    Doc d(
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        L"<Resources version=\"2\">\n"
        L"  <Group name='start'>\n"
        L"    <Resource type=\"image\" name=\"logo\" path=\"ui/logo.png\"/>\n"
        L"    <Resource type=\"raw\" name=\"data\" path=\"a b.dat\" />\n"
        L"  </Group>\n"
        L"  <Text>  hello\tworld  </Text>\n"
        L"</Resources>\n");
    XmlNode* root = d.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Str(root->GetName()), L"Resources");
    EXPECT_EQ(Str(root->GetAttribute(L"version")), L"2");
    EXPECT_EQ(root->GetParent(), nullptr);
    // Only elements count as children: the whitespace text between Group and Text adds none, so
    // the count is two.
    ASSERT_EQ(root->GetChildCount(), 2);
    XmlNode* group = root->GetChild(0);
    EXPECT_EQ(group->GetParent(), root);
    EXPECT_EQ(Str(group->GetAttribute(L"name")), L"start");
    ASSERT_EQ(group->GetChildCount(), 2);
    XmlNode* logo = group->GetChild(0);
    EXPECT_EQ(Str(logo->GetName()), L"Resource");
    ASSERT_EQ(logo->GetAttributeCount(), 3);
    // Attributes keep their document order, so index 2 is the third one written, path.
    EXPECT_EQ(Str(logo->GetAttributeName(2)), L"path");
    EXPECT_EQ(Str(logo->GetAttributeValue(2)), L"ui/logo.png");
    EXPECT_EQ(logo->GetChildCount(), 0);
    // The lone slash of a self-closing tag written with a space adds no attribute.
    XmlNode* data = group->GetChild(1);
    EXPECT_EQ(data->GetAttributeCount(), 3);
    EXPECT_EQ(Str(data->GetAttribute(L"path")), L"a b.dat");
    // The blanks at both ends of "  hello\tworld  " are trimmed, but the inner tab stays.
    EXPECT_EQ(Str(root->GetChild(1)->GetValue()), L"hello\tworld");
    // A root whose only text is whitespace between children reads as an empty string, not null;
    // Str would otherwise give "<null>".
    EXPECT_EQ(Str(root->GetValue()), L"");
    EXPECT_EQ(Str(root->GetAttribute(L"Version")), L"<null>");  // case-sensitive
    // A successful parse leaves GetError null; the depth and encoding tests below check the
    // non-null case.
    EXPECT_EQ(d.doc.GetError(), nullptr);
}

TEST(XmlDocument, QuotingRules) {
    // Each attribute tests one rule: single quotes may hold double quotes, double quotes may hold
    // an apostrophe, an unquoted value is dropped, and four's opening quote runs to the end of
    // input.
    Doc d(L"<a one='say \"hi\"' two=\"it's\" three=bare four=\"open/>");
    XmlNode* a = d.root();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Str(a->GetAttribute(L"one")), L"say \"hi\"");
    EXPECT_EQ(Str(a->GetAttribute(L"two")), L"it's");
    EXPECT_EQ(Str(a->GetAttribute(L"three")), L"<null>");  // no quote: no attribute
    // A value whose closing quote is missing is empty.
    EXPECT_EQ(Str(a->GetAttribute(L"four")), L"");
    // The three stored attributes are one, two and four; three is not stored at all.
    EXPECT_EQ(a->GetAttributeCount(), 3);

    // A repeated name is kept twice, in order, and an empty quoted value is still an attribute.
    Doc r(L"<a x=\"1\" x=\"2\" e=\"\"/>");
    ASSERT_NE(r.root(), nullptr);
    EXPECT_EQ(r.root()->GetAttributeCount(), 3);
    EXPECT_EQ(Str(r.root()->GetAttribute(L"x")), L"1");  // the first of a repeated name
    // Only the index accessor reaches the second x; look-up by name stops at the first.
    EXPECT_EQ(Str(r.root()->GetAttributeValue(1)), L"2");
    EXPECT_EQ(Str(r.root()->GetAttribute(L"e")), L"");
}

TEST(XmlEntities, DecodedOnceByTheRules) {
    // out is a std::wstring, so the expected results of "&#xZZ;" and "&#-5;", a single zero
    // character, compare in full.
    struct Case {
        const wchar_t* in;
        std::wstring out;
    } cases[] = {
        {L"a&gt;b&lt;c", L"a>b<c"},
        {L"&amp;lt;", L"&lt;"},
        {L"&quot;&apos;", L"\"'"},
        {L"&#65;&#x42;&#X43;", L"ABC"},
        {L"&#12354;", L"\u3042"},
        {L"&#123456;", L"&#123456;"},  // six digits: left as written
        {L"&#;x", L"&#;x"},
        {L"&#65", L"&#65"},
        {L"&unknown; & x", L"&unknown; & x"},
        {L"&#xZZ;", std::wstring(1, L'\0')},
        {L"&#-5;", std::wstring(1, L'\0')},
        {L"&", L"&"},
        {L"tail&am", L"tail&am"},
    };
    // XmlDecodeEntities takes an explicit length, and its result is read with GetLength rather
    // than up to a terminator, which is what lets a zero character show. "&amp;lt;" gives "&lt;":
    // the output is not decoded a second time.
    for (const Case& c : cases) {
        CString<wchar_t> out;
        XmlDecodeEntities(c.in, static_cast<i32>(wcslen(c.in)), out);
        EXPECT_EQ(std::wstring(out.GetBuffer(), static_cast<size_t>(out.GetLength())), c.out) << Str(c.in);
    }
    // Text and attribute values from a parsed document get the same single decoding, so
    // "&amp;amp;" reads "&amp;", not "&".
    Doc d(L"<a v=\"x &amp;amp; y\">&amp;lt;</a>");
    ASSERT_NE(d.root(), nullptr);
    EXPECT_EQ(Str(d.root()->GetValue()), L"&lt;");
    EXPECT_EQ(Str(d.root()->GetAttribute(L"v")), L"x &amp; y");

    // A node outside any document: SetValue, AppendValue and AddAttribute decode each piece as it
    // is added, so "a&amp;" then "&lt;b" reads "a&<b".
    XmlNode node(L"n");
    node.SetValue(L"a&amp;");
    node.AppendValue(L"&lt;b");
    EXPECT_EQ(Str(node.GetValue()), L"a&<b");
    node.AddAttribute(L"k", L"&quot;");
    EXPECT_EQ(Str(node.GetAttribute(L"k")), L"\"");
}

TEST(XmlDocument, CommentsAreRemovedNestedOrNot) {
    // The outer comment ends only at the "-->" that matches its own "<!--", so the inner one does
    // not expose " still outer". Extra dashes still close a comment, and x and y join as "xy".
    Doc d(L"<a><!-- one --><b/><!-- outer <!-- inner --> still outer --><c/>x<!--- dashes ---->y</a>");
    ASSERT_NE(d.root(), nullptr);
    ASSERT_EQ(d.root()->GetChildCount(), 2);
    EXPECT_EQ(Str(d.root()->GetChild(0)->GetName()), L"b");
    EXPECT_EQ(Str(d.root()->GetChild(1)->GetName()), L"c");
    EXPECT_EQ(Str(d.root()->GetValue()), L"xy");

    // An unclosed comment runs to the end of input and hides <c/> and the closing tag; the tree
    // keeps only what came before, b.
    Doc open(L"<a><b/><!-- never closed <c/></a>");
    ASSERT_NE(open.root(), nullptr);
    EXPECT_EQ(open.root()->GetChildCount(), 1);

    // A comment may come before the declaration; the root is still found after both.
    Doc before(L"<!-- lead --><?xml version=\"1.0\"?>\n<r/>");
    ASSERT_NE(before.root(), nullptr);
    EXPECT_EQ(Str(before.root()->GetName()), L"r");

    // Input that is only a comment gives no root.
    Doc only(L"<!-- nothing else -->");
    EXPECT_EQ(only.root(), nullptr);
}

TEST(XmlDocument, ManyCommentsAndDeepCommentNesting) {
    // Fifty thousand comments, then fifty thousand nested ones: removal is one pass.
    std::wstring text = L"<a>";
    // Each of the 50000 comments is removed and leaves its <b/>, so together with <c/> the root
    // has 50001 children.
    for (int i = 0; i < 50000; ++i)
        text += L"<!-- c --><b/>";
    // The 50000 openers and the 50000 closers below pair up and hide <x/>; the extra "-->" after
    // <c/> has no comment to close and stays as the text "--".
    for (int i = 0; i < 50000; ++i)
        text += L"<!--";
    text += L"<x/>";
    for (int i = 0; i < 50000; ++i)
        text += L"-->";
    text += L"<c/>--></a>";
    XmlDocument doc(CString<wchar_t>(text.c_str()));
    ASSERT_NE(doc.GetRoot(), nullptr);
    EXPECT_EQ(doc.GetRoot()->GetChildCount(), 50001);
    EXPECT_EQ(doc.GetRoot()->FindChild(L"x"), nullptr);
    EXPECT_NE(doc.GetRoot()->FindChild(L"c"), nullptr);
    EXPECT_EQ(Str(doc.GetRoot()->GetValue()), L"--");
}

TEST(XmlDocument, DeclarationShapes) {
    // No whitespace at all between the declaration and the root.
    Doc tight(L"<?xml version=\"1.0\"?><root a=\"1\"><c/></root>");
    ASSERT_NE(tight.root(), nullptr);
    EXPECT_EQ(Str(tight.root()->GetName()), L"root");
    EXPECT_EQ(tight.root()->GetChildCount(), 1);

    // Blanks before the declaration and CRLF line breaks after it are skipped.
    Doc spaced(L"  \n<?xml version=\"1.0\"?>\r\n\r\n<root/>  \n");
    ASSERT_NE(spaced.root(), nullptr);
    EXPECT_EQ(Str(spaced.root()->GetName()), L"root");

    // A declaration alone, or only blanks, gives a null root.
    Doc onlyDecl(L"<?xml version=\"1.0\"?>");
    EXPECT_EQ(onlyDecl.root(), nullptr);
    Doc empty(L"   ");
    EXPECT_EQ(empty.root(), nullptr);
}

TEST(XmlDocument, MalformedMarkupGivesABestEffortTree) {
    // Elements still open at the end of input are closed implicitly, and the trailing text becomes
    // c's value.
    Doc unclosed(L"<a><b><c>text");
    ASSERT_NE(unclosed.root(), nullptr);
    XmlNode* c = unclosed.root()->FindChild(L"b/c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Str(c->GetValue()), L"text");

    // Closing names are not compared: </x> closes whatever is open.
    Doc mismatched(L"<a><b></x>after</y>ignored");
    ASSERT_NE(mismatched.root(), nullptr);
    // </x> closes b, "after" becomes a's text, and </y> closes a; "ignored" comes after the root
    // is closed and is dropped.
    EXPECT_EQ(mismatched.root()->GetChildCount(), 1);
    EXPECT_EQ(Str(mismatched.root()->GetValue()), L"after");

    // "< >" has no name and the stray ">>" is not markup; neither adds an element, so b is the
    // only child.
    Doc stray(L"<a>< ><b/>>></a>");
    ASSERT_NE(stray.root(), nullptr);
    EXPECT_EQ(stray.root()->GetChildCount(), 1);

    Doc bare(L"just text");
    ASSERT_NE(bare.root(), nullptr);  // the first token names the root, as the reader always did
    // The name ends at the first blank, so the root is named "just".
    EXPECT_EQ(Str(bare.root()->GetName()), L"just");
}

TEST(XmlDocument, NestingDepthIsBounded) {
    // Builds depth nested <n> elements with "leaf" innermost; exactly XML_MAX_DEPTH levels must be
    // accepted.
    auto nested = [](int depth) {
        std::wstring text;
        for (int i = 0; i < depth; ++i)
            text += L"<n>";
        text += L"leaf";
        for (int i = 0; i < depth; ++i)
            text += L"</n>";
        return text;
    };
    XmlDocument ok(CString<wchar_t>(nested(XML_MAX_DEPTH).c_str()));
    ASSERT_NE(ok.GetRoot(), nullptr);
    EXPECT_EQ(ok.GetError(), nullptr);
    XmlNode* n = ok.GetRoot();
    // Starts at 1 for the root and adds one per single-child step, so it ends equal to the number
    // of <n> levels.
    int depth = 1;
    while (n->GetChildCount() == 1) {
        n = n->GetChild(0);
        ++depth;
    }
    EXPECT_EQ(depth, XML_MAX_DEPTH);
    EXPECT_EQ(Str(n->GetValue()), L"leaf");

    // One level past the limit and 100000 levels both end with a null root and an error naming the
    // depth, not with a partial tree.
    for (int d : {XML_MAX_DEPTH + 1, 100000}) {
        XmlDocument deep(CString<wchar_t>(nested(d).c_str()));
        EXPECT_EQ(deep.GetRoot(), nullptr) << d;
        ASSERT_NE(deep.GetError(), nullptr) << d;
        EXPECT_NE(std::string(deep.GetError()).find("deep"), std::string::npos);
    }
    // The same document object parses again cleanly.
    XmlDocument again(CString<wchar_t>(nested(XML_MAX_DEPTH + 1).c_str()));
    // Parse on a document whose last parse failed replaces both the tree and the error.
    again.Parse(CString<wchar_t>(L"<r/>"));
    EXPECT_NE(again.GetRoot(), nullptr);
    EXPECT_EQ(again.GetError(), nullptr);
}

TEST(XmlNode, FindChildBacktracksAndFindChildrenCollects) {
    Doc d(
        L"<r><a id=\"1\"><x/></a><a id=\"2\"><b id=\"b2\"/></a><a id=\"3\"><b id=\"b3\"/><b "
        L"id=\"b4\"/></a><c/></r>");
    XmlNode* r = d.root();
    ASSERT_NE(r, nullptr);
    // The first a has no b, so the search moves on to the second a and finds b2 instead of failing
    // at the first a.
    XmlNode* found = r->FindChild(L"a/b");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Str(found->GetAttribute(L"id")), L"b2");
    // A leading separator is skipped, so "/a" finds the first a.
    EXPECT_EQ(Str(r->FindChild(L"/a")->GetAttribute(L"id")), L"1");
    EXPECT_EQ(Str(r->FindChild(L"a\\b")->GetAttribute(L"id")), L"b2");
    // Backslash separates like slash, and doubled or trailing separators are skipped.
    EXPECT_EQ(Str(r->FindChild(L"a//b/")->GetAttribute(L"id")), L"b2");
    EXPECT_EQ(r->FindChild(L"a/y"), nullptr);
    // Names are compared case-sensitively, and an empty path matches nothing.
    EXPECT_EQ(r->FindChild(L"A"), nullptr);
    EXPECT_EQ(r->FindChild(L""), nullptr);

    Array<XmlNode*> out;
    out.Add(r);  // emptied first
    // Collects every b under every matching a in document order: b2, then b3 and b4 from the third
    // a.
    r->FindChildren(L"a/b", out);
    ASSERT_EQ(out.GetCount(), 3);
    EXPECT_EQ(Str(out[0]->GetAttribute(L"id")), L"b2");
    EXPECT_EQ(Str(out[2]->GetAttribute(L"id")), L"b4");
    // Each a is a direct match, so all three are collected.
    r->FindChildren(L"a", out);
    EXPECT_EQ(out.GetCount(), 3);
    r->FindChildren(L"zzz", out);
    EXPECT_EQ(out.GetCount(), 0);
}

TEST(XmlArena, AllocationsAreAlignedDisjointAndFreedTogether) {
    // A new arena has reserved nothing before its first allocation.
    XmlArena arena;
    EXPECT_EQ(arena.GetReservedBytes(), 0u);
    // Odd sizes and alignments across several blocks, one far larger than a block.
    struct Piece {
        u8* at;
        size_t size;
    };
    std::vector<Piece> pieces;
    const size_t sizes[] = {1, 3, 8, 17, 4096, 20000, 1 << 20, 5, 16};
    const size_t alignments[] = {1, 2, 4, 8, 16};
    // 40 rounds of 9 sizes; the alignment index (round + k) mod 5 moves each size through every
    // alignment, e.g. round 0, k 2 uses alignments[2], 4.
    for (int round = 0; round < 40; ++round)
        for (size_t k = 0; k < std::size(sizes); ++k) {
            const size_t alignment = alignments[(round + k) % std::size(alignments)];
            u8* p = static_cast<u8*>(arena.Allocate(sizes[k], alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            // Each piece is filled with its index mod 256, so neighbouring pieces differ and an
            // overlap shows up as a wrong byte.
            std::memset(p, static_cast<int>(pieces.size() & 0xFF), sizes[k]);
            pieces.push_back({p, sizes[k]});
        }
    // Every piece still holds its own fill: nothing overlapped.
    for (size_t n = 0; n < pieces.size(); ++n)
        for (size_t b = 0; b < pieces[n].size; b += 97)
            ASSERT_EQ(pieces[n].at[b], static_cast<u8>(n & 0xFF)) << n;
    // The forty 1 MiB pieces alone make 40 MiB, so with the other pieces the reserve must be
    // larger.
    EXPECT_GT(arena.GetReservedBytes(), 40u * (1 << 20));
    // Free releases every block at once, and the arena can still be used afterwards.
    arena.Free();
    EXPECT_EQ(arena.GetReservedBytes(), 0u);
    int* again = arena.AllocateArray<int>(3);
    again[2] = 7;
    EXPECT_EQ(again[2], 7);
    // A zero-length array still gives a non-null pointer.
    EXPECT_NE(arena.AllocateArray<int>(0), nullptr);
}

TEST(XmlNode, StandaloneTreesGrowChildrenAttributesAndValues) {
    XmlNode root(L"root");
    EXPECT_EQ(Str(root.GetName()), L"root");
    EXPECT_EQ(root.GetNameLength(), 4);
    EXPECT_EQ(Str(root.GetValue()), L"");
    // Past every table's first capacity, with values appended between the children.
    std::wstring expected;
    // 37 children, each with i % 9 + 1 attributes (child 10 gets 2); ReserveAttributes(1) reserves
    // fewer than most children add, so each attribute table has to grow.
    for (int i = 0; i < 37; ++i) {
        const std::wstring name = L"c" + std::to_wstring(i);
        XmlNode* child = root.AddChild(name.c_str());
        EXPECT_EQ(child->GetParent(), &root);
        child->ReserveAttributes(1);
        for (int a = 0; a <= i % 9; ++a)
            child->AddAttribute((L"k" + std::to_wstring(a)).c_str(),
                                (L"v&amp;" + std::to_wstring(a)).c_str());
        // Each child adds the decoded "x<" to the root's value, so it ends as 37 copies, 74
        // characters, which GetValueLength also reports.
        root.AppendValue(L"x&lt;");
        expected += L"x<";
    }
    ASSERT_EQ(root.GetChildCount(), 37);
    for (int i = 0; i < 37; ++i) {
        XmlNode* child = root.GetChild(i);
        EXPECT_EQ(Str(child->GetName()), L"c" + std::to_wstring(i));
        ASSERT_EQ(child->GetAttributeCount(), i % 9 + 1);
        for (int a = 0; a <= i % 9; ++a) {
            EXPECT_EQ(Str(child->GetAttributeName(a)), L"k" + std::to_wstring(a));
            EXPECT_EQ(Str(child->GetAttribute((L"k" + std::to_wstring(a)).c_str())),
                      L"v&" + std::to_wstring(a));
        }
    }
    EXPECT_EQ(Str(root.GetValue()), expected);
    EXPECT_EQ(root.GetValueLength(), static_cast<i32>(expected.size()));
    // An index past the end and a negative one both give null; root has no attributes, so
    // attribute name 0 is null too.
    EXPECT_EQ(root.GetChild(37), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    EXPECT_EQ(root.GetAttributeName(0), nullptr);

    XmlNode* deep = root.GetChild(3)->AddChild(L"deep");
    // TrimValue strips the blanks, tab and newline at both ends and keeps the inner blank.
    deep->SetValue(L"  \t a b \n");
    deep->TrimValue();
    EXPECT_EQ(Str(deep->GetValue()), L"a b");
    deep->AppendValue(L"!");  // appending after a trim keeps the trimmed text
    EXPECT_EQ(Str(deep->GetValue()), L"a b!");
    // SetValue replaces the value instead of appending to it.
    deep->SetValue(L"new");
    EXPECT_EQ(Str(deep->GetValue()), L"new");
    EXPECT_EQ(root.FindChild(L"c3/deep"), deep);
    deep->AddAttribute(nullptr, nullptr);  // nothing to copy: empty name and value
    EXPECT_EQ(Str(deep->GetAttributeName(0)), L"");
    EXPECT_EQ(Str(deep->GetAttributeValue(0)), L"");
}

TEST(XmlDocument, TextBetweenChildrenIsJoinedThenTrimmed) {
    struct Case {
        const wchar_t* text;
        const wchar_t* value;
    };
    // The pieces of text are joined and then trimmed once: " x " + " y& " + "z " gives " x  y& z
    // ", trimmed to "x  y& z" with the double blank kept. "&#32;" is decoded before trimming, so
    // it is trimmed away.
    const Case cases[] = {
        {L"<a> x <b/> y&amp; <c/>z </a>", L"x  y& z"},
        {L"<a>\n  <b/>\n  <c/>\n</a>", L""},
        {L"<a>&#32;x</a>", L"x"},
        {L"<a>\t<b/>  &#x20; y</a>", L"y"},
        {L"<a><b/>&lt; <c/>&gt;</a>", L"< >"},
        {L"<a>one<b>inner</b>two</a>", L"onetwo"},
    };
    for (const Case& c : cases) {
        Doc d(c.text);
        ASSERT_NE(d.root(), nullptr) << Str(c.text);
        EXPECT_EQ(Str(d.root()->GetValue()), c.value) << Str(c.text);
    }
    // One document parsed again and again: each parse starts from an empty arena.
    XmlDocument doc;
    for (int i = 0; i < 3; ++i) {
        doc.Parse(CString<wchar_t>(L"<r a=\"1\"><s>t</s></r>"));
        ASSERT_NE(doc.GetRoot(), nullptr);
        EXPECT_EQ(Str(doc.FindNode(L"r/s")->GetValue()), L"t");
    }
    doc.Parse(CString<wchar_t>(L""));
    EXPECT_EQ(doc.GetRoot(), nullptr);
}

TEST(XmlDocument, FindNodeTakesTheRootNameOnlyAsTheFirstElement) {
    Doc d(L"<Settings><Skins><Skin cash=\"5\"/></Skins><Settings><Inner/></Settings></Settings>");
    ASSERT_NE(d.root(), nullptr);
    // The first element of the path must be the root's own name; the rest is looked up among
    // children. Leading and trailing separators are skipped.
    EXPECT_EQ(d.doc.FindNode(L"Settings"), d.root());
    EXPECT_EQ(d.doc.FindNode(L"/Settings/"), d.root());
    ASSERT_NE(d.doc.FindNode(L"Settings/Skins/Skin"), nullptr);
    EXPECT_EQ(Str(d.doc.FindNode(L"Settings\\Skins\\Skin")->GetAttribute(L"cash")), L"5");
    // The first Settings is the root and the second is its child of the same name.
    EXPECT_NE(d.doc.FindNode(L"Settings/Settings/Inner"), nullptr);
    // The root name elsewhere in the path, or as part of a longer name, is not the root.
    EXPECT_EQ(d.doc.FindNode(L"Skins/Settings"), nullptr);
    EXPECT_EQ(d.doc.FindNode(L"SettingsSkins"), nullptr);
    EXPECT_EQ(d.doc.FindNode(L"Setting"), nullptr);
    EXPECT_EQ(d.doc.FindNode(L"Skins"), nullptr);
    EXPECT_EQ(d.doc.FindNode(L""), nullptr);

    XmlDocument none;
    // A document that was never parsed finds nothing.
    EXPECT_EQ(none.FindNode(L"Settings"), nullptr);
}

// Encodes wide text as UTF-16 bytes in the chosen byte order, with an optional byte-order mark. A
// code point at or above 0x10000 becomes a surrogate pair: for U+1F600, v is 0xF600, giving 0xD800
// + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. Where wchar_t is 16 bits, the text already holds
// the pair and each unit is written as it is.
std::string Utf16(const std::wstring& text, bool bigEndian, bool mark) {
    std::string out;
    auto unit = [&](u32 u) {
        if (bigEndian) {
            // The cast to char keeps only the low 8 bits of the unit.
            out.push_back(static_cast<char>(u >> 8));
            out.push_back(static_cast<char>(u));
        } else {
            out.push_back(static_cast<char>(u));
            out.push_back(static_cast<char>(u >> 8));
        }
    };
    if (mark)
        unit(0xFEFF);
    for (wchar_t c : text) {
        u32 v = static_cast<u32>(c);
        if (v >= 0x10000) {
            v -= 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(v);
        }
    }
    return out;
}

TEST(XmlDocument, LoadsEveryEncodingFromAStream) {
    const std::wstring text = L"<?xml version=\"1.0\"?>\n<t n=\"\u3042\U0001F600\">caf\u00e9</t>";
    // The same document as text, written out as UTF-8 bytes.
    const std::string utf8 = "<?xml version=\"1.0\"?>\n<t n=\"" +
                             Bytes({0xE3, 0x81, 0x82, 0xF0, 0x9F, 0x98, 0x80}) + "\">caf" +
                             Bytes({0xC3, 0xA9}) + "</t>";
    // UTF-8 with and without a mark, and UTF-16 in both byte orders with and without a mark;
    // without a mark, the encoding has to be recognised from the bytes themselves.
    const std::string inputs[] = {
        utf8,
        Bytes({0xEF, 0xBB, 0xBF}) + utf8,
        Utf16(text, false, true),
        Utf16(text, true, true),
        Utf16(text, false, false),
        Utf16(text, true, false),
    };
    for (const std::string& bytes : inputs) {
        // Steps of 1, 2 and 1000000 bytes change only how TrickleStream hands out the bytes; every
        // step must give the same tree.
        for (u32 step : {1u, 2u, 1000000u}) {
            TrickleStream stream(bytes, step);
            XmlDocument doc(&stream);
            ASSERT_NE(doc.GetRoot(), nullptr) << "step " << step;
            EXPECT_EQ(Str(doc.GetRoot()->GetName()), L"t");
            EXPECT_EQ(Str(doc.GetRoot()->GetAttribute(L"n")), L"\u3042\U0001F600");
            EXPECT_EQ(Str(doc.GetRoot()->GetValue()), L"caf\u00e9");
        }
    }
}

TEST(XmlDocument, TruncatedAndEmptyStreams) {
    // Cut inside a UTF-8 sequence: the file is damaged, and says where.
    const std::string cut = "<a><b>x</b>" + Bytes({0xE3, 0x81});
    // "<a><b>x</b>" is 11 bytes, so the incomplete sequence starts at byte 11, the offset the
    // error must give.
    TrickleStream s1(cut, 3);
    XmlDocument d1(&s1);
    EXPECT_EQ(d1.GetRoot(), nullptr);
    ASSERT_NE(d1.GetError(), nullptr);
    EXPECT_STREQ(d1.GetError(), "XML: not UTF-8 text at byte 11");

    // UTF-16 with an odd byte at the end.
    std::string odd = Utf16(L"<a>yz</a>", false, true);
    // Dropping the last byte leaves half a unit at the end; it is dropped, not refused, and the
    // tree is still built with "yz".
    odd.pop_back();
    TrickleStream s2(odd, 5);
    XmlDocument d2(&s2);
    ASSERT_NE(d2.GetRoot(), nullptr);
    EXPECT_EQ(Str(d2.GetRoot()->GetValue()), L"yz");

    // An empty stream gives no root.
    TrickleStream empty("", 1);
    XmlDocument d3(&empty);
    EXPECT_EQ(d3.GetRoot(), nullptr);

    // Loading again replaces the old tree.
    TrickleStream s4("<other/>", 100);
    // Load replaces both the tree and the earlier error, and Load(nullptr) leaves no root.
    d1.Load(&s4);
    ASSERT_NE(d1.GetRoot(), nullptr);
    EXPECT_EQ(Str(d1.GetRoot()->GetName()), L"other");
    d1.Load(nullptr);
    EXPECT_EQ(d1.GetRoot(), nullptr);
}

}  // namespace

// A hand-edited file saved in another encoding: one stray byte used to become a zero that
// ended the document quietly. Now the document is refused and the error names the byte.
TEST(XmlDocument, TextThatIsNotUtf8IsRefusedWithItsByteOffset) {
    // Offsets count bytes from the start of the stream, a UTF-8 mark included: 3 mark bytes plus
    // "<a>" puts the bad byte at 6. The UTF-16 case counts characters after the mark: '<', 'a',
    // '>', 'x' are 0 to 3, so the zero is at 4.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const std::string tail = "<b>second half</b></a>";
    const Case cases[] = {
        {"Latin-1 a-grave", "<a>voil" + Bytes({0xE0}) + " tout" + tail, "XML: not UTF-8 text at byte 7"},
        {"Windows-1252 apostrophe", "<a>it" + Bytes({0x92}) + "s" + tail, "XML: not UTF-8 text at byte 5"},
        {"Latin-1 e-acute", "<a>caf" + Bytes({0xE9}) + tail, "XML: not UTF-8 text at byte 6"},
        {"zero byte", std::string("<a>x\0y", 7) + tail, "XML: not UTF-8 text at byte 4"},
        {"overlong slash", "<a>" + Bytes({0xC0, 0xAF}) + tail, "XML: not UTF-8 text at byte 3"},
        {"surrogate", "<a>" + Bytes({0xED, 0xA0, 0x80}) + tail, "XML: not UTF-8 text at byte 3"},
        {"after a mark", Bytes({0xEF, 0xBB, 0xBF}) + "<a>" + Bytes({0xFF}) + tail,
         "XML: not UTF-8 text at byte 6"},
        {"UTF-16 zero", Utf16(std::wstring(L"<a>x\0y</a>", 10), false, true),
         "XML: a zero character at character 4"},
    };
    for (const Case& c : cases) {
        // The offset reported must not depend on how the stream splits the bytes.
        for (u32 step : {1u, 4u, 1000000u}) {
            TrickleStream stream(c.bytes, step);
            XmlDocument doc(&stream);
            EXPECT_EQ(doc.GetRoot(), nullptr) << c.what;
            ASSERT_NE(doc.GetError(), nullptr) << c.what;
            EXPECT_STREQ(doc.GetError(), c.error) << c.what << " step " << step;
        }
    }
    // A bad byte far into a large document (past the decoder's chunks) is found too.
    std::string big = "<a>";
    for (int i = 0; i < 20000; ++i)
        big += "<b>caf" + Bytes({0xC3, 0xA9}) + "</b>";
    // The size before the bad byte is appended is exactly that byte's offset.
    const size_t at = big.size();
    big += Bytes({0x92}) + "</a>";
    TrickleStream stream(big, 1000000u);
    XmlDocument doc(&stream);
    EXPECT_EQ(doc.GetRoot(), nullptr);
    // A missing error becomes "", so the comparison fails instead of building a string from null.
    EXPECT_EQ(std::string(doc.GetError() ? doc.GetError() : ""),
              "XML: not UTF-8 text at byte " + std::to_string(at));
    // Loading good text again clears the error.
    TrickleStream good("<a>ok</a>", 3);
    doc.Load(&good);
    EXPECT_NE(doc.GetRoot(), nullptr);
    EXPECT_EQ(doc.GetError(), nullptr);
}

// Every document used to take a 1 MiB decoding buffer, however small: a mapping made and
// dropped for each little file. The buffer now follows the document's size, up to 1 MiB,
// and the text read is the same.
TEST(XmlDocument, TheDecodingBufferFollowsTheDocumentsSize) {
    // Grows past 1300000 bytes, more than 1 MiB, so this document's buffer reaches the 1 << 20
    // cap.
    std::string large = "<a>";
    while (large.size() < 1300000)
        large += "<b n=\"" + Bytes({0xE3, 0x81, 0x82}) + "\">caf" + Bytes({0xC3, 0xA9}) + "</b>";
    large += "</a>";
    struct Case {
        const char* what;
        std::string bytes;
        u32 step;
        i32 skip;  // bytes read before the document starts
        i32 atMost;
    };
    // skip is where the stream is placed before loading; atMost caps GetDecodeBufferBytes: 256 for
    // small documents, 1024 after the 16 x's and 1000 blanks (1016 bytes), and 1 MiB for the large
    // one.
    const Case cases[] = {
        {"tiny", "<a><b>caf</b></a>", 1000000, 0, 256},
        {"small, a byte at a time", "<a><b n=\"x\">caf" + Bytes({0xC3, 0xA9}) + "</b></a>", 1, 0, 256},
        {"UTF-16 with a mark", Utf16(L"<a><b>caf\u00e9</b></a>", false, true), 3, 0, 256},
        {"after other bytes", "xxxxxxxxxxxxxxxx" + std::string(1000, ' ') + "<a><b>caf</b></a>", 1000000,
         1016, 1024},
        {"larger than a chunk", large, 1000000, 0, 1 << 20},
    };
    for (const Case& c : cases) {
        TrickleStream stream(c.bytes, c.step);
        // Loading starts at the current position: read from byte 0, the x's would name the root,
        // as "just text" did above, instead of "a".
        stream.Seek(c.skip, StreamOriginStart);
        XmlDocument doc(&stream);
        ASSERT_NE(doc.GetRoot(), nullptr) << c.what;
        EXPECT_EQ(doc.GetError(), nullptr) << c.what;
        EXPECT_EQ(Str(doc.GetRoot()->GetName()), L"a") << c.what;
        EXPECT_GT(doc.GetDecodeBufferBytes(), 0) << c.what;
        EXPECT_LE(doc.GetDecodeBufferBytes(), c.atMost) << c.what;
        ASSERT_GT(doc.GetRoot()->GetChildCount(), 0) << c.what;
        // Only the first three characters are compared, so values with and without the trailing
        // multi-byte letter both pass.
        EXPECT_EQ(Str(doc.GetRoot()->GetChild(0)->GetValue()).substr(0, 3), L"caf") << c.what;
    }
    // The large document was read to its end across chunks: every child is there.
    TrickleStream stream(large, 1000000);
    XmlDocument doc(&stream);
    ASSERT_NE(doc.GetRoot(), nullptr);
    const i32 children = doc.GetRoot()->GetChildCount();
    // Each child is the 15 characters of "<b n=\"\">caf</b>" plus 5 bytes of multi-byte sequences,
    // 20 bytes; "<a>" and "</a>" add 7. The loop stops at 3 + 65000 * 20 = 1300003 bytes, and
    // (1300007 - 7) / 20 = 65000 children.
    EXPECT_EQ(static_cast<size_t>(children),
              (large.size() - 7) / (std::string("<b n=\"\">caf</b>").size() + 5));
    // The last child, read after the chunk boundaries, still has its attribute and text decoded in
    // full.
    EXPECT_EQ(Str(doc.GetRoot()->GetChild(children - 1)->GetAttribute(L"n")), L"\u3042");
    EXPECT_EQ(Str(doc.GetRoot()->GetChild(children - 1)->GetValue()), L"caf\u00e9");
}
