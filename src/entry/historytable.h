#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

class QTableView;
class QWidget;

// The read-only tables of the history windows, over the engine's own lists
// that their windows keep: each cell's value as the engine gives it (amounts
// typed, in Qt::UserRole), shown as text, amounts to the cent and aligned right.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A cell's value, read from the window's list when it is shown.
    using Cells = std::function<QVariant(int row, int column)>;

    explicit HistoryTableModel(QStringList headings, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(int count, Cells cells);
    // The text a cell shows.
    QString text(int row, int column) const;

private:
    QStringList m_headings;
    int m_count = 0;
    Cells m_cells;
};

namespace HistoryTable {
// A view over such a table: whole rows chosen one at a time, nothing edited.
QTableView *view(const char *objectName, HistoryTableModel *model, QWidget *parent);
} // namespace HistoryTable
