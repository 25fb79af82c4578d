// Loading and saving the player's records ("skarvo.save" in the data folder) and exchanging the
// player's record with the cloud store.
#include "Game/State/Globals.h"
#include "Game/State/SaveFile.h"
#include "Game/State/SaveKey.h"
#include "Game/State/SaveState.h"
#include "Platform/Services/AlertService.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ServiceLog.h"
#include "Services/FacebookLib.h"
#include "Tessam/FileStream.h"
#include "Tessam/MemoryStream.h"

#include <atomic>

namespace {
constexpr const char* kSaveFileName = "skarvo.save";

std::atomic<SaveStage> gSaveStage{SaveStage::NotRead};
// Set while an unreadable save file could not be kept aside: it stays where it is (another key
// may still open it), and no save of this run replaces it.
bool gUnreadSaveInPlace = false;
bool gSavesHeld = false;
bool gSaveHeldBack = false;

// The player is told once per run of the game that it cannot be saved; the log has every failure.
void TellSaveFailed(std::string folder, const char* reason) {
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    plat::AlertRequest alert;
    alert.title = "Progress not saved";
    alert.message = "Your progress could not be saved in " + folder + ": " + reason +
                    ". The game goes on, but what you do now will be lost when it ends.";
    alert.buttons.push_back("OK");
    alert.cancelIndex = 0;
    plat::AlertService_ShowOnce("save", alert);
}

// The player finds a first launch where their progress was: they are told why, under which name
// the old save file was kept, and where progress saved earlier with this key is, when a file set
// aside before opens with it.
void TellSaveNotOpened(bool otherKey, const char* aside, const std::string& earlier) {
    plat::AlertRequest alert;
    alert.title = "Saved progress not opened";
    if (otherKey)
        alert.message =
            std::string("The save file does not open with the save key in use") +
            (SaveKey::OverrideInUse() ? std::string(" (") + SaveKey::kEnvironmentName + ")" : "") +
            ". It was kept as " + aside +
            ", and the game starts as on a first launch. To play on with it, quit, rename it "
            "back to " +
            kSaveFileName + " and start the game with the key it was written under.";
    else
        alert.message = std::string("The save file was damaged and cannot be read. It was kept as ") + aside +
                        ", and the game starts as on a first launch.";
    if (!earlier.empty())
        alert.message += " Progress saved earlier with this key is in " + earlier +
                         ": to play on with it, quit and rename it to " + kSaveFileName + ".";
    alert.buttons.push_back("OK");
    alert.cancelIndex = 0;
    plat::AlertService_Show(alert);
}

// Whether the file opens with the save key in use (the records are left with what it held).
bool OpensWithThisKey(const char* path) {
    FileStream file;
    IIOStream* in = file.CreateStream(FilePath(path), StreamModeRead);
    if (in == nullptr)
        return false;
    SaveLoadReport report;
    SaveState::Instance()->Load(in, &report);
    file.CloseStream(in);
    return report.IsClean();
}

// The file set aside before from the save file (the newest first) that opens with the save key in
// use: the player's progress under this key, or empty. The records are left at their defaults.
std::string EarlierSaveWithThisKey(const char* path) {
    std::string found;
    for (const std::string& aside : SaveFile::SetAsideFiles(path)) {
        if (OpensWithThisKey(aside.c_str())) {
            found = aside;
            break;
        }
    }
    SaveState::Instance()->Reset();
    return found;
}

// Reads the save file into the records; a damaged one is set aside and the defaults written.
bool ReadSaveFile() {
    SaveState* state = SaveState::Instance();
    state->Reset();
    gUnreadSaveInPlace = false;
    FilePath path = GetSaveFilePath();
    SaveLoadReport report;
    {
        FileStream file;
        IIOStream* in = file.CreateStream(path, StreamModeRead);
        if (in == nullptr)
            return true;  // no file yet: the defaults
        state->Load(in, &report);
        file.CloseStream(in);
    }
    if (report.IsClean())
        return true;
    // Kept aside for whoever wants to look at it (or for the right key), never overwritten; the
    // game starts from the defaults.
    state->Reset();
    CString<char> aside;
    const SaveFile::AsideKind kind =
        report.otherKey ? SaveFile::AsideKind::OtherKey : SaveFile::AsideKind::Damaged;
    if (SaveFile::SetAside(path.path.GetBuffer(), Time_GetSeconds(), kind, &aside)) {
        if (report.otherKey)
            plat::SysLog(
                "SAVE: the save file does not open with this save key; kept as %s, starting from the "
                "defaults",
                aside.GetBuffer());
        else
            plat::SysLog("SAVE: the save file was damaged; kept as %s, starting from the defaults",
                         aside.GetBuffer());
        const std::string earlier = EarlierSaveWithThisKey(path.path.GetBuffer());
        if (!earlier.empty())
            plat::SysLog("SAVE: progress saved earlier with this save key is in %s", earlier.c_str());
        TellSaveNotOpened(report.otherKey, aside.GetBuffer(), earlier);
    } else {
        gUnreadSaveInPlace = true;
        plat::SysLog(
            "SAVE: the save file cannot be read and cannot be set aside; it is left as it is and "
            "nothing is saved over it");
    }
    SaveGame();
    return false;
}

CString<wchar_t> DecimalText(i32 value) {
    CString<wchar_t> text;
    text.Format(L"%d", value);
    return text;
}

}  // namespace

FilePath GetSaveFilePath() {
    FilePath path;
    const char* documents = GetDocumentsPath();
    if (documents != nullptr && documents[0] != 0) {
        path.SetFolder(documents);
    } else {
        std::string folder = plat::DataFolder_Path();
        path.SetFolder(folder.c_str());
    }
    path.SetFileName(kSaveFileName);
    return path;
}

SaveStage GetSaveStage() {
    return gSaveStage.load(std::memory_order_acquire);
}

bool AbandonUnreadSave() {
    SaveStage expected = SaveStage::NotRead;
    return gSaveStage.compare_exchange_strong(expected, SaveStage::Abandoned, std::memory_order_acq_rel) ||
           expected == SaveStage::Abandoned;
}

void ResetSaveStageForTests() {
    gSaveStage.store(SaveStage::NotRead, std::memory_order_release);
    gUnreadSaveInPlace = false;
}

bool LoadGame() {
    SaveStage expected = SaveStage::NotRead;
    if (!gSaveStage.compare_exchange_strong(expected, SaveStage::Reading, std::memory_order_acq_rel) &&
        expected == SaveStage::Abandoned)
        return true;  // the process is ending: the file is not touched
    const bool firstRead = expected == SaveStage::NotRead;
    if (firstRead) {
        if (const char* why = SaveKey::OverrideRefusal())
            plat::SysLog("SAVE: %s was refused (%s); the built-in save key is used",
                         SaveKey::kEnvironmentName, why);
    }
    const bool clean = ReadSaveFile();
    if (firstRead)
        gSaveStage.store(SaveStage::Read, std::memory_order_release);
    return clean;
}

void HoldSaves(bool hold) {
    gSavesHeld = hold;
    if (!hold && gSaveHeldBack) {
        gSaveHeldBack = false;
        SaveGame();
    }
}

bool SaveGame() {
    if (GetSaveStage() == SaveStage::Abandoned)
        return false;
    if (gUnreadSaveInPlace) {
        FilePath path = GetSaveFilePath();
        TellSaveFailed(
            path.folder.GetBuffer(),
            "the save file there cannot be read and could not be kept aside, so it is left as it is");
        return false;
    }
    if (gSavesHeld) {
        gSaveHeldBack = true;
        return true;
    }
    MemoryStream buffer(FilePath(kSaveFileName), SaveState::kFileSize, 0, StreamModeReadWrite);
    u32 size = SaveState::Instance()->Save(&buffer);
    if (size != SaveState::kFileSize || buffer.GetSize() != static_cast<i32>(size))
        return false;
    FilePath path = GetSaveFilePath();
    std::string folderError;
    if (!path.folder.IsEmpty() && !plat::MakeDirs0700(path.folder.GetBuffer(), &folderError)) {
        plat::SysLog("SAVE: %s", folderError.c_str());
        TellSaveFailed(path.folder.GetBuffer(), folderError.c_str());
        return false;
    }
    CString<char> reason;
    if (!SaveFile::WriteReplacing(path.path.GetBuffer(), buffer.GetData(), size, &reason)) {
        TellSaveFailed(path.folder.GetBuffer(),
                       reason.IsEmpty() ? "the file could not be written" : reason.GetBuffer());
        return false;
    }
    return true;
}

CString<wchar_t> SocialUserIdText() {
    FacebookUser* user = FacebookLib::Instance()->RefUser();
    CString<wchar_t> text;
    text.Format(L"%llu", static_cast<unsigned long long>(user ? user->GetId() : 0));
    return text;
}

void UploadUserData() {
    FacebookLib* facebook = FacebookLib::Instance();
    if (!facebook->IsLoggedIn() || gFacebookMonitor.GetLoginState() != 2)
        return;
    FacebookUser* user = facebook->RefUser();
    StatData stat = *SaveState::Instance()->GetStatData();
    UserData data = *SaveState::Instance()->GetUserData();
    CloudObject record;
    record.className = L"UserData";
    record.Add(L"userid", SocialUserIdText());
    record.Add(L"email", user ? user->GetEmail() : L"");
    record.Add(L"bestscore", DecimalText(stat.bestScore));
    record.Add(L"cash", DecimalText(data.cash));
    record.Add(L"skin", DecimalText(data.skin));
    gCloudMonitor.SetSaveRecord(record);
    QelCloud::Instance()->Save(record, L"userid", &gCloudMonitor);
}

void ReadUserData(const CString<wchar_t>& className, CloudObject* object) {
    if (object == nullptr || className != L"UserData")
        return;
    object->className = className;
    CString<wchar_t> empty;
    object->Add(L"userid", empty);
    object->Add(L"email", empty);
    object->Add(L"bestscore", empty);
    object->Add(L"cash", empty);
    object->Add(L"skin", empty);
}

bool ParseCloudU64(const CString<wchar_t>& text, u64* out) {
    CString<wchar_t> t = text;
    t.TrimLeft();
    t.TrimRight();
    if (t.IsEmpty())
        return false;
    u64 v = 0;
    for (i32 i = 0; i < t.GetLength(); i++) {
        wchar_t c = t[i];
        if (c < L'0' || c > L'9')
            return false;
        u64 d = static_cast<u64>(c - L'0');
        if (v > (~0ull - d) / 10)
            return false;
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

bool ParseCloudCount(const CString<wchar_t>& text, i32* out) {
    u64 v;
    if (!ParseCloudU64(text, &v) || v > static_cast<u64>(INT32_MAX))
        return false;
    *out = static_cast<i32>(v);
    return true;
}
