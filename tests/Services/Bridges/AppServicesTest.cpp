// Application services: wide strings to and from the platform, alerts answered on the next
// frame, web addresses (http and https only, no shell, only online), sharing into the data
// folder, the data folder itself, user defaults and the reachability switch.
#include "BridgeTestSupport.h"
#include "ShareStepsSeam.h"

#include "Platform/Services/AlertService.h"
#include "Platform/Services/ConversionTracking.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/PlatformString.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ShareWriter.h"
#include "Platform/Services/UrlOpener.h"
#include "Platform/Services/UserDefaults.h"
#include "Services/AppLayerImpl.h"

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(PlatformStrings, WideTextGoesThroughUtf32LittleEndian) {
    CString<wchar_t> five(L"h\u00e9\u65e5\U0001F600z");
    ASSERT_EQ(five.GetLength(), 5);  // 20 bytes of UTF-32
    std::string s = WideToNSString(five);
    EXPECT_EQ(s, "h\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z");
    CString<wchar_t> back;
    NSStringToWide(s, back);
    EXPECT_TRUE(back == five);

    // Not a character: replaced, never passed on.
    CString<wchar_t> bad;
    bad.AppendChar((wchar_t)0xD800);
    bad.AppendChar((wchar_t)0x110000);
    EXPECT_EQ(WideToNSString(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");

    // The platform string's own terminator ends the copy.
    NSStringToWide(std::string("ab\0cd", 5), back);
    EXPECT_TRUE(back == L"ab");
}

class Alerts : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        plat::AlertService_Clear();
        plat::AlertService_SetResponder(&responder);
        gPendingAlertId = 0;
        gAppLayerImpl.SetAlertAnswerHandler(
            [](void* ctx, i32 id, i32 button) {
                static_cast<Alerts*>(ctx)->answers.push_back({id, button});
            },
            this);
    }
    void TearDown() override {
        gAppLayerImpl.SetAlertAnswerHandler(nullptr, nullptr);
        plat::AlertService_SetResponder(nullptr);
        plat::AlertService_Clear();
        BridgeTest::TearDown();
    }
    ArrayFixed<CString<wchar_t>> Buttons(std::initializer_list<const wchar_t*> texts) {
        ArrayFixed<CString<wchar_t>> b;
        for (const wchar_t* t : texts)
            b.Add(CString<wchar_t>(t));
        return b;
    }
    plat::ScriptedAlertResponder responder;
    std::vector<std::pair<i32, i32>> answers;
};

TEST_F(Alerts, QuestionAnswersOnTheNextFrameWithTheButtonIndex) {
    gAppLayerImpl.QuestionBox(1, L"Rate", L"Like it?", Buttons({L"Never", L"Rate", L"Later"}));
    EXPECT_EQ(gPendingAlertId, 1);
    responder.Press(1);
    EXPECT_TRUE(answers.empty());  // nothing within the frame that asked
    gAppLayerImpl.Update();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(1, 1));
    EXPECT_EQ(gPendingAlertId, 0);
    auto shown = responder.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Never", "Rate", "Later"}));
    EXPECT_EQ(shown[0].cancelIndex, 2);
    // A second answer without a pending alert calls nothing.
    gAppLayerImpl.OnQuestionAnswered(0);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(Alerts, AlertStaysUpUntilAButtonIsPressed) {
    gAppLayerImpl.QuestionBox(4, L"Q", L"?", Buttons({L"Yes", L"No"}));
    gAppLayerImpl.Update();
    gAppLayerImpl.Update();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(plat::AlertService_Pending(), 1u);
    responder.Press(0);
    gAppLayerImpl.Update();
    EXPECT_EQ(answers, (std::vector<std::pair<i32, i32>>{{4, 0}}));
    EXPECT_EQ(responder.Shown().size(), 1u);
}

// While a stop is pending nothing waits for a press: an alert already up and one shown after
// are logged and answered with their cancel buttons, the responder is not asked.
TEST_F(Alerts, WithNoWaitingAlertsAreLoggedAndAnsweredAtOnce) {
    gAppLayerImpl.QuestionBox(4, L"Q", L"Keep going?", Buttons({L"Yes", L"No"}));
    gAppLayerImpl.Update();
    ASSERT_EQ(plat::AlertService_Pending(), 1u);  // up, waiting for a press
    plat::AlertService_SetNoWaiting(true);
    gAppLayerImpl.Update();
    EXPECT_EQ(answers, (std::vector<std::pair<i32, i32>>{{4, 1}}));  // the cancel button
    gAppLayerImpl.MessageBox(7, L"Progress not saved", L"Read-only", L"OK");
    gAppLayerImpl.Update();
    // A box of several lines is one line on stderr too.
    gAppLayerImpl.MessageBox(8, L"No social account",
                             L"It holds, for example: \n{\"user\": {}},\r\n\n \"friends\": []}\n", L"OK");
    gAppLayerImpl.Update();
    plat::AlertService_SetNoWaiting(false);
    EXPECT_EQ(plat::AlertService_Pending(), 0u);
    EXPECT_EQ(responder.Shown().size(), 1u);  // only before the stop
    std::vector<std::string> log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "ALERT: Q: Keep going?"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "ALERT: Progress not saved: Read-only"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "ALERT: No social account: It holds, for example: {\"user\": {}}, \"friends\": []}"),
              log.end());

    // Waiting again: the next alert waits for its press.
    gAppLayerImpl.QuestionBox(5, L"Q", L"Again?", Buttons({L"Yes", L"No"}));
    gAppLayerImpl.Update();
    EXPECT_EQ(plat::AlertService_Pending(), 1u);
}

TEST_F(Alerts, MessageBoxReportsNothingAndItsIdStaysPendingUntilAQuestion) {
    gAppLayerImpl.MessageBox(7, L"Offline", L"No network", L"OK");
    responder.Press(0);
    gAppLayerImpl.Update();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(gPendingAlertId, 7);
    gAppLayerImpl.QuestionBox(1, L"Q", L"?", Buttons({L"A", L"B", L"C"}));
    EXPECT_EQ(gPendingAlertId, 1);
    responder.Press(2);
    gAppLayerImpl.Update();
    EXPECT_EQ(answers, (std::vector<std::pair<i32, i32>>{{1, 2}}));
}

TEST_F(Alerts, QuestionWithoutButtonsHasNoCancelButton) {
    gAppLayerImpl.QuestionBox(2, L"Q", L"?", Buttons({}));
    responder.Press(0);
    gAppLayerImpl.Update();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].cancelIndex, -1);
}

class OpenUrl : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        plat::DataFolder_Ensure();
        script = DataPath("opener.sh");
        record = DataPath("opened.txt");
        // Writes each argument on its own line, so one argument with spaces or ';' shows as one.
        WriteFile("opener.sh",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record + "'; done\n");
        chmod(script.c_str(), 0700);
        plat::UrlOpener_SetProgram(script);
    }
    void TearDown() override {
        plat::UrlOpener_SetProgram("");
        BridgeTest::TearDown();
    }
    std::string Opened() { return ReadFile(record); }
    std::string script, record;
};

TEST_F(OpenUrl, OpensHttpAndHttpsAsOneArgumentWithoutAShell) {
    gAppLayerImpl.OpenURL(L"https://example.org/rate?a=1;touch%20x&b=$(id)");
    ASSERT_TRUE(WaitFor([&]() { return !Opened().empty(); }));
    EXPECT_EQ(Opened(), "https://example.org/rate?a=1;touch%20x&b=$(id)\n");
    EXPECT_EQ(plat::OpenUrl("HTTP://example.org/"), plat::OpenUrlResult::Opened);
}

TEST_F(OpenUrl, RefusesOtherSchemesAndMalformedAddresses) {
    const char* refused[] = {
        "file:///etc/passwd",   "javascript:alert(1)", "-x http://example.org", "http://",
        "https://exa mple.org", "http:///path",        "ftp://example.org",     ""};
    for (const char* u : refused)
        EXPECT_EQ(plat::OpenUrl(u), plat::OpenUrlResult::Refused) << u;
    gAppLayerImpl.OpenURL(L"mailto:someone@example.org");
    usleep(100000);
    EXPECT_EQ(Opened(), "");
}

TEST_F(OpenUrl, OfflineOpensNothing) {
    plat::Reachability_SetMode(plat::ReachMode::Offline);
    EXPECT_FALSE(IsNetworkReachable());
    gAppLayerImpl.OpenURL(L"https://example.org/");
    EXPECT_EQ(plat::OpenUrl("https://example.org/"), plat::OpenUrlResult::Offline);
    usleep(100000);
    EXPECT_EQ(Opened(), "");
}

TEST_F(OpenUrl, MissingProgramIsReportedNotFatal) {
    plat::UrlOpener_SetProgram(DataPath("no-such-opener"));
    EXPECT_EQ(plat::OpenUrl("https://example.org/"), plat::OpenUrlResult::SpawnFailed);
}

// Without a program to open it the player gets the address in an alert, to open by hand; an
// address that was opened, refused or not reachable shows none.
TEST_F(OpenUrl, WithoutAnOpenerTheAddressIsShownInAnAlert) {
    plat::ScriptedAlertResponder responder;
    plat::AlertService_Clear();
    plat::AlertService_SetResponder(&responder);
    responder.Press(0);
    plat::UrlOpener_SetProgram(DataPath("no-such-opener"));
    gAppLayerImpl.OpenURL(L"https://example.org/rate?id=7");
    gAppLayerImpl.OpenURL(L"ftp://example.org/");
    plat::Reachability_SetMode(plat::ReachMode::Offline);
    gAppLayerImpl.OpenURL(L"https://example.org/offline");
    plat::Reachability_SetMode(plat::ReachMode::Online);
    plat::UrlOpener_SetProgram(script);
    gAppLayerImpl.OpenURL(L"https://example.org/opened");
    gAppLayerImpl.Update();
    std::vector<plat::AlertRequest> shown = responder.Shown();
    plat::AlertService_SetResponder(nullptr);
    plat::AlertService_Clear();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, plat::kOpenByHandTitle);
    EXPECT_EQ(shown[0].message, "https://example.org/rate?id=7");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_FALSE(shown[0].reportsAnswer);
}

using Share = BridgeTest;

TEST_F(Share, WritesTheGifAndTheTextsIntoTheSharedFolder) {
    const char gif[] = "GIF89a\x01\x00\x01\x00";
    gAppLayerImpl.Share(L"I scored 120 \u2605", L"https://example.org", gif, sizeof gif - 1);
    gAppLayerImpl.Share(L"again", L"", gif, sizeof gif - 1);
    std::vector<std::string> gifs, texts;
    for (const std::string& l : LogLines())
        if (l.find("SHARE: written to ") == 0)
            gifs.push_back(l.substr(18));
    ASSERT_EQ(gifs.size(), 2u);
    EXPECT_NE(gifs[0], gifs[1]);
    EXPECT_EQ(gifs[0].find(DataDir() + "/shared/skarvo-"), 0u);
    EXPECT_EQ(ReadFile(gifs[0] + ".gif"), std::string(gif, sizeof gif - 1));
    EXPECT_EQ(ReadFile(gifs[0] + ".txt"), "I scored 120 \xE2\x98\x85\nhttps://example.org\n");
    EXPECT_EQ(ReadFile(gifs[1] + ".txt"), "again\n");
    struct stat st;
    ASSERT_EQ(stat((DataDir() + "/shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A share that cannot be written says so: false to the game, the reason in the log every time, and
// one alert per run of the game with the reason and the folder.
TEST_F(Share, AShareThatCannotBeWrittenIsToldOnce) {
    plat::ScriptedAlertResponder responder;
    plat::AlertService_Clear();
    plat::AlertService_ForgetShownKinds();
    plat::AlertService_SetResponder(&responder);
    ASSERT_TRUE(plat::DataFolder_Ensure());
    FILE* f = fopen((DataDir() + "/shared").c_str(), "w");  // a file where the folder goes
    ASSERT_NE(f, nullptr);
    fclose(f);
    const char gif[] = "GIF89a\x01\x00\x01\x00";
    EXPECT_FALSE(gAppLayerImpl.Share(L"first", L"", gif, sizeof gif - 1));
    EXPECT_FALSE(gAppLayerImpl.Share(L"second", L"", gif, sizeof gif - 1));
    plat::AlertService_Pump();
    std::vector<plat::AlertRequest> shown = responder.Shown();
    plat::AlertService_SetResponder(nullptr);
    plat::AlertService_Clear();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Replay not shared");
    EXPECT_NE(shown[0].message.find(DataDir() + "/shared is not a folder"), std::string::npos)
        << shown[0].message;
    int logged = 0;
    for (const std::string& l : LogLines())
        logged += l.find("SHARE: " + DataDir() + "/shared is not a folder") == 0;
    EXPECT_EQ(logged, 2);

    // Once the folder can be made, the share works and says nothing more.
    unlink((DataDir() + "/shared").c_str());
    EXPECT_TRUE(gAppLayerImpl.Share(L"third", L"", gif, sizeof gif - 1));
    EXPECT_EQ(plat::AlertService_Pending(), 0u);
}

// A disk that fills up in the middle of the GIF: the message names the file and why, and nothing is
// left behind. The file-size limit stands in for the full disk.
TEST_F(Share, AShareCutShortByTheDiskSaysWhy) {
    ASSERT_TRUE(plat::DataFolder_Ensure());
    std::string gif(64 * 1024, 'G');
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    plat::ShareResult r = plat::Share_Write("text", "", gif.data(), gif.size());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot write " + DataDir() + "/shared/skarvo-"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(std::string(".gif: ") + strerror(EFBIG)), std::string::npos) << r.error;
    int logged = 0;
    for (const std::string& l : LogLines())
        logged += l == "SHARE: " + r.error;
    EXPECT_EQ(logged, 1);
    DIR* d = opendir((DataDir() + "/shared").c_str());
    ASSERT_NE(d, nullptr);
    int files = 0;
    while (struct dirent* e = readdir(d))
        files += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(files, 0);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// A game killed in the middle of the GIF (here by the file-size limit's signal, after 4 KiB of it):
// nothing is under a final name, only the temporary files, and the next game to take the folder
// removes those and nothing else.
TEST_F(Share, AShareKilledWhileWritingLeavesNoFileUnderItsNameAndTheNextLaunchClearsIt) {
    ASSERT_TRUE(plat::DataFolder_Ensure());
    const std::string shared = DataDir() + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // Files of earlier shares, and one that only looks like a temporary file: all kept.
    const std::vector<std::string> kept = {"notes.partial.txt", "skarvo-20250101-000000-1.gif",
                                           "skarvo-20250101-000000-1.txt"};
    for (const std::string& name : kept)
        WriteFile("shared/" + name, "earlier");
    std::string gif(64 * 1024, 'G');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit small = {4096, 4096};
        struct rlimit noCore = {0, 0};
        signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &small);
        plat::Share_Write("text", "", gif.data(), gif.size());
        _exit(0);  // not reached: the GIF is larger than the limit
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    std::vector<std::string> left = FilesIn(shared), partial;
    for (const std::string& name : left) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end())
            continue;
        EXPECT_TRUE(EndsWith(name, ".gif.partial") || EndsWith(name, ".txt.partial")) << name;
        partial.push_back(name);
    }
    ASSERT_EQ(partial.size(), 2u) << "the text and the GIF were begun";

    // The next game to take the folder clears what the killed one left.
    std::string error;
    ASSERT_EQ(plat::DataFolder_Lock(&error), plat::DataFolderLock::Taken) << error;
    EXPECT_EQ(FilesIn(shared), kept);
}

// The clean-up itself, in this process: what it removes is logged, a folder that is not there is
// nothing to do, and a folder held by another game is left alone.
TEST_F(Share, TheLaunchRemovesOnlyTemporaryFilesOfTheSharedFolder) {
    EXPECT_EQ(plat::DataFolder_RemovePartials(), 0);  // no shared folder yet
    ASSERT_TRUE(plat::DataFolder_Ensure());
    const std::string shared = DataDir() + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((shared + "/folder.partial").c_str(), 0700), 0);  // not a file: kept
    // f.txt is the text of a share killed between its two renames; g.txt, of a share without a GIF.
    for (const char* name : {"a.gif.partial", "a.txt.partial", "b.gif", "b.txt", ".partial", "c.partialx",
                             "f.gif.partial", "f.txt", "g.txt"})
        WriteFile(std::string("shared/") + name, "x");
    WriteFile("top.partial", "x");  // outside the shared folder
    EXPECT_EQ(plat::DataFolder_RemovePartials(), 4);
    const std::vector<std::string> kept = {"b.gif", "b.txt", "c.partialx", "folder.partial", "g.txt"};
    EXPECT_EQ(FilesIn(shared), kept);
    struct stat st;
    EXPECT_EQ(stat((shared + "/.partial").c_str(), &st), 0);
    EXPECT_EQ(stat(DataPath("top.partial").c_str(), &st), 0);
    std::vector<std::string> told;
    for (const std::string& l : LogLines())
        if (l.find("DATA: removed ") == 0)
            told.push_back(l);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told,
              (std::vector<std::string>{
                  "DATA: removed " + shared + "/a.gif.partial, left by a write that did not finish",
                  "DATA: removed " + shared + "/a.txt.partial, left by a write that did not finish",
                  "DATA: removed " + shared + "/f.gif.partial, left by a write that did not finish",
                  "DATA: removed " + shared + "/f.txt, the text of a share whose GIF was never written"}));

    // While this process holds the folder's lock, a second take is refused and removes nothing.
    WriteFile("shared/d.gif.partial", "x");
    std::string error;
    ASSERT_EQ(plat::DataFolder_Lock(&error), plat::DataFolderLock::Taken) << error;
    EXPECT_EQ(FilesIn(shared), kept);
    WriteFile("shared/e.gif.partial", "x");
    EXPECT_EQ(plat::DataFolder_Lock(&error), plat::DataFolderLock::Busy);
    EXPECT_EQ(FilesIn(shared), (std::vector<std::string>{"b.gif", "b.txt", "c.partialx", "e.gif.partial",
                                                         "folder.partial", "g.txt"}));
}

// A share's file never takes the place of one already under its name, on a file system that
// renames without replacing, on one that cannot (where a second link is made instead), and on one
// that cannot link either (where a name seen free is taken under the data folder's lock).
TEST_F(Share, AFileIsNeverRenamedOverAnother) {
    std::string why;
    ASSERT_EQ(plat::DataFolder_Lock(&why), plat::DataFolderLock::Taken) << why;
    const std::string from = DataPath("new.partial"), to = DataPath("share.gif");
    struct Way {
        const char* what;
        int renameError, linkError;
    };
    for (const Way& way : {Way{"by a rename", 0, 0}, Way{"by a link", EINVAL, 0},
                           Way{"by a rename to a free name", EINVAL, EPERM}}) {
        for (bool taken : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (taken ? ", name taken" : ""));
            share_seam::Scope seam;
            share_seam::Fail(share_seam::Step::RenameNoReplace, way.renameError);
            share_seam::Fail(share_seam::Step::Link, way.linkError);
            unlink(to.c_str());
            WriteFile("new.partial", "new");
            if (taken)
                WriteFile("share.gif", "earlier");
            const int result = plat::RenameNoReplace(from.c_str(), to.c_str());
            const int error = errno;
            EXPECT_EQ(result, taken ? -1 : 0);
            if (taken) {
                EXPECT_EQ(error, EEXIST);
            }
            EXPECT_EQ(ReadFile(to), taken ? "earlier" : "new");
            EXPECT_EQ(access(from.c_str(), F_OK) == 0, taken);
            unlink(from.c_str());
        }
    }
}

// The files are renamed but the folder cannot be flushed: the share is there and kept, and the log
// says it may not survive a power loss.
TEST_F(Share, AFolderThatCannotBeFlushedKeepsTheShare) {
    share_seam::Scope seam;
    share_seam::Fail(share_seam::Step::FlushFolder, EIO);
    const char gif[] = "GIF89a\x01\x00\x01\x00";
    const plat::ShareResult r = plat::Share_Write("text", "", gif, sizeof gif - 1);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ReadFile(r.gifPath), std::string(gif, sizeof gif - 1));
    EXPECT_EQ(ReadFile(r.textPath), "text\n");
    int told = 0;
    for (const std::string& l : LogLines())
        told += l == "SHARE: cannot flush " + DataDir() + "/shared: " + strerror(EIO) +
                         "; the share may not survive a power loss";
    EXPECT_EQ(told, 1);
}

TEST(DataFolder, ResolutionOrderAndCommandLine) {
    const char* h = getenv("HOME");
    std::string home = h ? h : "";
    plat::DataFolder_SetOverride("");
    setenv("SKARVO_DATA_DIR", "/tmp/from-env", 1);
    EXPECT_EQ(plat::DataFolder_Path(), "/tmp/from-env");
    unsetenv("SKARVO_DATA_DIR");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(plat::DataFolder_Path(), "/tmp/xdg/skarvo");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(plat::DataFolder_Path(), "/home/someone/.local/share/skarvo");

    char a0[] = "skarvo", a1[] = "--data-dir", a2[] = "/tmp/cli", a3[] = "--other";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    int argc = 4;
    EXPECT_TRUE(plat::DataFolder_ParseArgs(argc, argv));
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "--other");
    EXPECT_EQ(plat::DataFolder_Path(), "/tmp/cli");
    char b1[] = "--data-dir";
    char* argv2[] = {a0, b1, nullptr};
    argc = 2;
    EXPECT_FALSE(plat::DataFolder_ParseArgs(argc, argv2));
    // Relative folders stay where the game was started, whatever directory it moves to.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    plat::DataFolder_SetOverride("");
    setenv("SKARVO_DATA_DIR", "rel/data", 1);
    argc = 1;
    EXPECT_TRUE(plat::DataFolder_ParseArgs(argc, argv));
    unsetenv("SKARVO_DATA_DIR");
    EXPECT_EQ(plat::DataFolder_Path(), std::string(cwd) + "/rel/data");
    plat::DataFolder_SetOverride("");
    setenv("HOME", home.c_str(), 1);
}

TEST(DataFolder, CreatedPrivateWithParents) {
    std::string base = MakeTempDir();
    plat::DataFolder_SetOverride(base + "/a/b/skarvo");
    ASSERT_TRUE(plat::DataFolder_Ensure());
    struct stat st;
    ASSERT_EQ(stat((base + "/a/b/skarvo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A file where the folder should be is an error, not a crash.
    plat::DataFolder_SetOverride(base + "/file");
    FILE* f = fopen((base + "/file").c_str(), "w");
    fclose(f);
    std::string error;
    EXPECT_FALSE(plat::DataFolder_Ensure(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(plat::DataFolder_File("x"), "");
    plat::DataFolder_SetOverride("");
    RemoveTree(base);
}

// One game per data folder: the lock is held until the process ends, so even a second take in the
// same process (another open of the lock file) is refused.
TEST(DataFolder, OneGameAtATimePerFolder) {
    std::string base = MakeTempDir();
    plat::DataFolder_SetOverride(base + "/data");
    std::string error;
    EXPECT_EQ(plat::DataFolder_Lock(&error), plat::DataFolderLock::Taken) << error;
    EXPECT_EQ(plat::DataFolder_Lock(&error), plat::DataFolderLock::Busy);
    EXPECT_EQ(error, "already running with the data folder " + base + "/data");
    // Another folder is another game's.
    plat::DataFolder_SetOverride(base + "/other");
    EXPECT_EQ(plat::DataFolder_Lock(&error), plat::DataFolderLock::Taken) << error;
    // No folder can be made: no lock either (the game refuses such a folder before it locks).
    FILE* f = fopen((base + "/file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    plat::DataFolder_SetOverride(base + "/file/data");
    EXPECT_EQ(plat::DataFolder_Lock(&error), plat::DataFolderLock::Unavailable);
    EXPECT_FALSE(error.empty());
    plat::DataFolder_SetOverride("");
    RemoveTree(base);
}

using UserDefaults = BridgeTest;

TEST_F(UserDefaults, ValuesSurviveAReloadWithLineBreaksAndEquals) {
    EXPECT_TRUE(plat::UserDefaults_Set("version", "1.2"));
    EXPECT_TRUE(plat::UserDefaults_Set("note", "a=b\nc\\d"));
    EXPECT_FALSE(plat::UserDefaults_Set("bad=key", "x"));
    EXPECT_FALSE(plat::UserDefaults_Set("", "x"));
    ASSERT_TRUE(plat::UserDefaults_Synchronize());
    plat::UserDefaults_Reset();
    EXPECT_EQ(plat::UserDefaults_Get("version"), "1.2");
    EXPECT_EQ(plat::UserDefaults_Get("note"), "a=b\nc\\d");
    EXPECT_EQ(plat::UserDefaults_Get("missing", "dflt"), "dflt");
}

TEST_F(UserDefaults, DamagedLinesAreSkipped) {
    WriteFile("userdefaults.txt", "garbage line\n=nokey\nversion=3\n\xFF\xFE");
    EXPECT_EQ(plat::UserDefaults_Get("version"), "3");
    EXPECT_EQ(plat::UserDefaults_Get(""), "");
}

TEST(Reachability, SwitchModes) {
    plat::Reachability_SetMode(plat::ReachMode::Offline);
    EXPECT_FALSE(IsNetworkReachable());
    plat::Reachability_SetMode(plat::ReachMode::Online);
    EXPECT_TRUE(IsNetworkReachable());
    plat::Reachability_SetMode(plat::ReachMode::Auto);
    EXPECT_EQ(plat::Reachability_GetMode(), plat::ReachMode::Auto);
    plat::Reachability_SetMode(plat::ReachMode::Online);
}

}  // namespace

namespace {

using Conversion = BridgeTest;

TEST_F(Conversion, LaunchIsReportedOnceWithoutTheAccountValues) {
    plat::ConversionTracking_Reset();
    bool first = plat::ConversionTracking_ReportLaunch("123456789", "AbCdEfGhIjKlMnOpQrS", "0.15", false);
    bool second = plat::ConversionTracking_ReportLaunch("123456789", "AbCdEfGhIjKlMnOpQrS", "0.15", false);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(LogContains("CONVERSION: launch reported, value 0.15"));
    for (const std::string& l : LogLines()) {
        EXPECT_EQ(l.find("123456789"), std::string::npos);
        EXPECT_EQ(l.find("AbCdEfGhIjKlMnOpQrS"), std::string::npos);
    }
}

}  // namespace
