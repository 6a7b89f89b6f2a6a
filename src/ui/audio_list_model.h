// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of a project::AudioTree as a Qt item model, so item views, their keyboard handling
// and screen readers can read the audio list: one model row per visible entry in the tree's row
// order, three columns ("DVD Titles", "File Path", "Play Time"). The depth of an entry is no
// model parent: the tree decides which entries have rows, and the view draws the indentation.
// The model follows the tree's notifications; the tree must outlive the model or be replaced
// with setTree(nullptr) first.
#include <QAbstractTableModel>
#include <QPixmap>

#include "project/audio_tree.h"

namespace tavrel::ui {

class AudioListModel : public QAbstractTableModel, private project::AudioListListener {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 3;

    explicit AudioListModel(QObject* parent = nullptr);
    ~AudioListModel() override;

    void setTree(project::AudioTree* tree);
    project::AudioTree* tree() const { return m_tree; }
    project::Node* nodeAt(const QModelIndex& index) const;
    // The 16 x 16 icon of the record's icon index: disc entry, album or song.
    const QPixmap& iconOf(const project::Node* node) const;
    // True from the tree's announcement of a row change until the model has passed it on.
    bool changingRows() const { return m_changingRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The tree's selected row changed (-1 for none), or it asks for a row to be scrolled into
    // view. Both come after the rows changed.
    void selectedRowChanged(int row);
    void scrollRequested(int row);

private:
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowChanged(int row) override;
    void aboutToReset() override;
    void reset() override;
    void selectionChanged(int row) override;
    void scrollToRow(int row) override;

    QString accessibleDescription(const project::Node* node) const;

    project::AudioTree* m_tree = nullptr;
    bool m_changingRows = false;
    QPixmap m_icons[3];
};

}  // namespace tavrel::ui
