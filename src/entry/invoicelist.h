#pragma once

#include "invoiceline.h"
#include "settlementlines.h"
#include "suitecomponents.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QTableView>

// The entry form's invoice list: a settlement's typed lines shown as nine
// texts, a check box per row, and a sort picture per column header. The
// lines are the composer's; a list made on its own keeps lines of its own.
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

    explicit InvoiceListModel(QObject *parent = nullptr);
    // Shows these lines from now on.
    void setLines(SettlementLines *lines);
    SettlementLines *lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear() { m_lines->clear(); }
    void append(QList<InvoiceLine> rows) { m_lines->append(std::move(rows)); }
    const QList<InvoiceLine> &rows() const { return m_lines->rows(); }
    const QList<bool> &ticks() const { return m_lines->ticks(); }
    // One line's settle amount set from outside the list.
    void setSettleAmount(int row, Money amount);
    // A tick as the user sets it: whoever shows the list rebalances.
    void setTicked(int row, bool ticked);
    bool checkBoxes() const { return m_checkBoxes; }
    void setCheckBoxes(bool shown);
    HeaderIcon headerIcon(int column) const { return m_icons.value(column, NoIcon); }
    void setHeaderIcon(int column, HeaderIcon icon);
    void setToolTipRow(int row);
    // Stable sort on one column by a key the caller derives from a line.
    template <typename Key> void sortBy(bool descending, Key key)
    {
        m_lines->sortBy(descending, key);
    }

    // The text a column shows for a line.
    static QString cell(const InvoiceLine &row, int column);

signals:
    // The user ticked or cleared a row's check box.
    void itemCheck(int row);
    // A settle amount was set by hand.
    void settleAmountEdited(int row);

private:
    void emitAllChanged();
    SettlementLines *m_lines;
    QList<QMetaObject::Connection> m_followed;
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

namespace BasDiviDozori {
// Sorts the invoice list by a column (1 = first): kind 0 text, 1 numbers,
// 2 dates; order 0 ascending, 1 descending.
bool SortListView(InvoiceListView *list, int column, int order, int kind);
void ApplyListViewSort(InvoiceListView *list, int order, int sortKey);
} // namespace BasDiviDozori
