#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

class QTableView;
class QWidget;

// The read-only tables of the history windows: values kept as the engine
// gives them (amounts typed, in Qt::UserRole) and shown as text, amounts to
// the cent and aligned right.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryTableModel(QStringList headings, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(QList<QVariantList> rows);
    // The text a cell shows.
    QString text(int row, int column) const;

private:
    QStringList m_headings;
    QList<QVariantList> m_rows;
};

namespace HistoryTable {
// A view over such a table: whole rows chosen one at a time, nothing edited.
QTableView *view(const char *objectName, HistoryTableModel *model, QWidget *parent);
} // namespace HistoryTable
