// XML documents: decoding a stream, removing comments, and parsing the tags into a tree.
//
// The text is cut into tokens at '<' and '>'; a token that follows a '<' is a tag, any other
// is text. A tag is split into words at whitespace outside quotes; the first word names the
// element, the others are attributes. A tag that starts with '/' ends the open element
// (whatever name it gives); a tag that ends with '/' is complete in itself.
#include "Tessam/XML.h"

#include "Tessam/Platform.h"
#include "Tessam/Stream.h"
#include "Tessam/Unicode.h"

#include <cstdio>
#include <cwchar>

namespace {

// The decoder reads a document in chunks of at most this many bytes; a smaller document
// gets a chunk of its own size (but no smaller than kSmallestDecodeChunk).
const i32 kDecodeChunk = 0x100000;
const i32 kSmallestDecodeChunk = 256;

// The text with every comment removed, in one pass. Comments nest: a "<!--" inside a comment
// needs its own "-->" before the outer one ends. An unclosed comment runs to the end.
void RemoveComments(const wchar_t* text, i32 length, CString<wchar_t>& out) {
    out.Clear();
    out.Reserve(length + 1);
    i32 run = 0;
    i32 i = 0;
    while (i + 4 <= length) {
        if (!(text[i] == L'<' && text[i + 1] == L'!' && text[i + 2] == L'-' && text[i + 3] == L'-')) {
            ++i;
            continue;
        }
        out.AppendN(text + run, i - run);
        i32 open = 1;
        i32 j = i + 4;
        while (j < length && open > 0) {
            if (j + 4 <= length && text[j] == L'<' && text[j + 1] == L'!' && text[j + 2] == L'-' &&
                text[j + 3] == L'-') {
                ++open;
                j += 4;
            } else if (j + 3 <= length && text[j] == L'-' && text[j + 1] == L'-' && text[j + 2] == L'>') {
                --open;
                j += 3;
            } else {
                ++j;
            }
        }
        i = open > 0 ? length : j;
        run = i;
    }
    out.AppendN(text + run, length - run);
}

bool FindCommentStart(const wchar_t* text, i32 length) {
    for (i32 i = 0; i + 4 <= length; ++i)
        if (text[i] == L'<' && text[i + 1] == L'!' && text[i + 2] == L'-' && text[i + 3] == L'-')
            return true;
    return false;
}

struct Token {
    const wchar_t* start;
    i32 length;
    bool isTag;  // preceded by '<'
};

class Parser {
public:
    Parser(XmlArena* arena, const wchar_t* text, i32 length)
        : m_pArena(arena), m_p(text), m_begin(text), m_end(text + length), m_error(nullptr) {}

    bool Next(Token& token) {
        while (m_p < m_end && (*m_p == L'<' || *m_p == L'>'))
            ++m_p;
        if (m_p >= m_end)
            return false;
        token.start = m_p;
        token.isTag = m_p > m_begin && m_p[-1] == L'<';
        while (m_p < m_end && *m_p != L'<' && *m_p != L'>')
            ++m_p;
        token.length = static_cast<i32>(m_p - token.start);
        return true;
    }

    // Parses the element whose tag is token. Null when the tag has no words, or on an error.
    XmlNode* Element(const Token& tag, XmlNode* parent, i32 depth) {
        if (depth > XML_MAX_DEPTH) {
            m_error = "XML: elements nested too deep";
            return nullptr;
        }
        XmlNode* node = OpenTag(tag, parent);
        if (!node)
            return nullptr;
        if (tag.start[tag.length - 1] != L'/') {
            Token token;
            while (!m_error && Next(token)) {
                if (!token.isTag) {
                    // Leading whitespace would be trimmed at the end anyway: the spaces between
                    // child elements are not copied at all.
                    const wchar_t* text = token.start;
                    const wchar_t* textEnd = token.start + token.length;
                    if (node->GetValueLength() == 0)
                        while (text < textEnd && IsSpace(*text))
                            ++text;
                    node->AppendValue(text, static_cast<i32>(textEnd - text));
                } else if (token.start[0] == L'/') {
                    break;
                } else {
                    Element(token, node, depth + 1);
                }
            }
        }
        node->TrimValue();
        return node;
    }

    const char* GetError() const { return m_error; }

private:
    struct Word {
        const wchar_t* start;
        i32 length;
        wchar_t quote;
    };

    static bool IsSpace(wchar_t c) { return IsTrimSpace(c); }

    XmlNode* OpenTag(const Token& tag, XmlNode* parent) {
        // Words first, so the attributes are allocated once.
        enum { kLocalWords = 32 };
        Word local[kLocalWords];
        Array<Word> more;
        i32 count = 0;
        const wchar_t* p = tag.start;
        const wchar_t* end = tag.start + tag.length;
        wchar_t lastQuote = L'"';
        while (p < end) {
            while (p < end && IsSpace(*p))
                ++p;
            if (p >= end)
                break;
            Word word{p, 0, 0};
            wchar_t open = 0;
            while (p < end && (open || !IsSpace(*p))) {
                if (open) {
                    if (*p == open)
                        open = 0;
                } else if (*p == L'"' || *p == L'\'') {
                    open = *p;
                    lastQuote = *p;
                }
                ++p;
            }
            word.length = static_cast<i32>(p - word.start);
            word.quote = lastQuote;
            if (count < kLocalWords) {
                local[count] = word;
            } else {
                if (more.IsEmpty())
                    for (i32 i = 0; i < kLocalWords; ++i)
                        more.Add(local[i]);
                more.Add(word);
            }
            ++count;
        }
        if (count == 0)
            return nullptr;
        const Word* words = count <= kLocalWords ? local : more.GetData();
        i32 nameLength = words[0].length;
        if (words[0].start[nameLength - 1] == L'/')
            --nameLength;
        XmlNode* node = parent ? parent->AddChild(words[0].start, nameLength)
                               : XmlNode::Create(m_pArena, words[0].start, nameLength);
        if (count > 1)
            node->ReserveAttributes(count - 1);
        for (i32 i = 1; i < count; ++i)
            Attribute(node, words[i]);
        return node;
    }

    // name=<q>value<q>, q being the quote last opened in the tag so far. No quote after the
    // '=' (or no '=' at all): no attribute. No closing quote: an empty value.
    static void Attribute(XmlNode* node, const Word& word) {
        const wchar_t* end = word.start + word.length;
        const wchar_t* equals = word.start;
        while (equals < end && *equals != L'=')
            ++equals;
        if (equals >= end)
            return;
        const wchar_t* open = equals + 1;
        while (open < end && *open != word.quote)
            ++open;
        if (open >= end)
            return;
        const wchar_t* close = open + 1;
        while (close < end && *close != word.quote)
            ++close;
        const i32 nameLength = static_cast<i32>(equals - word.start);
        if (close >= end)
            node->AddAttribute(word.start, nameLength, nullptr, 0);
        else
            node->AddAttribute(word.start, nameLength, open + 1, static_cast<i32>(close - open - 1));
    }

    XmlArena* m_pArena;
    const wchar_t* m_p;
    const wchar_t* m_begin;
    const wchar_t* m_end;
    const char* m_error;
};

}  // namespace

XmlDocument::XmlDocument() : m_pRoot(nullptr), m_pszError(nullptr), m_decodeBufferBytes(0) {}

XmlDocument::XmlDocument(IIOStream* stream) : m_pRoot(nullptr), m_pszError(nullptr), m_decodeBufferBytes(0) {
    if (stream)
        Load(stream);
}

XmlDocument::XmlDocument(const CString<wchar_t>& text)
    : m_pRoot(nullptr), m_pszError(nullptr), m_decodeBufferBytes(0) {
    Parse(text);
}

XmlDocument::~XmlDocument() {
    Clear();
}

void XmlDocument::Clear() {
    m_arena.Free();
    m_pRoot = nullptr;
    m_pszError = nullptr;
}

void XmlDocument::Load(IIOStream* stream) {
    Clear();
    m_decodeBufferBytes = 0;
    CString<wchar_t> text;
    if (stream) {
        const i64 size = stream->GetSize();
        const i64 left = size - stream->Tell();
        const i32 chunk = left < kSmallestDecodeChunk ? kSmallestDecodeChunk
                          : left > kDecodeChunk       ? kDecodeChunk
                                                      : static_cast<i32>(left);
        UnicodeEncoder decoder;
        if (decoder.Open(stream, chunk)) {
            m_decodeBufferBytes = decoder.GetChunkSize();
            i64 maxChars = size * 2;
            if (maxChars > 0x7FFFFFF0)
                maxChars = 0x7FFFFFF0;
            // Every encoding takes at least a byte a character: one allocation for the text.
            if (size > 0 && size < maxChars)
                text.Reserve(static_cast<i32>(size) + 1);
            if (maxChars > 0)
                decoder.Read(text, static_cast<i32>(maxChars));
            // A stray byte decodes to a zero or a wrong character, and a zero would end the
            // document quietly: refuse the whole document and say where, rather than lose text.
            const wchar_t* zero = std::wmemchr(text.GetBuffer(), 0, static_cast<size_t>(text.GetLength()));
            if (decoder.GetFirstInvalidByte() >= 0) {
                std::snprintf(m_errorText, sizeof m_errorText, "XML: not UTF-8 text at byte %lld",
                              static_cast<long long>(decoder.GetFirstInvalidByte()));
            } else if (zero) {
                std::snprintf(m_errorText, sizeof m_errorText, "XML: a zero character at character %d",
                              static_cast<int>(zero - text.GetBuffer()));
            }
            if (decoder.GetFirstInvalidByte() >= 0 || zero) {
                m_pszError = m_errorText;
                DebugPrint("%s\n", m_pszError);
                return;
            }
        }
    }
    Parse(text.GetBuffer(), text.GetLength());
}

void XmlDocument::Parse(const CString<wchar_t>& text) {
    Parse(text.GetBuffer(), text.GetLength());
}

void XmlDocument::Parse(const wchar_t* text, i32 length) {
    Clear();
    if (!text || length <= 0)
        return;
    // The text may hold a zero (a stray byte decodes to one): it ends the document.
    const wchar_t* zero = std::wmemchr(text, 0, static_cast<size_t>(length));
    if (zero)
        length = static_cast<i32>(zero - text);

    // The working copy is only needed when there are comments to cut out.
    const wchar_t* body = text;
    i32 bodyLength = length;
    if (FindCommentStart(text, length)) {
        RemoveComments(text, length, m_text);
        body = m_text.GetBuffer();
        bodyLength = m_text.GetLength();
    }
    while (bodyLength > 0 && IsTrimSpace(body[bodyLength - 1]))
        --bodyLength;
    while (bodyLength > 0 && IsTrimSpace(*body)) {
        ++body;
        --bodyLength;
    }

    // Names and values take at most what the text does; nodes and tables come on top, in
    // further blocks when they need them.
    m_arena.Expect(static_cast<size_t>(bodyLength) * sizeof(wchar_t) / 2);
    Parser parser(&m_arena, body, bodyLength);
    Token token;
    bool have = parser.Next(token);
    if (have && token.isTag && token.start[0] == L'?') {
        // Past the declaration, and past the text between it and the root when there is any.
        have = parser.Next(token);
        if (have && !token.isTag)
            have = parser.Next(token);
    }
    if (have)
        m_pRoot = parser.Element(token, nullptr, 1);
    if (parser.GetError()) {
        m_arena.Free();
        m_pRoot = nullptr;
        m_pszError = parser.GetError();
        DebugPrint("%s\n", m_pszError);
    }
    m_text = CString<wchar_t>();  // frees the working copy
}

XmlNode* XmlDocument::FindNode(const wchar_t* path) const {
    if (!m_pRoot || !path)
        return nullptr;
    const wchar_t* first = path;
    while (*first == L'/' || *first == L'\\')
        ++first;
    const wchar_t* firstEnd = first;
    while (*firstEnd && *firstEnd != L'/' && *firstEnd != L'\\')
        ++firstEnd;
    const i32 length = static_cast<i32>(firstEnd - first);
    if (length != m_pRoot->GetNameLength() ||
        std::wmemcmp(first, m_pRoot->GetName(), static_cast<size_t>(length)) != 0)
        return nullptr;
    const wchar_t* rest = firstEnd;
    while (*rest == L'/' || *rest == L'\\')
        ++rest;
    if (*rest == 0)
        return m_pRoot;
    return m_pRoot->FindChild(rest);
}
