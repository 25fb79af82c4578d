// Input-device registry, and the registering part of every device.
#include "Tessam/InputDevicePool.h"

#include <strings.h>

IInputDevice::IInputDevice(const char* name) : m_pszName(name) {
    // Registration runs inside the base constructor, before the derived device is built, so the
    // pool only stores the pointer here and calls nothing on it.
    InputDevicePool::Instance()->Register(this);
}

IInputDevice::~IInputDevice() {
    // A device outliving the registry (at exit) has nothing left to leave.
    if (InputDevicePool* pool = InputDevicePool::Peek())
        pool->Unregister(this);
}

InputDevicePool::InputDevicePool() {}

InputDevicePool::~InputDevicePool() {}

void InputDevicePool::Register(IInputDevice* device) {
    // A null device is dropped without taking the lock.
    if (!device)
        return;
    ScopedLock lock(m_cs);
    if (m_devices.Find(device) == -1)
        m_devices.AddTail(device);
}

void InputDevicePool::Unregister(IInputDevice* device) {
    ScopedLock lock(m_cs);
    i32 i = m_devices.Find(device);
    if (i != -1)
        m_devices.Remove(i);
}

IInputDevice* InputDevicePool::Find(const char* name) {
    if (!name)
        return nullptr;
    ScopedLock lock(m_cs);
    // Names are compared under the lock in registration order, so when two devices share a name,
    // the one registered first is returned.
    for (i32 i = m_devices.GetHead(); i != -1; i = m_devices.Next(i)) {
        IInputDevice* device = m_devices[i];
        if (device->GetName() && strcasecmp(device->GetName(), name) == 0)
            return device;
    }
    return nullptr;
}

i32 InputDevicePool::GetCount() {
    ScopedLock lock(m_cs);
    return m_devices.GetCount();
}
