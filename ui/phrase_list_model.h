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

 private:
  const PhraseSlot& slot_;
};

}  // namespace mivona
