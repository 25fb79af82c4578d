// A path split once into its parts (implementation).
#include "Tessam/FilePath.h"

// The path is split as soon as it is built, so every part agrees with the given text: "a\b\c.txt"
// gives path "a/b/c.txt", folder "a/", fileName "c.txt", name "c" and extension "txt".
FilePath::FilePath(const char* text) : path(text) {
    Split();
    SplitExtension();
}

void FilePath::Split() {
    char* p = path.GetBuffer();
    i32 length = path.GetLength();
    for (i32 k = 0; k < length; ++k)
        if (p[k] == '\\')
            p[k] = '/';

    folder.Clear();
    fileName.Clear();
    i32 k = length - 1;
    // Scans back to the last '/' or ':' (the '\' test cannot match once the loop above has run),
    // so a prefix such as "c:" stays in the folder of "c:x.dat".
    while (k >= 0 && p[k] != '/' && p[k] != ':' && p[k] != '\\')
        --k;
    if (k >= 0) {
        folder.Assign(p, k + 1);
        fileName = p + k + 1;
    } else {
        fileName = path;
    }
}

void FilePath::SplitExtension() {
    name.Clear();
    extension.Clear();
    const char* f = fileName.GetBuffer();
    i32 k = fileName.GetLength() - 1;
    // Only fileName is searched, so a dot in a folder never splits. ".cfg" gives an empty name and
    // the extension "cfg".
    while (k >= 0 && f[k] != '.')
        --k;
    if (k >= 0) {
        name.Assign(f, k);
        extension = f + k + 1;
    } else {
        name = fileName;
    }
}

void FilePath::SetFolder(const char* text) {
    folder = text;
    i32 length = folder.GetLength();
    if (length > 0 && folder[length - 1] != '/' && folder[length - 1] != '\\')
        folder.AppendChar('/');
    ConcatStrings(path, folder, fileName);
}

void FilePath::SetFileName(const char* text) {
    // The folder is kept as it was; only path, name and extension are derived again.
    fileName = text;
    ConcatStrings(path, folder, fileName);
    SplitExtension();
}
