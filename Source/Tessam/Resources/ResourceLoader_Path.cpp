// Where a resource's file is: lower-cased under the media folder, under the locale folder
// first, each time in the packed file before the plain files.
#include "Tessam/FilePath.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceLoader_Internal.h"
#include "Tessam/Stream.h"

FilePath InEngineDirectory(const FilePath& path) {
    // Example: current "/game" and path "media/a.png" give "/game/media/a.png", while current
    // "/game/" gets no second slash. An absolute or empty path comes back unchanged.
    const char* current = Dir_GetCurrent();
    if (!current || current[0] == 0 || path.path.IsEmpty() || path.path[0] == '/')
        return path;
    CString<char> full(current);
    if (full[full.GetLength() - 1] != '/')
        full.AppendChar('/');
    full.Append(path.path);
    return FilePath(full.c_str());
}

bool IsSafeResourcePath(const char* path) {
    // A null path counts as safe, and a leading '/' or '\\' is refused.
    if (!path)
        return true;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    const char* start = path;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            // Both slashes split components, and only a component of exactly ".." is refused. So
            // "a/..b" passes, while "a/../b" and "..\\x" fail.
            if (p - start == 2 && start[0] == '.' && start[1] == '.')
                return false;
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    return true;
}

void ResourceLoader::ApplyBasePath(FilePath& path) {
    // For example, base "fr" and "img/a.png" give "fr/img/a.png".
    if (m_basePath.IsEmpty())
        return;
    CString<char> joined(m_basePath);
    joined.AppendChar('/');
    joined.Append(path.path);
    path = FilePath(joined.c_str());
}

IIOStreamCreator* ResourceLoader::ResolvePath(IIOStreamCreator* pack, IIOStreamCreator* files,
                                              FilePath& path) {
    ScopedLock lock(m_lock);
    if (!IsSafeResourcePath(path.path.c_str()))
        return nullptr;

    CString<char> text(path.path);
    text.ToLower();
    FilePath plain(text.c_str());
    FilePath local(text.c_str());
    ApplyBasePath(local);
    CString<char> localText(local.path);
    // The joined path is lower-cased again because the base path may hold capitals.
    localText.ToLower();
    local = FilePath(localText.c_str());

    CString<char> media(m_mediaFolder);
    media.TrimLeft();
    media.TrimRight();
    // The media folder is trimmed and gets a trailing slash only when it is not empty. It is then
    // prefixed to both candidates' folders.
    if (!media.IsEmpty() && media[media.GetLength() - 1] != '/')
        media.AppendChar('/');
    CString<char> folder(media);
    folder.Append(plain.folder);
    plain.SetFolder(folder.c_str());
    folder = media;
    folder.Append(local.folder);
    local.SetFolder(folder.c_str());

    // Pack candidates keep the relative path, while file candidates go through InEngineDirectory.
    IIOStreamCreator* packed = m_packPath.IsEmpty() ? nullptr : pack;
    FilePath localFile = InEngineDirectory(local);
    FilePath plainFile = InEngineDirectory(plain);
    struct Candidate {
        const FilePath* path;
        IIOStreamCreator* creator;
    };
    // Without a base path both local candidates have a null creator and are skipped. The first
    // candidate that Exists wins, and its path replaces the caller's.
    const bool localised = !m_basePath.IsEmpty();
    const Candidate candidates[4] = {
        {&local, localised ? packed : nullptr},
        {&localFile, localised ? files : nullptr},
        {&plain, packed},
        {&plainFile, files},
    };
    for (const Candidate& c : candidates) {
        if (c.creator && c.creator->Exists(*c.path)) {
            path = *c.path;
            return c.creator;
        }
    }
    return nullptr;
}
