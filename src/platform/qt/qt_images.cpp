#include "platform/qt/qt_images.h"

#include <QtGlobal>

// The resources live in a static library: nothing would pull them into the
// program unless something refers to their initialiser.
static void initHedgerowResources() {
  Q_INIT_RESOURCE(hedgerow);
}

namespace hedgerow {

QPixmap pixmapFor(ImageId image) {
  static const bool initialised = (initHedgerowResources(), true);
  (void)initialised;
  switch (image) {
    case ImageId::Icon:
      return QPixmap(QStringLiteral(":/hedgerow/icon.png"));
    case ImageId::GuardOn:
      return QPixmap(QStringLiteral(":/hedgerow/guard_on.png"));
    case ImageId::GuardOff:
      return QPixmap(QStringLiteral(":/hedgerow/guard_off.png"));
    case ImageId::None:
      break;
  }
  return QPixmap();
}

QIcon programIcon() {
  return QIcon(pixmapFor(ImageId::Icon));
}

}  // namespace hedgerow
