// Any bytes as a resource script: parsed, every group followed, copied and merged. Every entry
// is found by its own name, a copy holds the same entries in the same order, and parsing more
// into the copy loses none of them.
#include "../../FuzzSupport.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/ResourceScript.h"
#include "Tessam/XML.h"

#include <cstddef>
#include <cstdint>

namespace {

bool SameParams(const ResourceParams& a, const ResourceParams& b) {
    if (a.GetName() != b.GetName() || a.GetType() != b.GetType() || a.GetCount() != b.GetCount())
        return false;
    for (i32 k = 0; k < a.GetCount(); ++k)
        if (a.GetKey(k) != b.GetKey(k) || a.GetValueAt(k) != b.GetValueAt(k))
            return false;
    return true;
}

void CheckIndex(const ResourceScript& script) {
    for (i32 i = script.GetFirst(); i != -1; i = script.GetNext(i))
        FuzzCheck(script.Find(script.Get(i).GetName().c_str()) == &script.Get(i));
}

}  // namespace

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
    CheckIndex(script);

    ResourceScript copy(script);
    FuzzCheck(copy.GetCount() == script.GetCount());
    for (i32 a = script.GetFirst(), b = copy.GetFirst(); a != -1; a = script.GetNext(a), b = copy.GetNext(b))
        FuzzCheck(b != -1 && SameParams(script.Get(a), copy.Get(b)));
    copy.Parse(root);
    FuzzCheck(copy.GetCount() >= script.GetCount());
    CheckIndex(copy);
    return 0;
}
