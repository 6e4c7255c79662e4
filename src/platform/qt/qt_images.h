// The program's images, kept as resources of the Qt binding.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "platform/controls.h"

namespace hedgerow {

// The pixels of image; a null pixmap for ImageId::None. Needs a QGuiApplication.
QPixmap pixmapFor(ImageId image);
// The program icon in the form windows and the tray take.
QIcon programIcon();

}  // namespace hedgerow
