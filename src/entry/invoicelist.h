#pragma once

#include "invoiceline.h"
#include "suitecomponents.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QTableView>
#include <numeric>

// The entry form's invoice list: typed lines shown as nine texts, a check
// box per row, and a sort picture per column header.
class InvoiceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        SlNo,
        Location,
        InvoiceNo,
        InvoiceDate,
        InvoiceAmount,
        SettleAmount,
        InvoiceId,
        InvoiceType,
        ShopId,
        ColumnCount
    };
    enum HeaderIcon { NoIcon, Up, Down };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    void append(QList<InvoiceLine> rows);
    const QList<InvoiceLine> &rows() const { return m_rows; }
    // One line's settle amount as the amount dialog sets it.
    void setSettleAmount(int row, Money amount);
    const QList<bool> &ticks() const { return m_ticks; }
    // Changes the rows in place; the view is told once at the end.
    template <typename F> void update(F &&change)
    {
        change(m_rows);
        emitAllChanged();
    }
    // A tick as the user sets it: the list's handler rebalances.
    void setTicked(int row, bool ticked);
    // A tick that follows an amount set another way; nothing rebalances.
    void markTicked(int row, bool ticked);
    void clearTicks();
    bool checkBoxes() const { return m_checkBoxes; }
    void setCheckBoxes(bool shown);
    HeaderIcon headerIcon(int column) const { return m_icons.value(column, NoIcon); }
    void setHeaderIcon(int column, HeaderIcon icon);
    void setToolTipRow(int row);
    // Stable sort on one column by a key the caller derives from a line.
    template <typename Key> void sortBy(bool descending, Key key);

    // The text a column shows for a line.
    static QString cell(const InvoiceLine &row, int column);

signals:
    // The user ticked or cleared a row's check box.
    void itemCheck(int row);
    // A settle amount was set by hand.
    void settleAmountEdited(int row);

private:
    void emitAllChanged();
    QList<InvoiceLine> m_rows;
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
    void appendInvoiceRow(const InvoiceLine &row) override { m_model->append({row}); }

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

template <typename Key> void InvoiceListModel::sortBy(bool descending, Key key)
{
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    QList<decltype(key(InvoiceLine()))> keys;
    keys.reserve(m_rows.size());
    for (const InvoiceLine &r : m_rows)
        keys.append(key(r));
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    QList<InvoiceLine> rows;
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

namespace BasDiviDozori {
// Sorts the invoice list by a column (1 = first): kind 0 text, 1 numbers,
// 2 dates; order 0 ascending, 1 descending.
bool SortListView(InvoiceListView *list, int column, int order, int kind);
void ApplyListViewSort(InvoiceListView *list, int order, int sortKey);
} // namespace BasDiviDozori
