// Fuzzes the object store on a database file of arbitrary bytes: opening it (a damaged one is
// kept aside), querying, fetching and saving, which reads every field back.
#include "../../Support/BackgroundWait.h"
#include "FuzzFolder.h"
#include "Platform/Services/ObjectStore.h"

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <unistd.h>

namespace {
void RemoveDatabases(const std::string& folder) {
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("fuzz.db", 0) == 0)
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = FuzzDataFolder();
    RemoveDatabases(folder);
    const std::string path = folder + "/fuzz.db";
    FuzzWriteFile(path, data, size);
    {
        plat::ObjectStore store(path);
        std::vector<plat::StoredObject> found;
        store.Query("UserData", "userid", {"1", "2"},
                    [&](std::vector<plat::StoredObject> objects, std::string) { found = objects; });
        bgwait::Idle(store);
        for (const plat::StoredObject& o : found) {
            store.Fetch(o.id, [](bool, plat::StoredObject, std::string) {});
            plat::StoredObject more = o;
            more.AddDistinct("cash", "5");
            store.Save(more, [](bool, std::string) {});
        }
        bgwait::Idle(store);
    }
    RemoveDatabases(folder);
    return 0;
}
