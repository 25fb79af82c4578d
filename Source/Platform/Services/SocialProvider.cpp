// The social-network client on the desktop (implementation).
#include "Platform/Services/SocialProvider.h"

#include "Platform/Programs/HelperPrograms.h"
#include "Platform/Services/AlertService.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/MiniJson.h"
#include "Platform/Services/PictureDecoderChoice.h"
#include "Platform/Services/ServiceLog.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>

namespace plat {

// Only decimal digits are taken, with no sign or blanks; leading zeros are accepted. More than 20
// characters cannot fit 64 bits, and the reserved kNoSocialUserId is refused.
bool ParseUserId(const std::string& text, unsigned long long* out) {
    if (text.empty() || text.size() > 20)
        return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        unsigned d = (unsigned)(c - '0');
        // The overflow check runs before multiplying. At v = 1844674407370955161, d = 5 passes and
        // gives the largest value, while d = 6 is refused.
        if (v > (18446744073709551615ULL - d) / 10)
            return false;
        v = v * 10 + d;
    }
    if (v == kNoSocialUserId)
        return false;
    *out = v;
    return true;
}

namespace {
// Bytes are appended to out. The "e" opens the file close-on-exec. Past 16 MiB the read fails with
// EFBIG, and a read error gives EIO; err is 0 on success.
bool ReadFile(const std::string& path, std::string* out, int* err) {
    FILE* f = fopen(path.c_str(), "rbe");
    if (!f) {
        *err = errno;
        return false;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        out->append(buf, n);
        if (out->size() > (16u << 20)) {
            fclose(f);
            *err = EFBIG;
            return false;
        }
    }
    bool ok = !ferror(f);
    *err = ok ? 0 : EIO;
    fclose(f);
    return ok;
}

SocialUser UserFrom(const JsonValue& v) {
    SocialUser u;
    u.id = v.Str("id");
    u.firstName = v.Str("first_name");
    u.middleName = v.Str("middle_name");
    u.lastName = v.Str("last_name");
    u.email = v.Str("email");
    u.birthday = v.Str("birthday");
    return u;
}
}  // namespace

// <data>/social.json is read anew at each call. Each failure logs a line and leaves present false,
// with a problem sentence that TellNoAccount shows to the player.
LocalSocialProvider::Config LocalSocialProvider::Load() {
    Config c;
    std::string path = DataFolder_Path() + "/social.json";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SysLog("SOCIAL: no social.json in the data folder; staying logged out");
        c.problem = "There is no social.json in it.";
        return c;
    }
    std::string text;
    int err = 0;
    // A folder or other non-regular file under that name is refused before anything is read.
    if (!S_ISREG(st.st_mode) || !ReadFile(path, &text, &err)) {
        const char* why = S_ISREG(st.st_mode) ? strerror(err) : "not a file";
        SysLog("SOCIAL: cannot read %s (%s); staying logged out", path.c_str(), why);
        c.problem = std::string("Its social.json cannot be read (") + why + ").";
        return c;
    }
    JsonValue root;
    std::string error;
    if (!JsonParse(text, &root, &error) || root.type != JsonValue::Object) {
        const std::string why = error.empty() ? "not an object" : error;
        SysLog("SOCIAL: %s is not valid (%s); staying logged out", path.c_str(), why.c_str());
        c.problem = "Its social.json is not valid JSON (" + why + ").";
        return c;
    }
    // From here the file counts as present even if every key below is missing. login then defaults
    // to success, the picture folder to pictures and the request result to sent.
    c.present = true;
    c.login = root.Str("login", "success");
    // A user whose id does not parse is still kept, but with userValid false RequestMe answers
    // with an error.
    if (const JsonValue* u = root.Get("user"); u && u->type == JsonValue::Object) {
        c.user = UserFrom(*u);
        unsigned long long id;
        c.userValid = ParseUserId(c.user.id, &id);
        if (!c.userValid)
            SysLog("SOCIAL: the user's id in social.json is not an unsigned 64-bit number");
    }
    // Friends that are not objects are skipped silently; those with an id that does not parse are
    // skipped with a log line.
    if (const JsonValue* f = root.Get("friends"); f && f->type == JsonValue::Array) {
        for (const JsonValue& item : f->items) {
            if (item.type != JsonValue::Object)
                continue;
            SocialUser fr = UserFrom(item);
            unsigned long long id;
            if (ParseUserId(fr.id, &id))
                c.friends.push_back(fr);
            else
                SysLog("SOCIAL: skipped a friend whose id is not an unsigned 64-bit number");
        }
    }
    std::string pics = root.Str("pictures", "pictures");
    // A path starting with / is used as it is; any other is taken inside the data folder.
    c.pictures = !pics.empty() && pics[0] == '/' ? pics : DataFolder_Path() + "/" + pics;
    if (const JsonValue* p = root.Get("publish_actions"); p && p->type == JsonValue::Bool)
        c.publish = p->boolean;
    c.requestResult = root.Str("request_result", "sent");
    return c;
}

// While answers are held, jobs wait here in order instead of reaching the worker queue.
void LocalSocialProvider::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hold) {
            m_held.push_back(std::move(job));
            return;
        }
    }
    m_queue.Post(std::move(job));
}

// On release the held jobs are swapped out under the lock and posted after it is released, in the
// order they were asked.
void LocalSocialProvider::HoldAnswers(bool hold) {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
        if (!hold)
            held.swap(m_held);
    }
    for (auto& job : held)
        m_queue.Post(std::move(job));
}

bool LocalSocialProvider::HasActiveSession() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasActive;
}

// The session exists but is not yet open; IsSessionOpen needs both flags.
void LocalSocialProvider::CreateSession() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hasActive = true;
    m_open = false;
}

bool LocalSocialProvider::IsSessionOpen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasActive && m_open;
}

void LocalSocialProvider::CloseSession() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
    m_hasActive = false;
}

namespace {
// The stand-in's login view: with no usable account file, the player is told where it goes and
// what it holds.
void TellNoAccount(const std::string& problem) {
    std::string folder = DataFolder_Path();
    AlertRequest alert;
    alert.title = "No social account";
    alert.message = "Logging in reads the social account from social.json in the data folder " + folder +
                    ". " + problem +
                    " It holds the player and the friends, for example:\n"
                    "{\"user\": {\"id\": \"1001\", \"first_name\": \"Ana\", \"last_name\": \"Lund\"},\n"
                    " \"friends\": [{\"id\": \"1002\", \"first_name\": \"Bo\", \"last_name\": \"Berg\"}]}\n"
                    "Ids are whole numbers written as text. Optional: \"pictures\", a folder of <id>.png "
                    "profile pictures (\"pictures\" in the data folder by default), and \"login\": "
                    "\"failed\" or \"cancelled\" to try those outcomes.";
    alert.buttons.push_back("OK");
    alert.cancelIndex = 0;
    AlertService_Show(alert);
}
}  // namespace

// The permission list is ignored. Because the file is read on the worker at each open, edits to
// social.json count from the next login.
void LocalSocialProvider::OpenSession(bool allowUI, const std::vector<std::string>&,
                                      std::function<void(int)> done) {
    Post([this, allowUI, done]() {
        Config c = Load();
        // The alert comes only when UI is allowed and the file is missing or unreadable. A present
        // file that says failed or cancelled shows none.
        if (allowUI && !c.present)
            TellNoAccount(c.problem);
        int state;
        // "closed" or no file gives closed, "success" gives open, "cancelled" gives cancelled, and
        // any other text gives a failed login.
        if (!c.present || c.login == "closed")
            state = kSocialClosed;
        else if (c.login == "success")
            state = kSocialOpen;
        else if (c.login == "cancelled")
            state = kSocialCancelled;
        else
            state = kSocialLoginFailed;
        {
            // The session is active after any outcome but open only on success. The config is kept
            // for the requests that follow.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_config = c;
            m_hasActive = true;
            m_open = state == kSocialOpen;
        }
        // done runs after the lock is released, so it may call back into the provider.
        done(state);
    });
}

// Answers from the config of the last OpenSession. It gives an error while the session is not
// open, or when the user's id did not parse.
void LocalSocialProvider::RequestMe(std::function<void(bool, SocialUser, std::string)> done) {
    Post([this, done]() {
        Config c;
        bool open;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            c = m_config;
            open = m_open;
        }
        if (!open)
            done(false, SocialUser(), "session not open");
        else if (!c.userValid)
            done(false, SocialUser(), "no valid user record");
        else
            done(true, c.user, std::string());
    });
}

void LocalSocialProvider::RequestPermissions(std::function<void(bool, bool, std::string)> done) {
    Post([this, done]() {
        bool publish, open;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            publish = m_config.publish;
            open = m_open;
        }
        // The first value says whether the session is open; publish comes from publish_actions in
        // the file.
        done(open, publish, open ? std::string() : "session not open");
    });
}

void LocalSocialProvider::RequestFriends(std::function<void(std::vector<SocialUser>, std::string)> done) {
    Post([this, done]() {
        std::vector<SocialUser> friends;
        bool open;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            friends = m_config.friends;
            open = m_open;
        }
        if (!open)
            done(std::vector<SocialUser>(), "session not open");
        else
            done(friends, std::string());
    });
}

// The title is ignored. The result is read at the call, not when the answer runs, and the
// suggestions are kept for LastSuggestions. "error" answers 0 with a message, "cancelled" answers
// 1, and any other value answers 0 with none.
void LocalSocialProvider::PresentRequestDialog(const std::string&, const std::string& suggestions,
                                               std::function<void(int, std::string)> done) {
    std::string result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastSuggestions = suggestions;
        result = m_config.requestResult;
    }
    Post([done, result]() {
        if (result == "error")
            done(0, "request failed");
        else
            done(result == "cancelled" ? 1 : 0, std::string());
    });
}

std::string LocalSocialProvider::LastSuggestions() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSuggestions;
}

// Only addresses of the form GraphBase()/<id>/picture? are answered. Any other gives 404, an id
// that does not parse gives 400, and an id with no readable picture gives 404.
int LocalSocialProvider::FetchSync(const std::string& address, std::vector<unsigned char>* data) {
    std::string base = GraphBase() + "/";
    if (address.compare(0, base.size(), base) != 0)
        return 404;
    size_t slash = address.find('/', base.size());
    if (slash == std::string::npos || address.compare(slash, 9, "/picture?") != 0)
        return 404;
    // For GraphBase()/0042/picture?type=large the id text is 0042; to_string below makes the file
    // name 42.png, without the zeros.
    std::string idText = address.substr(base.size(), slash - base.size());
    unsigned long long id;
    if (!ParseUserId(idText, &id))
        return 400;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        folder = m_config.pictures;
    }
    // Before any config is loaded the folder is empty, and the data folder's pictures is used
    // instead.
    if (folder.empty())
        folder = DataFolder_Path() + "/pictures";
    static const char* kExt[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif"};
    // The first extension whose file reads whole wins. bytes is fresh for each try, because
    // ReadFile appends.
    for (const char* ext : kExt) {
        std::string path = folder + "/" + std::to_string(id) + ext;
        std::string bytes;
        int err;
        if (ReadFile(path, &bytes, &err)) {
            data->assign(bytes.begin(), bytes.end());
            return 200;
        }
    }
    return 404;
}

namespace {
std::mutex gMutex;
ISocialProvider* gProvider = nullptr;
}  // namespace

// With no provider set, one LocalSocialProvider, made at the first such call, is shared;
// SocialProvider_Set(nullptr) returns to it.
ISocialProvider* SocialProvider_Shared() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gProvider) {
        static LocalSocialProvider* local = new LocalSocialProvider;
        return local;
    }
    return gProvider;
}

// Only the pointer is kept: the provider is neither taken over nor deleted here.
void SocialProvider_Set(ISocialProvider* provider) {
    std::lock_guard<std::mutex> lock(gMutex);
    gProvider = provider;
}

namespace {

// The picture decoder is old and not hardened against hostile data (overflows, assertions).
// Pictures come from outside, so they are screened and decoded by a program of its own, which
// refuses any picture whose header claims more than the limits: whatever the data does to the
// decoder ends with that program, and the game only reads back the pixels.
bool DecodeInProgram(const unsigned char* data, size_t size, int* width, int* height,
                     std::vector<unsigned char>* pixels, std::string* error) {
    ChildRun run;
    // An empty choice means the game's own decoder program. When that path is not known either,
    // nothing is started.
    const std::string program = picture_decoder_choice::Program();
    run.setup.args = {program.empty() ? Child_ProgramPath(kPictureDecoderProgram) : program};
    run.timeLimitMs = picture_decoder_choice::TimeLimitSeconds() * 1000;
    if (run.setup.args[0].empty()) {
        *error = "cannot decode the picture: the game's own folder is not known, so neither is its decoder";
        return false;
    }
    run.setup.quietErrors = true;  // whatever the decoder says as it fails is not the game's to print
    run.input.assign(reinterpret_cast<const char*>(data), size);
    // No valid answer is longer than the 8-byte header plus the largest allowed picture at 4 bytes
    // a pixel.
    run.outputLimit = 8 + size_t(kPictureMaxSide) * kPictureMaxSide * 4;
    const ChildOutput child = Child_Run(run);
    const std::string& out = child.out;
    // The outcome is checked in this order: not started, out of wall time, killed by SIGXCPU for
    // processor time, then any other failure or an answer shorter than the header.
    if (!child.started) {
        *error = "cannot decode the picture: cannot start " + run.setup.args[0] + " (" +
                 strerror(child.startError) + ")";
        return false;
    }
    if (child.timedOut) {
        *error = "cannot decode the picture: the decoder took longer than " +
                 std::to_string(run.timeLimitMs / 1000) + " s";
        return false;
    }
    if (WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGXCPU) {
        *error = "cannot decode the picture: the decoder used more than " +
                 std::to_string(kPictureCpuLimitSeconds) + " s of processor time";
        return false;
    }
    if (!child.Succeeded() || out.size() < 8) {
        *error = "cannot decode the picture: the decoder failed on it";
        return false;
    }
    // The answer starts with width and height as 32-bit numbers in this machine's byte order, then
    // the RGBA rows. A zero size means the rest is the decoder's message.
    uint32_t header[2];
    std::memcpy(header, out.data(), sizeof header);
    if (header[0] == 0 || header[1] == 0) {
        *error = "cannot decode the picture: " + out.substr(8);
        return false;
    }
    // The size must match exactly: a 2 by 3 picture is 8 + 2 * 3 * 4 = 32 bytes.
    if (header[0] > kPictureMaxSide || header[1] > kPictureMaxSide ||
        out.size() != 8 + size_t(header[0]) * header[1] * 4) {
        *error = "cannot decode the picture: the decoder's answer is not whole";
        return false;
    }
    *width = int(header[0]);
    *height = int(header[1]);
    pixels->assign(out.begin() + 8, out.end());
    return true;
}

}  // namespace

bool DecodePictureRGBA(const unsigned char* data, size_t size, int w, int h, std::vector<unsigned char>* rgba,
                       std::string* error) {
    // The target's sides are bounded like the source's, and input over kPictureMaxInput never
    // reaches the decoder.
    if (!data || size == 0 || size > kPictureMaxInput || w <= 0 || h <= 0 || uint32_t(w) > kPictureMaxSide ||
        uint32_t(h) > kPictureMaxSide) {
        *error = "no picture data";
        return false;
    }
    int sw = 0, sh = 0;
    std::vector<unsigned char> decoded;
    if (!DecodeInProgram(data, size, &sw, &sh, &decoded, error))
        return false;
    const unsigned char* pixels = decoded.data();
    // The part of the picture that has the target's shape, centred: a picture of another shape
    // loses its sides (or its top and bottom) rather than being squeezed.
    float cw = (float)sw, ch = (float)sh;
    // The comparison is done in double so the products cannot overflow. For a 200 by 100 source
    // and a 50 by 50 target, 200 * 50 > 100 * 50, so cw becomes 100 and left 50: the middle 100 by
    // 100 is used.
    if ((double)sw * h > (double)sh * w)
        cw = (float)sh * (float)w / (float)h;
    else
        ch = (float)sw * (float)h / (float)w;
    const float left = ((float)sw - cw) / 2, top = ((float)sh - ch) / 2;
    rgba->assign((size_t)w * h * 4, 0);
    // Bilinear scale to the target, then premultiply.
    for (int y = 0; y < h; y++) {
        // Each target pixel's centre is mapped into the source. In the example above, x = 0 gives
        // fx = 50 + 0.5 * 2 - 0.5 = 50.5, so x0 = 50, x1 = 51 and tx = 0.5.
        float fy = top + ((float)y + 0.5f) * ch / (float)h - 0.5f;
        // A position before the first pixel centre is clamped to index 0 with no weight on the
        // next one, and x1 and y1 stop at the last column and row.
        int y0 = fy < 0 ? 0 : (int)fy;
        int y1 = y0 + 1 < sh ? y0 + 1 : sh - 1;
        float ty = fy < 0 ? 0.f : fy - (float)y0;
        for (int x = 0; x < w; x++) {
            float fx = left + ((float)x + 0.5f) * cw / (float)w - 0.5f;
            int x0 = fx < 0 ? 0 : (int)fx;
            int x1 = x0 + 1 < sw ? x0 + 1 : sw - 1;
            float tx = fx < 0 ? 0.f : fx - (float)x0;
            float px[4];
            for (int c = 0; c < 4; c++) {
                float a = pixels[((size_t)y0 * sw + x0) * 4 + c], b = pixels[((size_t)y0 * sw + x1) * 4 + c];
                float d = pixels[((size_t)y1 * sw + x0) * 4 + c], e = pixels[((size_t)y1 * sw + x1) * 4 + c];
                px[c] = (a + (b - a) * tx) * (1 - ty) + (d + (e - d) * tx) * ty;
            }
            unsigned char* out = &(*rgba)[((size_t)y * w + x) * 4];
            // Colours are multiplied by alpha and rounded, and alpha is kept: (200, 100, 0, 128)
            // gives (100, 50, 0, 128).
            float alpha = px[3] / 255.f;
            for (int c = 0; c < 3; c++)
                out[c] = (unsigned char)(px[c] * alpha + 0.5f);
            out[3] = (unsigned char)(px[3] + 0.5f);
        }
    }
    return true;
}

}  // namespace plat
