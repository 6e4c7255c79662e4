// A list model over a RowSource. It reads row texts only when a view asks for
// them, so a long list costs nothing until its rows are painted.
#pragma once

#include <QAbstractListModel>

#include "platform/controls.h"

namespace hedgerow {

class RowSourceModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit RowSourceModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Shows source's rows from now on (nullptr: no rows); source must outlive
  // the model or be replaced first.
  void setSource(const RowSource* source);
  // Reads the row count again; views drop their selection.
  void reload();
  const RowSource* source() const { return source_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const RowSource* source_ = nullptr;
  int rows_ = 0;  // as of the last reload: views rely on it not changing behind them
};

}  // namespace hedgerow
