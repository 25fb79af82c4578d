// The "model" resource (implementation).
#include "Tessam/Graphics/Models/ModelMaker.h"

#include "Tessam/FilePath.h"
#include "Tessam/Graphics/Models/ColladaParser.h"
#include "Tessam/Graphics/Models/ObjParser.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Stream.h"
#include "Tessam/Unicode.h"

#include <strings.h>

// Returns null when params or stream is missing, the stream is empty, or the chosen reader fails;
// otherwise returns the new ModelResource holding the loaded model.
IResource* ModelMaker::Make(ResourceParams* params, IIOStream* stream) {
    if (!stream || !params)
        return nullptr;
    CString<char> name = params->GetNarrowValue(L"name");
    FilePath path(params->GetNarrowValue(L"path").c_str());
    path.Split();
    path.SplitExtension();
    if (stream->GetSize() <= 0)
        return nullptr;

    ModelResource* resource = new ModelResource(name.c_str());
    Model& model = resource->GetModel();
    bool ok;
    // The comparison ignores case, so "QEM" and "Qem" also take the binary reader.
    if (strcasecmp(path.extension.c_str(), "qem") == 0) {
        ok = model.LoadBinary(stream) > 0;
        if (!ok)
            DebugPrint("MODEL: %s: damaged binary model file", name.c_str());
    } else {
        CString<wchar_t> text;
        UnicodeEncoder decoder;
        // Reads the whole stream into text in chunks of 65536; if Open fails, text stays empty and
        // falls through to the OBJ parser.
        if (decoder.Open(stream, 65536))
            while (decoder.Read(text, 65536) > 0) {
            }
        // A '<' anywhere in the text selects the Collada parser.
        if (text.Find(0, L"<") >= 0) {
            ColladaParser parser;
            ok = parser.Parse(text, &model);
            if (!ok)
                DebugPrint("MODEL: %s: %s", name.c_str(), parser.GetError().c_str());
        } else {
            ObjParser parser;
            ok = parser.Parse(text, &model);
            if (!ok)
                DebugPrint("MODEL: %s: %s", name.c_str(), parser.GetError().c_str());
        }
    }
    if (!ok) {
        // Deletes the resource and its partly loaded model.
        delete resource;
        return nullptr;
    }
    return resource;
}
