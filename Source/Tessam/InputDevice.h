// IInputDevice: the interface of the game's input devices ("mouse", "keyboard", "typing",
// "touch"). A device enters the input-device registry when it is built and leaves it when it
// is destroyed; the platform view finds the devices by name. The devices themselves come with
// the platform shell.
#pragma once

#include "Tessam/Types.h"

class IInputDevice {
public:
    // Registers the device under name (a string literal: the registry keeps the pointer).
    explicit IInputDevice(const char* name);
    virtual ~IInputDevice();

    virtual i32 GetNumAxes() = 0;
    virtual i32 GetNumButtons() = 0;
    virtual i32 GetAxis(i32 index) = 0;
    virtual u32 GetButton(i32 index) = 0;
    // Starts an input step: the current state becomes the previous one.
    virtual void Update() = 0;
    virtual void Reset() = 0;

    const char* GetName() const { return m_pszName; }

    IInputDevice(const IInputDevice&) = delete;
    IInputDevice& operator=(const IInputDevice&) = delete;

protected:
    const char* m_pszName;
};
