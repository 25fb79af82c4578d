// The registry of input devices, by name. It stores pointers only and owns no device.
#pragma once

#include "Tessam/InputDevice.h"
#include "Tessam/LinkedList.h"
#include "Tessam/Platform.h"

class InputDevicePool : public Singleton<InputDevicePool> {
public:
    InputDevicePool();
    ~InputDevicePool() override;

    // Appends the device unless that pointer is already registered.
    void Register(IInputDevice* device);
    // Removes the device; one that is not registered is ignored.
    void Unregister(IInputDevice* device);
    // The first registered device whose name equals name case-insensitively, or null.
    IInputDevice* Find(const char* name);

    i32 GetCount();

private:
    LinkedList<IInputDevice*> m_devices;  // registration order
    CriticalSection m_cs;
};
