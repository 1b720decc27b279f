#pragma once

#include "records.h"
#include "settlementcomposer.h"
#include "sources.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVariant>

class ClsCommonDb;
class QAction;
class ClsCommonGen;
class InvoiceListView;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmPopup;

// The entry window in which one settlement is composed or edited: it shows
// its composer and forwards the user's actions to it. Its files split by
// role: layout, header lists and sources, the invoice list, the save.
class frmCust : public QDialog {
    Q_OBJECT
public:
    using Mode = SettlementComposer::Mode;

    // A new settlement, or the saved settlement `settlementId` to be edited
    // (loadSettlement fills the window with it).
    explicit frmCust(Mode mode, qint32 settlementId = 0, QWidget *parent = nullptr);
    ~frmCust() override;

    void Form_Load();

    // Set by the invoice amount dialog when it changed an amount.
    bool blnChangedByPopup = false;

    void cboCustomer_Click();
    void cboDept_Click();
    void optReceipts_Click();
    void optCreditnote_Click();
    void optshopcreditnote_Click();
    void optsplno_Click();
    void optGoodsReturn_Click();
    void cboShop_Click();
    void cboReceipt_Click();
    void cboCreditnote_Click();
    void cboshopcreditnote_Click();
    void cbosplno_Click();
    void cbogoodsreturn_Click();
    void PapulateHqShopInvoice();
    void ClearListViewHeaderIcon();
    void ListAutoOrManual();
    void SettlementSum();
    void optAuto_Click();
    void optManual_Click();
    void lvwInvoice_ItemCheck(int row);
    void lvwInvoice_ItemClick(int row);
    void lvwInvoice_DblClick();
    void lvwInvoice_ColumnClick(int position);
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdPreview_Click();
    // The trail of the chosen invoice of the list, from its context menu.
    void lvwInvoice_Trail();

    InvoiceListView *invoiceList() const { return lvwInvoice; }
    SettlementComposer *composer() const { return m_composer; }
    // What this window's save is known by until it succeeds: OK pressed again
    // after a lost connection never saves the settlement twice.
    QString actionKey() const { return m_composer->actionKey(); }
    void setActionKey(const QString &key) { m_composer->setActionKey(key); }
    // The settlement the form works on (its id and number once saved).
    qint32 settlementId() const { return m_composer->settlementId(); }
    QString settlementNo() const { return m_composer->settlementNo(); }
    // Fills the window with the saved settlement it was made for, its
    // definition locked, for its amounts to be changed.
    void loadSettlement();

    // Selects a source kind as a click on its option button does.
    void chooseSource(SourceKind kind);
    SourceKind selectedSource() const;

    // Every way of closing comes here: the Close button, the close box, Escape.
    void reject() override;

signals:
    // The settlement was saved and the window closed.
    void saved(qint32 settlementId);
    // The save files the settlement under this financial year, the year of
    // its date; told before it writes, so it holds also when the save fails.
    void financialYearChosen(qint16 year);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    bool isNew() const { return m_composer->isNew(); }
    bool isEdit() const { return m_composer->isEdit(); }
    // The mode as the error reports name it.
    QString context() const { return m_composer->modeLetter(); }
    void showSourceAmount();
    void showTotal();
    void sourceClicked(SourceKind kind);
    bool shopKindPrelude(QRadioButton *clicked);
    void departmentCheck();
    void applyControlStates(SourceKind kind);
    void fillSourceList(SourceKind kind);
    void refillReceiptsOnCustomerChange();
    void refillCreditNotes();
    static void fillList(QComboBox *combo, const ListItems &items);
    void documentChosen(SourceKind kind);
    QRadioButton *option(SourceKind kind) const;
    QComboBox *documentCombo(SourceKind kind) const;
    QWidget *buddy(const QString &caption, QWidget *control);
    void focusAfterRefusal(int focus);

public:
    QComboBox *cboCustomer, *cboDept, *cboReceipt, *cboCreditnote, *cboShop, *cboshopcreditnote,
        *cbosplno, *cbogoodsreturn;
    QDateEdit *dtpSettleDate, *dtpRefTransDate;
    QLineEdit *txtSettleNo, *txtReceiptAmount, *txtSettleSum;
    QGroupBox *frareceiptorcrnote, *fraGoodsRet;
    QRadioButton *optReceipts, *optCreditnote, *optshopcreditnote, *optsplno, *optGoodsReturn,
        *optManual, *optAuto;
    InvoiceListView *lvwInvoice;
    QPushButton *cmdPreview, *cmdOk, *cmdCancel;
    QAction *actionInvoiceTrail;
    QLabel *lblShop, *lblReturnNo, *lblNotice;

private:
    QHash<SourceKind, QRadioButton *> m_options;
    QHash<SourceKind, QComboBox *> m_documents;
    ClsCommonDb *objDb = nullptr;
    ClsCommonGen *objGen = nullptr;
    QPointer<frmPopup> m_popup;
    SettlementComposer *m_composer;
    int intPrevCustomerIndex = -1;
    int intPrevDeptIndex = 0;
    bool blnReverting = false;
    bool blnFirstActivate = true;
};
