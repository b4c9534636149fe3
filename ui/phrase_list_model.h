#pragma once

#include <QAbstractListModel>

#include "core/phrase_slot.h"

namespace mivona {

// A slot's history as the combo box's list, read straight from the slot:
// the entries are kept once, in the MemoPad, and turned into QStrings only
// when shown.
class PhraseListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  PhraseListModel(const PhraseSlot& slot, QObject* parent) : QAbstractListModel(parent), slot_(slot) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(slot_.EntryCount());
  }
  QVariant data(const QModelIndex& index, int role) const override;
  // The slot's list changed.
  void Refresh() {
    beginResetModel();
    endResetModel();
  }
  // The slot loses or gains the entry at row by change: the views, and
  // screen readers through them, hear of that one row instead of a new list.
  template <typename Change>
  void RemoveRow(int row, Change change) {
    beginRemoveRows({}, row, row);
    change();
    endRemoveRows();
  }
  template <typename Change>
  void InsertRow(int row, Change change) {
    beginInsertRows({}, row, row);
    change();
    endInsertRows();
  }

 private:
  const PhraseSlot& slot_;
};

}  // namespace mivona
