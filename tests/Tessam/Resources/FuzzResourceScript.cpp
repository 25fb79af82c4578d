// Any bytes as a resource script: parsed, every group followed, copied and merged.
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/ResourceScript.h"
#include "Tessam/XML.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    MemoryStream stream(FilePath("fuzz.xml"), 16, 0, StreamModeReadWrite);
    stream.Write(data, static_cast<u32>(size));
    stream.Seek(0, StreamOriginStart);
    XmlDocument doc(&stream);
    XmlNode* root = doc.GetRoot();
    if (!root)
        return 0;
    ResourceScript script;
    script.Parse(root);
    for (i32 i = 0; i < root->GetChildCount(); ++i)
        script.Parse(root->GetChild(i));
    ResourceScript copy(script);
    copy.Parse(root);
    return copy.GetCount() >= script.GetCount() ? 0 : 1;
}
