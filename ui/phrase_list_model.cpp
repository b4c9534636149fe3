#include "ui/phrase_list_model.h"

#include "ui/qt_text.h"

namespace mivona {

QVariant PhraseListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= slot_.EntryCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return ToQt(slot_.Entry(static_cast<std::size_t>(index.row())));
}

}  // namespace mivona
