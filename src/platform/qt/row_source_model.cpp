/*
 * Adapts a RowSource to a flat Qt list model: it caches the row count at each reset and fetches
 * each row's text from the source only on demand.
 */
#include "platform/qt/row_source_model.h"

#include "platform/qt/qt_text.h"

namespace hedgerow {

void RowSourceModel::setSource(const RowSource* source) {
  source_ = source;
  reload();
}

void RowSourceModel::reload() {
  beginResetModel();
  rows_ = source_ ? source_->rowCount() : 0;
  endResetModel();
}

int RowSourceModel::rowCount(const QModelIndex& parent) const {
  // Rows have no children, so any valid parent gets 0.
  return parent.isValid() ? 0 : rows_;
}

QVariant RowSourceModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !source_ || !index.isValid()) return {};
  const int row = index.row();
  // The source may have shrunk since the last reload.
  if (row >= rows_ || row >= source_->rowCount()) return {};
  return toQString(source_->rowText(row));
}

}  // namespace hedgerow
