// A path split once into its parts: the full path with '/' separators, the folder
// (with its trailing separator), the file name, the name without extension and the
// extension without its dot. Every stream carries one.
#pragma once

#include "Tessam/CString.h"

class FilePath {
public:
    FilePath() {}
    FilePath(const char* text);

    // Turns '\' into '/' and splits path into folder and fileName.
    void Split();
    // Splits fileName into name and extension at its last '.'.
    void SplitExtension();

    void SetFolder(const char* text);
    void SetFileName(const char* text);

    CString<char> path;
    CString<char> folder;
    CString<char> fileName;
    CString<char> extension;
    CString<char> name;
};
