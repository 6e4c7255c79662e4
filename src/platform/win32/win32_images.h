// The program's images from its resources. A program built without the
// resources (the test programs) gets null handles and shows no picture.
#pragma once

#include "platform/controls.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

// The bitmap of an indicator image, loaded once and kept for the process's
// life; null for ImageId::None, ImageId::Icon or a missing resource.
HBITMAP bitmapFor(ImageId image);

// The program icon at the given size in pixels, kept for the process's life;
// null for every other image. Falls back to the system's application icon
// when the resource is missing, so the notification area shows something.
HICON iconFor(ImageId image, int size);

}  // namespace hedgerow
