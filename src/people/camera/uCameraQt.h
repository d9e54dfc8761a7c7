#pragma once

#include "people/camera/uCamera.h"

namespace kalvo {

// The video inputs through Qt Multimedia: a capture session into a video sink, so the frames
// arrive as images and the window draws them itself.
std::unique_ptr<ICamera> CriarCameraQt();

} // namespace kalvo
