/*
 * A list view that accepts every drag, hands the local paths of a drop to dropped, and reports
 * Delete through deletePressed.
 */
#include "platform/qt/drop_list_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "platform/qt/qt_text.h"

namespace hedgerow {

DropListView::DropListView(QWidget* parent) : QListView(parent) {
  setAcceptDrops(true);
  // Drops arrive on the viewport, so it must accept them as well.
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
}

DropData DropListView::dropDataFrom(const QMimeData* mime) {
  DropData data;
  if (!mime || !mime->hasUrls()) return data;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) data.files.push_back(fromQString(url.toLocalFile()));
  }
  return data;
}

void DropListView::dragEnterEvent(QDragEnterEvent* event) {
  event->acceptProposedAction();
}

void DropListView::dragMoveEvent(QDragMoveEvent* event) {
  event->acceptProposedAction();
}

void DropListView::dropEvent(QDropEvent* event) {
  DropData data = dropDataFrom(event->mimeData());
  event->acceptProposedAction();
  // The zero-delay timer runs the handler after the drop has been answered. Because it is tied to
  // this view, it does not fire if the view is deleted first.
  QTimer::singleShot(0, this, [this, data = std::move(data)] {
    if (auto handler = dropped) handler(data);
  });
}

void DropListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    event->accept();
    // A copy: the handler may refresh the list, and with it this view's model.
    if (auto handler = deletePressed) handler();
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace hedgerow
