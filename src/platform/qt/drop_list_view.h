// A list view that takes any drop. Dropped local files arrive in order; a drop
// that carries no file arrives with an empty file list.
#pragma once

#include <QListView>
#include <functional>

#include "platform/controls.h"

namespace hedgerow {

class DropListView : public QListView {
  Q_OBJECT

 public:
  explicit DropListView(QWidget* parent = nullptr);

  // Runs after the drop event has been answered, from the event loop, so
  // that a message box shown by the handler does not hold up the drag source.
  std::function<void(const DropData&)> dropped;
  // The Delete key, pressed while the view has the focus.
  std::function<void()> deletePressed;

  // The local paths among a drop's URLs, in their order.
  static DropData dropDataFrom(const QMimeData* mime);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace hedgerow
