// The platform services the game may call without knowing the platform: alerts, system
// sounds, the accelerometer switch, web addresses and the share sheet. The shell implements
// it once (AppLayerImpl) and hands it to the game layer.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"

#include <string>

class AppLayer {
public:
    virtual ~AppLayer() {}
    virtual void MessageBox(i32 alertId, const CString<wchar_t>& title, const CString<wchar_t>& message,
                            const CString<wchar_t>& button) = 0;
    virtual void QuestionBox(i32 alertId, const CString<wchar_t>& title, const CString<wchar_t>& message,
                             const ArrayFixed<CString<wchar_t>>& buttons) = 0;
    virtual void PlaySystemSound(u32 soundId) = 0;
    virtual void EnableAccelerometer(bool on) = 0;
    virtual void OpenURL(const CString<wchar_t>& address) = 0;
    // False when the share could not be made (the player has been told why).
    virtual bool Share(const CString<wchar_t>& text, const CString<wchar_t>& text2, const void* data,
                       u32 size) = 0;
};

// The platform's strings are UTF-8 text. A wide string reaches the platform as its
// characters in UTF-32 little-endian, length * 4 bytes.
std::string WideToNSString(const CString<wchar_t>& text);
// Assigns the text's characters up to its first zero character.
void NSStringToWide(const std::string& text, CString<wchar_t>& out);

// Whether the internet can be reached; gates cloud, game-network and web-page requests.
bool IsNetworkReachable();
