#pragma once

#include "history.h"

#include <QDialog>

class HistoryTableModel;
class QAction;
class QLabel;
class QPushButton;
class QTableView;

// The history of one settlement: its events in order and, for the chosen
// event, the invoices whose share it changed. Prints through the history
// report and opens the trail of a chosen invoice.
class frmHistory : public QDialog {
    Q_OBJECT
public:
    enum EventColumn { When, User, Action, Reason, TotalBefore, TotalAfter, EventColumns };
    enum RowColumn { Location, InvoiceNo, Before, After, Difference, RowColumns };

    explicit frmHistory(QWidget *parent = nullptr);

    // Reads the settlement's history through the session's connection and
    // chooses its latest event.
    void load(qint32 settlementId);
    qint32 settlementId() const { return m_settlementId; }

    void lvwEvents_SelChange();
    void cmdTrail_Click();
    void cmdPreview_Click();

    HistoryTableModel *events() const { return m_eventTable; }
    HistoryTableModel *rows() const { return m_rowTable; }

    QLabel *lblSettlement, *lblRows;
    QTableView *lvwEvents, *lvwEventRows;
    QPushButton *cmdTrail, *cmdPreview, *cmdClose;
    QAction *actionInvoiceTrail;

private:
    void rowChosen();
    int chosenRow() const;

    qint32 m_settlementId = 0;
    QList<History::Event> m_events;
    QList<History::Row> m_rows;
    HistoryTableModel *m_eventTable, *m_rowTable;
};
