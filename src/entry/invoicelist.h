#pragma once

#include "records.h"
#include "suitecomponents.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QTableView>
#include <functional>
#include <numeric>

// The entry form's invoice list: nine texts per row, a check box per row,
// and a sort picture per column header.
class InvoiceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SlNo, Location, InvoiceNo, InvoiceDate, InvoiceAmount, SettleAmount, InvoiceId,
                  InvoiceType, ShopId, ColumnCount };
    enum HeaderIcon { NoIcon, Up, Down };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    void append(QList<InvoiceRow> rows);
    const QList<InvoiceRow> &rows() const { return m_rows; }
    const QList<bool> &ticks() const { return m_ticks; }
    // Changes the rows in place; the view is told once at the end.
    template <typename F> void update(F &&change)
    {
        change(m_rows);
        emitAllChanged();
    }
    void setTicked(int row, bool ticked);
    void clearTicks();
    bool checkBoxes() const { return m_checkBoxes; }
    void setCheckBoxes(bool shown);
    HeaderIcon headerIcon(int column) const { return m_icons.value(column, NoIcon); }
    void setHeaderIcon(int column, HeaderIcon icon);
    void setToolTipRow(int row);
    // Stable sort on one column's text by a key the caller derives from it.
    template <typename Key> void sortBy(int column, bool descending, Key key);
    void setColumnText(int column, const std::function<QString(const QString &)> &rewrite);

    static QString cell(const InvoiceRow &row, int column);
    static void setCell(InvoiceRow &row, int column, const QString &text);

signals:
    // The user ticked or cleared a row's check box.
    void itemCheck(int row);

private:
    void emitAllChanged();
    QList<InvoiceRow> m_rows;
    QList<bool> m_ticks;
    QList<HeaderIcon> m_icons;
    bool m_checkBoxes = false;
    int m_toolTipRow = -1;
};

// The list view itself, named lvwInvoice by its form.
class InvoiceListView : public QTableView, public InvoiceListTarget {
    Q_OBJECT
public:
    explicit InvoiceListView(QWidget *parent = nullptr);
    InvoiceListModel *listModel() const { return m_model; }

    int invoiceRowCount() const override { return m_model->rowCount(); }
    void appendInvoiceRow(const InvoiceRow &row) override { m_model->append({row}); }

    // 0-based selected row, -1 when none.
    int selectedRow() const;
    void selectRow(int row);

signals:
    void itemClick(int row);
    void dblClick();
    void columnClick(int position); // 1-based header position
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    InvoiceListModel *m_model;
};

// The up and down pictures of the list's column headers.
namespace ImgSorted {
QIcon up();
QIcon down();
} // namespace ImgSorted

template <typename Key> void InvoiceListModel::sortBy(int column, bool descending, Key key)
{
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    QList<decltype(key(QString()))> keys;
    keys.reserve(m_rows.size());
    for (const InvoiceRow &r : m_rows)
        keys.append(key(cell(r, column)));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
    });
    QList<InvoiceRow> rows;
    QList<bool> ticks;
    rows.reserve(m_rows.size());
    ticks.reserve(m_rows.size());
    for (int i : order) {
        rows.append(std::move(m_rows[i]));
        ticks.append(m_ticks[i]);
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_ticks = std::move(ticks);
    m_toolTipRow = -1;
    endResetModel();
}
