// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/audio_list_model.h"

#include <algorithm>

#include "ui/pictures.h"

namespace tavrel::ui {

using project::EntryKind;
using project::Node;

// Presents the audio tree to Qt as a flat table and relays the tree's notifications as model
// signals. The model keeps no copy of the rows: each query looks the node up in the tree by row
// number, so the tree has to announce a change before making it and confirm it afterwards, or
// views would hold stale indexes. Selection and scroll requests are passed on as signals of their
// own, apart from the row changes. Without a tree the model has no rows and the lookups give null
// or empty results.
AudioListModel::AudioListModel(QObject* parent) : QAbstractTableModel(parent) {
    m_icons[0] = loadPicture("tree-disc");
    m_icons[1] = loadPicture("tree-album");
    m_icons[2] = loadPicture("tree-song");
}

AudioListModel::~AudioListModel() {
    // The tree was given a pointer to this model as its listener, which must not stay behind after
    // destruction.
    if (m_tree) m_tree->removeListener(this);
}

void AudioListModel::setTree(project::AudioTree* tree) {
    if (m_tree == tree) return;
    // The tree is swapped inside the reset, so views drop their indexes before the rows change.
    // The selected row is announced only after the reset ends, when receivers can already use the
    // new rows.
    beginResetModel();
    if (m_tree) m_tree->removeListener(this);
    m_tree = tree;
    if (m_tree) m_tree->addListener(this);
    endResetModel();
    emit selectedRowChanged(m_tree ? m_tree->selectedRow() : -1);
}

Node* AudioListModel::nodeAt(const QModelIndex& index) const {
    // An index made by another model is refused, since its row number would mean nothing in this
    // tree.
    return m_tree && index.isValid() && index.model() == this ? m_tree->nodeAt(index.row())
                                                              : nullptr;
}

const QPixmap& AudioListModel::iconOf(const Node* node) const {
    // The index is clamped to the three loaded icons: 5 gives the song icon, and a null node or a
    // negative index gives the disc icon.
    return m_icons[std::clamp(node ? node->record().iconIndex : 0, 0, 2)];
}

int AudioListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no rows because the table is flat; giving the full count there would make
    // every row appear to contain the whole list.
    return m_tree && !parent.isValid() ? m_tree->rowCount() : 0;
}

int AudioListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant AudioListModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeAt(index);
    if (!node) return {};
    const auto& record = node->record();
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::AccessibleTextRole: {
            if (column == 0) return QString::fromStdString(record.title);
            // Column 0 is the title, so the record's texts are shifted by one: column 1 reads
            // element 0 and column 2 element 1. A record with fewer texts gives an empty string.
            const size_t k = static_cast<size_t>(column - 1);
            return k < record.columnTexts.size() ? QString::fromStdString(record.columnTexts[k])
                                                 : QString();
        }
        case Qt::AccessibleDescriptionRole:
            return column == 0 ? accessibleDescription(node) : QVariant();
        case Qt::DecorationRole:
            return column == 0 ? QVariant(iconOf(node)) : QVariant();
        // AudioListDelegate reads this role for the columns after the title; only the play time is
        // centred.
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (column == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
        default:
            return {};
    }
}

QString AudioListModel::accessibleDescription(const Node* node) const {
    const EntryKind kind = node->record().kind;
    const int count = node->childCount();
    QString what;
    if (kind == EntryKind::Disc)
        what = count == 1 ? tr("Disc, 1 album") : tr("Disc, %1 albums").arg(count);
    else if (kind == EntryKind::Album)
        what = count == 1 ? tr("Album, 1 song") : tr("Album, %1 songs").arg(count);
    else
        what = tr("Song");
    // An entry without children has no expand box, so no state is added. An album with three songs
    // reads "Album, 3 songs, collapsed" when closed, and an empty one just "Album, 0 songs".
    if (count == 0) return what;
    return node->collapsed() ? tr("%1, collapsed").arg(what) : tr("%1, expanded").arg(what);
}

QVariant AudioListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return tr("DVD Titles");
        case 1:
            return tr("File Path");
        case 2:
            return tr("Play Time");
        default:
            return {};
    }
}

Qt::ItemFlags AudioListModel::flags(const QModelIndex& index) const {
    if (!nodeAt(index)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the title is edited in place, and only through the page's Rename command.
    if (index.column() == 0) flags |= Qt::ItemIsEditable;
    return flags;
}

void AudioListModel::rowsAboutToBeInserted(int first, int last) {
    // The flag is raised before beginInsertRows because that call already signals the views, whose
    // handlers may ask changingRows.
    m_changingRows = true;
    // Qt requires this call while the old rows are still in place, and a matching endInsertRows
    // once the new ones exist. The range includes last: 2 to 4 announces three rows.
    beginInsertRows({}, first, last);
}

void AudioListModel::rowsInserted(int, int) {
    endInsertRows();
    // Lowered only after endInsertRows, so handlers run by that call still see a change in
    // progress.
    m_changingRows = false;
}

void AudioListModel::rowsAboutToBeRemoved(int first, int last) {
    m_changingRows = true;
    beginRemoveRows({}, first, last);
}

void AudioListModel::rowsRemoved(int, int) {
    endRemoveRows();
    m_changingRows = false;
}

void AudioListModel::rowChanged(int row) {
    // The range spans all three columns, so a new title, path or time is redrawn whichever of them
    // changed.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void AudioListModel::aboutToReset() {
    m_changingRows = true;
    beginResetModel();
}

void AudioListModel::reset() {
    // Closes the reset begun in aboutToReset; the two must come in pairs, with the tree's rows
    // replaced between them.
    endResetModel();
    m_changingRows = false;
}

void AudioListModel::selectionChanged(int row) { emit selectedRowChanged(row); }

void AudioListModel::scrollToRow(int row) { emit scrollRequested(row); }

}  // namespace tavrel::ui
