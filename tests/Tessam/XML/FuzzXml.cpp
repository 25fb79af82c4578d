// Any bytes through the stream decoder and the XML reader, then walked with path look-ups.
#include "Tessam/MemoryStream.h"
#include "Tessam/XML.h"

#include <cstddef>
#include <cstdint>

// Reads every attribute by name and runs a path look-up at each node, then recurses into every
// child. The depth cap stops the walk one level past XML_MAX_DEPTH.
static void Walk(const XmlNode* node, int depth) {
    if (!node || depth > XML_MAX_DEPTH + 1)
        return;
    for (i32 i = 0; i < node->GetAttributeCount(); ++i)
        node->GetAttribute(node->GetAttributeName(i));
    node->FindChild(L"a/b");
    for (i32 i = 0; i < node->GetChildCount(); ++i)
        Walk(node->GetChild(i), depth + 1);
}

// The fuzz input is written into a memory stream and rewound, so the document reads it from the
// start. Any parse result is walked, and the function always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryStream stream(FilePath("fuzz.xml"), 16, 0, 3);
    stream.Write(data, static_cast<u32>(size));
    stream.Seek(0, StreamOriginStart);
    XmlDocument doc(&stream);
    Walk(doc.GetRoot(), 0);
    if (doc.GetRoot()) {
        Array<XmlNode*> found;
        doc.GetRoot()->FindChildren(L"a/b", found);
        doc.FindNode(doc.GetRoot()->GetName());
    }
    return 0;
}
