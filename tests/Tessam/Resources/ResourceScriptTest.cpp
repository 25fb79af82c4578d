// Reading resource scripts: merging by lower-cased name, groups, odd elements.
#include "ResourceTestSupport.h"

using Names = std::vector<std::string>;

// Only elements named exactly "Resource" become entries: lower-case "resource" and "Other" are
// skipped, while type "Group" in mixed case is still read as a group and brings in the entry under
// Resources/Extra.
TEST(ResourceScript, OnlyResourceElementsCountAndTypeGroupIsCaseBlind) {
    ResourceScript script;
    ParseScript(script,
                L"<Resources>"
                L"<resource type=\"raw\" name=\"lower\"/>"
                L"<Other type=\"raw\" name=\"other\"/>"
                L"<Resource type=\"raw\" name=\"kept\"/>"
                L"<Resource type=\"Group\" path=\"Resources/Extra\"/>"
                L"<Extra><Resource type=\"image\" name=\"fromGroup\"/></Extra>"
                L"</Resources>");
    // The group's entries take the group element's place in document order.
    EXPECT_EQ(EntryNames(script), (Names{"kept", "fromGroup"}));
}

// "Logo" and "logo" are one entry that stays in the first element's position; its attributes are
// replaced wholesale by the later element's, not combined.
TEST(ResourceScript, SameNameInAnyCaseMergesAtTheFirstPlaceWithTheLastAttributes) {
    ResourceScript script;
    ParseScript(script,
                L"<Resources>"
                L"<Resource type=\"image\" name=\"Logo\" path=\"logo.png\" alpha=\"1\"/>"
                L"<Resource type=\"raw\" name=\"data\" path=\"d.bin\"/>"
                L"<Resource type=\"texture\" name=\"logo\"/>"
                L"</Resources>");
    // The name listed is the later element's "logo", so the name changes along with the
    // attributes.
    ASSERT_EQ(EntryNames(script), (Names{"logo", "data"}));
    // Lookup ignores case: "LOGO" finds the entry.
    const ResourceParams* logo = script.Find(L"LOGO");
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->GetType() == L"texture");
    EXPECT_TRUE(logo->GetValue(L"path").IsEmpty());
    EXPECT_TRUE(logo->GetValue(L"alpha").IsEmpty());
    // Only type and name from the last element are left; the earlier path and alpha are gone.
    EXPECT_EQ(logo->GetCount(), 2);
}

// Attributes keep the order of the source element and the case of their keys and values, for
// example "srcW" and "FONT".
TEST(ResourceScript, AttributesKeepDocumentOrderAndTheirCase) {
    ResourceScript script;
    ParseScript(
        script,
        L"<Script><Resource name=\"Font\" type=\"FONT\" data=\"fd_a\" x=\"3\" srcW=\"10\"/></Script>");
    ASSERT_EQ(script.GetCount(), 1);
    const ResourceParams& entry = script.Get(script.GetFirst());
    // The keys expected at indices 0 to 4, in the order of the element's attributes.
    const wchar_t* keys[] = {L"name", L"type", L"data", L"x", L"srcW"};
    ASSERT_EQ(entry.GetCount(), 5);
    for (i32 i = 0; i < 5; ++i)
        EXPECT_TRUE(entry.GetKey(i) == keys[i]) << i;
    EXPECT_TRUE(entry.GetType() == L"FONT");
    EXPECT_TRUE(entry.GetName() == L"Font");
}

// An attribute written twice is kept twice, and the first one counts, as the XML reader finds
// it: the entry's name and type are its first "name" and "type", the name it is found and
// copied by.
TEST(ResourceScript, RepeatedNameAndTypeCountAtTheirFirst) {
    // The first element has four attributes: name "a", then name "b" and type "image"; its entry
    // counts as "a" with type "raw", so the second element named "b" becomes a separate entry.
    ResourceScript script;
    ParseScript(script,
                L"<Resources><Resource type=\"raw\" name=\"a\" name=\"b\" type=\"image\"/>"
                L"<Resource type=\"raw\" name=\"b\"/></Resources>");
    EXPECT_EQ(EntryNames(script), (Names{"a", "b"}));
    const ResourceParams* a = script.Find(L"a");
    ASSERT_NE(a, nullptr);
    // Find returns the stored entry itself, the same object that Get gives for the first index.
    EXPECT_EQ(a, &script.Get(script.GetFirst()));
    EXPECT_TRUE(a->GetType() == L"raw");
    // All four attributes are kept: type, name, name and type.
    EXPECT_EQ(a->GetCount(), 4);
    EXPECT_TRUE(a->GetKey(2) == L"name" && a->GetValueAt(2) == L"b");
    // The copy lists the same names, taken from each entry's first "name".
    ResourceScript copy(script);
    EXPECT_EQ(EntryNames(copy), (Names{"a", "b"}));
}

// The first and third elements have no name attribute, so both merge into one entry named "" at
// the first position, carrying the third element's attributes.
TEST(ResourceScript, NamelessElementsShareOneEmptyNamedEntry) {
    ResourceScript script;
    ParseScript(script,
                L"<Resources><Resource type=\"raw\" path=\"a\"/><Resource type=\"raw\" name=\"b\"/>"
                L"<Resource type=\"image\" path=\"c\"/></Resources>");
    ASSERT_EQ(EntryNames(script), (Names{"", "b"}));
    // The merged nameless entry's path is "c", from the third element.
    EXPECT_TRUE(script.Get(script.GetFirst()).GetValue(L"path") == L"c");
}

// The second field of each case picks the node that is parsed, and each case lists the names it
// should yield.
TEST(ResourceScript, NodeShapes) {
    struct Case {
        const wchar_t* xml;
        const wchar_t* path;
        Names expected;
    };
    const Case cases[] = {
        // A node without Resource children adds nothing.
        {L"<Resources><Startup><Note/></Startup></Resources>", L"Resources/Startup", {}},
        // A lone Resource element is its own only item.
        {L"<Resources><Startup><Resource type=\"raw\" name=\"solo\"/></Startup></Resources>",
         L"Resources/Startup/Resource",
         {"solo"}},
        // Only the children are read, not grandchildren.
        {L"<Resources><A><Resource type=\"raw\" name=\"a\"/><B><Resource type=\"raw\" "
         L"name=\"deep\"/></B></A></Resources>",
         L"Resources/A",
         {"a"}},
    };
    // Each case gets a fresh script.
    for (const Case& c : cases) {
        ResourceScript script;
        ParseScript(script, c.xml, c.path);
        EXPECT_EQ(EntryNames(script), c.expected) << Narrow(c.xml);
    }
    ResourceScript script;
    // A null node adds nothing and does not fail.
    script.Parse(nullptr);
    EXPECT_EQ(script.GetCount(), 0);
}

// None of these groups adds entries: a path with no node, the group currently being read, an empty
// path and a missing path. s1 and s2 are each read once.
TEST(ResourceScript, GroupsThatLeadNowhereOrBackAddNothingMore) {
    ResourceScript script;
    ParseScript(script,
                L"<Resources>"
                L"<Startup>"
                L"<Resource type=\"raw\" name=\"s1\"/>"
                L"<Resource type=\"group\" path=\"Resources/Missing\"/>"
                L"<Resource type=\"group\" path=\"Resources/Startup\"/>"
                L"<Resource type=\"group\" path=\"\"/>"
                L"<Resource type=\"group\"/>"
                L"<Resource type=\"raw\" name=\"s2\"/>"
                L"</Startup>"
                L"</Resources>",
                L"Resources/Startup");
    EXPECT_EQ(EntryNames(script), (Names{"s1", "s2"}));
}

// A includes B at its place, and B includes A, which is still being read, so that include adds
// nothing.
TEST(ResourceScript, GroupCycleReadsEveryResourceOnce) {
    ResourceScript script;
    ParseScript(script,
                L"<Resources>"
                L"<A><Resource type=\"raw\" name=\"a1\"/><Resource type=\"group\" path=\"Resources/B\"/>"
                L"<Resource type=\"raw\" name=\"a2\"/></A>"
                L"<B><Resource type=\"raw\" name=\"b1\"/><Resource type=\"group\" path=\"Resources/A\"/></B>"
                L"</Resources>",
                L"Resources/A");
    // B's entry lands between a1 and a2, where A's group element stands.
    EXPECT_EQ(EntryNames(script), (Names{"a1", "b1", "a2"}));
}

// A group reached along two routes is read once: a later element of the same name is not
// overwritten by a second reading of the group.
TEST(ResourceScript, GroupIncludedTwiceIsReadOnce) {
    // Common is first read at the top of Main, giving shared=common.png, and Main's own shared
    // element then replaces it with override.png; Common's second and third inclusions are not
    // read again.
    ResourceScript script;
    ParseScript(script,
                L"<Resources>"
                L"<Main>"
                L"<Resource type=\"group\" path=\"Resources/Common\"/>"
                L"<Resource type=\"image\" name=\"shared\" path=\"override.png\"/>"
                L"<Resource type=\"group\" path=\"Resources/Menu\"/>"
                L"<Resource type=\"group\" path=\"Resources/Common\"/>"
                L"</Main>"
                L"<Menu><Resource type=\"raw\" name=\"menu\"/><Resource type=\"group\" "
                L"path=\"Resources/Common\"/></Menu>"
                L"<Common><Resource type=\"image\" name=\"shared\" path=\"common.png\"/></Common>"
                L"</Resources>",
                L"Resources/Main");
    ASSERT_EQ(EntryNames(script), (Names{"shared", "menu"}));
    // Had Common been read again, shared would be common.png here.
    EXPECT_TRUE(script.Find(L"shared")->GetValue(L"path") == L"override.png");

    // A new outermost Parse reads the group again.
    XmlDocument doc{CString<wchar_t>(L"<R><G><Resource type=\"raw\" name=\"g\" v=\"1\"/></G></R>")};
    // Each Parse on the same script starts its own outermost read, so the second call reads group
    // G again; the name merges into the existing entry, and only one g is listed.
    ResourceScript twice;
    twice.Parse(doc.FindNode(L"R/G"));
    twice.Parse(doc.FindNode(L"R/G"));
    EXPECT_EQ(EntryNames(twice), (Names{"g"}));
}

// The part of the group path that names the root is never compared: as many characters as the
// root's name plus one are dropped. For example, "Resources/Startup" loses 10 characters and
// leaves "Startup", and so does "XXXXXXXXX/Startup".
TEST(ResourceScript, GroupPathDropsRootLengthPlusOneCharactersWhateverTheyAre) {
    struct Case {
        const wchar_t* path;
        Names expected;
    };
    // "Res/Startup" is 11 characters, so dropping 10 leaves "p", which matches no node;
    // "Resources" is only 9 characters and leaves nothing.
    const Case cases[] = {
        {L"Resources/Startup", {"start"}},
        {L"XXXXXXXXX/Startup", {"start"}},   // nine characters and a separator, unread
        {L"Resources/Startup/", {"start"}},  // trailing separator is harmless
        {L"Res/Startup", {}},                // too short: the rest is "p"
        {L"Resources", {}},                  // nothing left: no node
    };
    for (const Case& c : cases) {
        // The case's path is placed inside the group element of Main.
        CString<wchar_t> xml(L"<Resources><Main><Resource type=\"group\" path=\"");
        xml.Append(c.path);
        xml.Append(L"\"/></Main><Startup><Resource type=\"raw\" name=\"start\"/></Startup></Resources>");
        ResourceScript script;
        ParseScript(script, xml.c_str(), L"Resources/Main");
        EXPECT_EQ(EntryNames(script), c.expected) << Narrow(c.path);
    }
}

// Copy construction, assignment over existing content and self-assignment all give the same three
// names in the same order.
TEST(ResourceScript, CopiesAreIndependentAndKeepOrder) {
    ResourceScript script;
    ParseScript(script,
                L"<Resources><Resource type=\"raw\" name=\"a\"/><Resource type=\"raw\" name=\"b\"/>"
                L"<Resource type=\"raw\" name=\"c\"/></Resources>");
    ResourceScript copy(script);
    ResourceScript assigned;
    ParseScript(assigned, L"<Resources><Resource type=\"raw\" name=\"old\"/></Resources>");
    assigned = script;
    // Assigning a script to itself keeps its entries.
    script = script;
    EXPECT_EQ(EntryNames(script), (Names{"a", "b", "c"}));
    EXPECT_EQ(EntryNames(copy), (Names{"a", "b", "c"}));
    EXPECT_EQ(EntryNames(assigned), (Names{"a", "b", "c"}));

    // Merging into the copy still finds names case-blind, and leaves the original alone.
    ParseScript(copy,
                L"<Resources><Resource type=\"raw\" name=\"B\" path=\"p\"/><Resource type=\"raw\" "
                L"name=\"d\"/></Resources>");
    // "B" merges with "b" at b's position and takes the new name's case, "d" is appended, and the
    // original still has three entries.
    EXPECT_EQ(EntryNames(copy), (Names{"a", "B", "c", "d"}));
    EXPECT_EQ(script.GetCount(), 3);
    // Clear empties both the entry list and the name lookup, so Find returns null.
    script.Clear();
    EXPECT_EQ(script.GetCount(), 0);
    EXPECT_EQ(script.Find(L"a"), nullptr);
}
