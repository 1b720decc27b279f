#pragma once

#include <QDialog>

class ClsCommonGen;
class QLineEdit;
class QPushButton;
class InvoiceListView;
class SettlementComposer;

// Settle amount of one invoice at a time, with First, Previous, Next, Last.
// It sets the composer's lines; the list shows them and holds the row the
// dialog is on.
class frmPopup : public QDialog {
    Q_OBJECT
public:
    frmPopup(InvoiceListView *list, SettlementComposer *composer, QWidget *parent = nullptr);

    // Shows the list row (0-based) modally.
    void showFor(int row);

    void cmdOk_Click();
    void cmdFirst_Click();
    void cmdPrev_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void EnableDisbleControl();

    QLineEdit *txtLocation, *txtInvNo, *txtInvDate, *txtInvAmt, *txtSetAmt;
    QPushButton *cmdOk, *cmdCancel, *cmdFirst, *cmdPrev, *cmdNext, *cmdLast;

signals:
    // The user changed an amount since the dialog last showed a row.
    void changedByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRow(int row); // 0-based, texts unchanged
    void setNavigation(bool firstPrev, bool nextLast);
    void remember();

    InvoiceListView *m_list;
    SettlementComposer *m_composer;
    ClsCommonGen *objGen = nullptr;
};
