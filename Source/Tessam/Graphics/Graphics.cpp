// Process-wide graphics device pointer, screen size and the preset record.
#include "Tessam/Graphics/Graphics.h"

// These are plain statics with no synchronisation, unlike the canvas pointer.
Graphics* Graphics::s_instance = nullptr;
i32 Graphics::s_screenWidth = 0;
i32 Graphics::s_screenHeight = 0;

// Every render and stage state starts as Unset, so a fresh preset leaves all device state alone
// until its entries are filled in.
FFSTATE::FFSTATE() : id(0), stageCount(0) {
    for (u32& s : renderState)
        s = Unset;
    for (auto& stage : stageState)
        for (u32& s : stage)
            s = Unset;
}

// The instance is cleared only when it is this device, so destroying any other Graphics leaves
// Instance pointing where it was.
Graphics::~Graphics() {
    if (s_instance == this)
        s_instance = nullptr;
}

Graphics* Graphics::Instance() {
    return s_instance;
}

void Graphics::SetInstance(Graphics* graphics) {
    s_instance = graphics;
}

void Graphics::SetScreenSize(i32 width, i32 height) {
    s_screenWidth = width;
    s_screenHeight = height;
}

i32 Graphics::GetScreenWidth() {
    return s_screenWidth;
}

i32 Graphics::GetScreenHeight() {
    return s_screenHeight;
}
