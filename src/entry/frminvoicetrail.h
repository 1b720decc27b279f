#pragma once

#include "history.h"
#include "records.h"

#include <QDialog>

class HistoryTableModel;
class QLabel;
class QPushButton;
class QTableView;

// The trail of one invoice: every event of any settlement that changed its
// share, in order, with the invoice's settled amount after each. Opened from
// the entry window's invoice list and from the History window.
class frmInvoiceTrail : public QDialog {
    Q_OBJECT
public:
    enum Column { When, User, Settlement, Action, Reason, Before, After, Settled, ColumnCount };

    explicit frmInvoiceTrail(QWidget *parent = nullptr);

    // Reads the trail through the session's connection; the invoice is named
    // as the caller shows it.
    void load(const InvoiceRef &invoice, const QString &invoiceNo, const QString &location);

    // Opens the trail of an invoice over the caller, or says why it cannot:
    // a database that keeps no history yet.
    static void showFor(QWidget *parent, const InvoiceRef &invoice, const QString &invoiceNo,
        const QString &location);

    HistoryTableModel *trail() const { return m_trail; }

    QLabel *lblInvoice, *lblNone;
    QTableView *lvwTrail;
    QPushButton *cmdClose;

private:
    QList<History::TrailEntry> m_entries;
    HistoryTableModel *m_trail;
};
