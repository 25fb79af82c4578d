// Script entries, the default callback and the raw maker.
#include "ResourceTestSupport.h"

#include "Tessam/Resources/RawResource.h"

// Only the lower-case keys "name" and "type" set the name and the type; any other spelling is kept
// as an ordinary pair.
TEST(ResourceParams, NameAndTypeComeOnlyFromTheirExactKeys) {
    struct Case {
        const wchar_t* key;
        bool setsName;
        bool setsType;
    };
    const Case cases[] = {
        {L"name", true, false}, {L"Name", false, false}, {L"NAME", false, false},
        {L"type", false, true}, {L"Type", false, false}, {L"path", false, false},
    };
    for (const Case& c : cases) {
        ResourceParams params;
        params.AddParam(c.key, L"v");
        EXPECT_EQ(params.GetName() == L"v", c.setsName) << Narrow(c.key);
        EXPECT_EQ(params.GetType() == L"v", c.setsType) << Narrow(c.key);
        // Every pair is stored whatever its key.
        ASSERT_EQ(params.GetCount(), 1);
        EXPECT_TRUE(params.GetKey(0) == c.key);
    }
}

// Look-up is case-sensitive and stops at the first match; a repeated key is kept, giving three
// pairs, so the second "x" can be reached only by index.
TEST(ResourceParams, GetValueFindsTheFirstOfAnExactKey) {
    ResourceParams params;
    params.AddParam(L"x", L"1");
    params.AddParam(L"X", L"upper");
    params.AddParam(L"x", L"2");
    EXPECT_TRUE(params.GetValue(L"x") == L"1");
    EXPECT_TRUE(params.GetValue(L"X") == L"upper");
    EXPECT_TRUE(params.GetValue(L"y").IsEmpty());
    // The narrow form gives the same first value, "1".
    EXPECT_TRUE(params.GetNarrowValue(L"x") == "1");
    EXPECT_EQ(params.GetCount(), 3);
}

// Copy construction and assignment both give name, type and all four pairs in insertion order; the
// assigned object's earlier "old" pair is gone, since the count is exactly 4.
TEST(ResourceParams, CopyKeepsNameTypeAndPairsInOrderAndClearEmptiesAll) {
    ResourceParams params;
    params.AddParam(L"type", L"image");
    params.AddParam(L"name", L"Logo");
    params.AddParam(L"path", L"a.png");
    params.AddParam(L"alpha", L"1");

    ResourceParams copy(params);
    ResourceParams assigned;
    assigned.AddParam(L"old", L"gone");
    assigned = params;
    for (const ResourceParams* p : {&copy, &assigned}) {
        EXPECT_TRUE(p->GetName() == L"Logo");
        EXPECT_TRUE(p->GetType() == L"image");
        ASSERT_EQ(p->GetCount(), 4);
        const wchar_t* keys[] = {L"type", L"name", L"path", L"alpha"};
        for (i32 i = 0; i < 4; ++i)
            EXPECT_TRUE(p->GetKey(i) == keys[i]) << i;
        EXPECT_TRUE(p->GetValueAt(2) == L"a.png");
    }

    params.Clear();
    EXPECT_TRUE(params.GetName().IsEmpty());
    EXPECT_TRUE(params.GetType().IsEmpty());
    EXPECT_EQ(params.GetCount(), 0);
    EXPECT_TRUE(copy.GetName() == L"Logo");  // the copy is its own
}

// Each Error and Failed call adds its text followed by a newline; the text is stored as given
// rather than used as a format, so "%s" and "%n" stay literal. Progress adds nothing to either
// list.
TEST(DefaultCallback, CollectsErrorsAndFailuresOnePerLineAndKeepsPercentSigns) {
    DefaultCallback callback;
    callback.Progress(50, "Loading x");
    EXPECT_EQ(callback.GetErrorCount(), 0);
    EXPECT_STREQ(callback.GetErrors(), "");

    callback.Error("first");
    callback.Error("100% broken %s %n");
    callback.Failed("logo");
    EXPECT_EQ(callback.GetErrorCount(), 2);
    EXPECT_STREQ(callback.GetErrors(), "first\n100% broken %s %n\n");
    EXPECT_EQ(callback.GetFailedCount(), 1);
    EXPECT_STREQ(callback.GetFailed(), "logo\n");
}

// A resource made with a name only has an empty second name, not a null one.
TEST(IResource, KeepsItsNameAndAnEmptySecondName) {
    IResource plain("hero");
    IResource named("hero", "alias");
    EXPECT_STREQ(plain.GetName(), "hero");
    EXPECT_STREQ(plain.GetSecondName(), "");
    EXPECT_STREQ(named.GetSecondName(), "alias");
}

namespace {

// Claims more bytes than it gives, like a file cut short under the reader.
class ShortStream : public MemoryStream {
public:
    // The stream reports 10 bytes whatever it really holds, so a read of the reported size runs
    // short.
    ShortStream() : MemoryStream(FilePath("short.bin"), 16, 0, StreamModeReadWrite) {}
    i32 GetSize() override { return 10; }
};

// A raw-type entry holding only the type and the given name.
ResourceParams RawEntry(const wchar_t* name) {
    ResourceParams params;
    params.AddParam(L"type", L"raw");
    params.AddParam(L"name", name);
    return params;
}

}  // namespace

TEST(RawResourceMaker, ReadsTheWholeStreamUnderTheEntryName) {
    RawResourceMaker maker;
    ResourceParams params = RawEntry(L"xml_settings");
    MemoryStream stream(FilePath("settings.xml"), 16, 0, StreamModeReadWrite);
    const char text[] = "<Settings/>";
    stream.Write(text, sizeof(text) - 1);
    // Rewound after writing, so the maker reads the text from its start.
    stream.Seek(0, StreamOriginStart);

    std::unique_ptr<IResource> made(maker.Make(&params, &stream));
    RawResource* raw = dynamic_cast<RawResource*>(made.get());
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(raw->GetName(), "xml_settings");
    // sizeof counts the terminating zero, so the stored size is 11 bytes, the text alone.
    ASSERT_EQ(raw->m_size, static_cast<i32>(sizeof(text) - 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw->m_pData), raw->m_size), "<Settings/>");
}

// Null comes back in three cases: no stream, a stream of zero bytes, and a stream that claims 10
// bytes but holds only 4.
TEST(RawResourceMaker, MakesNothingWithoutStreamFromEmptyFileOrShortRead) {
    RawResourceMaker maker;
    ResourceParams params = RawEntry(L"blob");
    EXPECT_EQ(maker.Make(&params, nullptr), nullptr);

    MemoryStream empty(FilePath("empty.bin"), 16, 0, StreamModeReadWrite);
    EXPECT_EQ(maker.Make(&params, &empty), nullptr);

    ShortStream shortStream;
    shortStream.Write("abcd", 4);
    shortStream.Seek(0, StreamOriginStart);
    EXPECT_EQ(maker.Make(&params, &shortStream), nullptr);
}
