/*
 * Tests the customer settlement entry window and its stored settlement query against a demo
 * database that each test builds fresh. Most tests open the window through the Entry fixture and
 * choose a customer and a source document with receiptOf or pick. They then read the invoice list
 * model, the sum boxes and the messages that a MessageRecorder caught; the recorder answers each
 * question with the button it was last given. Modal dialogs are driven from inside by ModalWatcher
 * or whenModalShows callbacks, which run while the dialog is open and close it themselves when
 * done. Tests with an engine _data companion run once per database engine, and the rest use sqlite
 * only; saved settlements are checked by reading the tables back with dump, scalar, settledOn and
 * snapshot.
 */
#include "allocation.h"
#include "basdividozori.h"
#include "datebox.h"
#include "demodata.h"
#include "drafts.h"
#include "flexgrid.h"
#include "frmcust.h"
#include "frmmaster.h"
#include "frmpopup.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "outstandinginvoices.h"
#include "suitecomponents.h"
#include "testsupport.h"
#include "textforms.h"
#include "validation.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace BasDiviDozori;

#include "entryfixture.h"

// Each private slot is one Qt Test case. A slot whose name ends in _data fills the rows that the
// same-named test reads with QFETCH, so that test runs once per row.
class TestEntry : public QObject {
    Q_OBJECT
private slots:
    // Adds the engine column and its rows, which the test reads as engine; the other engine _data
    // slots below have the same body.
    void savedIntoAnotherYear_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void savedIntoAnotherYear();
    void pastedNegativeAmountIsRefused();
    void noHourglassOverTheEntryWindow();
    void numberingRefusalIsNoError();
    void newSettlementFromTheWindow_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void newSettlementFromTheWindow();
    void refusalsLeaveTheWindowOpen();
    void procedure_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void procedure();
    void opening_data();
    void opening();
    void receiptFillsTheList_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void receiptFillsTheList();
    void dateLimitsTheList();
    void customerQuestion();
    void departmentQuestion();
    void sourceSwitching();
    void sourceListsOfferOpenDocumentsOnly();
    void sessionDepartmentFiltersDocuments();
    void shopDocuments();
    void vanishedDocumentAndEmptyCustomer();
    void editModeAmount();
    void manualTicksAndSums();
    void columnSort();
    void closingAsks();
    void keyboardAndToolTips();
    void popupNavigation();
    void popupAmounts();
    void popupAmountIsTickedAndKept();
    void keysInTheDialogs();
    void typedSettlementDate_data();
    void typedSettlementDate();
};

// Checks the settlement query's rows: their order, what is subtracted from each open amount, and
// the department and customer filters.
void TestEntry::procedure()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Runs spCustomerSettlement for one customer and department and flattens each row to "type
    // number amount", so a whole result compares as a string list. Every call here passes 1 as the
    // last argument.
    auto rowsFor = [&](int customer, int department) {
        QStringList rows;
        RecordSet rs = spCustomerSettlement(c, customer, department, 1);
        for (; !rs.eof(); rs.moveNext())
            rows << rs.field(QStringLiteral("InvoiceType")).toString() + u' ' +
                    rs.field(QStringLiteral("InvoiceNo")).toString() + u' ' +
                    TextForms::amount(
                        TextForms::toMoney(rs.field(QStringLiteral("Invoiceamount"))));
        return rows;
    };
    const QStringList one = rowsFor(1, 0);
    // Oldest first; the payment voucher is fully settled and left out.
    QCOMPARE(one.size(), 12);
    // HS601 still shows its full 249.99 here, because the receipt vouchers that touch it are
    // inserted only further down.
    QCOMPARE(one.first(), QStringLiteral("HSERVICE HS601 249.99"));
    QVERIFY(!one.join(u',').contains(u"PV701"));
    // SS903 of 1007.96 less ST/1's 200.00 and ST/10's 150.25.
    QCOMPARE(one.filter(QStringLiteral("SS903")).first(), QStringLiteral("SSALES SS903 657.71"));
    // A cancelled settlement's share is not taken off: ST/4 had taken 500.00 of SS951's 861.62.
    const QString granite = rowsFor(7, 0).filter(QStringLiteral("SS951")).value(0);
    QCOMPARE(granite, QStringLiteral("SSALES SS951 861.62"));
    // What a live receipt voucher received is taken off; a cancelled one's is not.
    c.execute(
        QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                       "receiptdate, customerid, cancelled) values (1, 9001, 'RV9001', ?, 1, 0)"),
        {QDate(2026, 5, 1)});
    // Same date and customer as voucher 9001, but the last value marks this voucher cancelled.
    c.execute(
        QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                       "receiptdate, customerid, cancelled) values (1, 9002, 'RV9002', ?, 1, 1)"),
        {QDate(2026, 5, 1)});
    // The live voucher 9001 puts 49.99 against head-office invoice 601, which is HS601.
    c.execute(QStringLiteral(
        "insert into receiptvoucherdetails (companyid, receiptid, receiptdetailid, shopid, "
        "amountreceived, hqaccountsinvoiceid) values (1, 9001, 1, 0, 49.99, 601)"));
    // The cancelled voucher 9002 puts 100 against the same invoice, so the next check tells the
    // two cases apart.
    c.execute(QStringLiteral(
        "insert into receiptvoucherdetails (companyid, receiptid, receiptdetailid, shopid, "
        "amountreceived, hqaccountsinvoiceid) values (1, 9002, 1, 0, 100, 601)"));
    // Worked: 249.99 less the live 49.99 leaves 200.00. Had the cancelled 100 also been taken off,
    // the row would read 100.00.
    QCOMPARE(rowsFor(1, 0).first(), QStringLiteral("HSERVICE HS601 200.00"));
    // Another department's documents are left out; payments and head-office fines belong to none.
    const QStringList retail = rowsFor(1, 2);
    // Department 2 keeps only the fine. The comment above says fines and payments belong to no
    // department, yet PV701 does not reappear because it is fully settled.
    QCOMPARE(retail, QStringList {"FINE FN801 150.50"});
    // An unknown customer gives an empty result, not an error.
    QVERIFY(rowsFor(99, 0).isEmpty());
    // The order is checked on the SQL text itself, so the test does not depend on any engine's
    // natural row order.
    QVERIFY(spCustomerSettlementQuery(c, 1, 0, 1).sql.contains(u"order by invoicedate"));
}

// Each row gives the session user and department, the departments the combo must list, whether the
// combo stays enabled, and how many customers are offered.
void TestEntry::opening_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("department");
    QTest::addColumn<QStringList>("departments");
    QTest::addColumn<bool>("departmentEnabled");
    QTest::addColumn<int>("customers");
    QTest::newRow("no session department")
        << 1 << 0 << QStringList {"Wholesale", "Retail"} << true << 8;
    // User 2 bound to department 1 sees only Wholesale, locked, and only the four customers of
    // that department's shops.
    QTest::newRow("fixed department: its shops' customers")
        << 2 << 1 << QStringList {"Wholesale"} << false << 4;
    // Department 3 has no shop customers, so the list falls back to the group's eight customers,
    // yet the department combo is still locked.
    QTest::newRow("fixed department without shop customers: the group's")
        << 1 << 3 << QStringList {"Wholesale", "Retail"} << false << 8;
}

void TestEntry::opening()
{
    QFETCH(int, user);
    QFETCH(int, department);
    QFETCH(QStringList, departments);
    QFETCH(bool, departmentEnabled);
    QFETCH(int, customers);
    TestDatabase db(QStringLiteral("sqlite"));
    // Entry takes the session user and department as qint16, so the int test columns are narrowed
    // here.
    Entry e(db, qint16(user), qint16(department));
    QCOMPARE(e.form->windowTitle(), QStringLiteral("Customer Settlement"));
    QCOMPARE(Entry::items(e.form->cboDept), departments);
    QCOMPARE(e.form->cboDept->isEnabled(), departmentEnabled);
    // Only department 1 is preselected, at index 0. Sessions with department 0 or 3 leave nothing
    // selected.
    QCOMPARE(e.form->cboDept->currentIndex(), department == 1 ? 0 : -1);
    QCOMPARE(e.form->cboCustomer->count(), customers);
    // Customer items join the name and the currency with "--->".
    QCOMPARE(e.form->cboCustomer->itemText(0), QStringLiteral("Adriatic Foods--->USD"));
    QCOMPARE(e.form->dtpSettleDate->date(), DemoData::ProcessDate);
    QCOMPARE(e.form->dtpRefTransDate->date(), DemoData::ProcessDate);
    // The defaults are the receipts source and manual mode: only the receipt combo is enabled, and
    // the amount box is disabled for typing.
    QVERIFY(e.form->optReceipts->isChecked());
    QVERIFY(e.form->optManual->isChecked());
    QVERIFY(e.form->cboReceipt->isEnabled());
    QVERIFY(!e.form->cboCreditnote->isEnabled());
    QVERIFY(!e.form->txtReceiptAmount->isEnabled());
    QCOMPARE(e.form->invoiceList()
                 ->listModel()
                 ->headerData(4, Qt::Horizontal, Qt::DisplayRole)
                 .toString(),
        QStringLiteral("Invoice Amount"));
}

// Fills the list from a receipt and checks the amounts that automatic mode pours over it, once per
// database engine.
void TestEntry::receiptFillsTheList()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Entry e(db);
    // Receipt 105 of Evergreen Farms is untouched.
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    // The amount and the reference date come from the chosen receipt, not from the settlement
    // date.
    QCOMPARE(e.form->txtReceiptAmount->text(), QStringLiteral("2586.25"));
    QCOMPARE(e.form->dtpRefTransDate->date(), QDate(2026, 3, 6));
    // Oldest first, every kind of the customer's open documents.
    QCOMPARE(e.column(InvoiceListModel::InvoiceNo),
        (QStringList {"HS605", "DN210", "PV705", "FN809", "SDN933", "SA934", "SS935", "SP936",
            "SB937", "EX938", "RB939", "UB940", "FN810"}));
    QCOMPARE(e.column(InvoiceListModel::InvoiceAmount),
        (QStringList {"349.99", "75.25", "150.00", "150.50", "666.31", "1209.46", "1293.91",
            "595.30", "1016.63", "777.79", "397.92", "778.01", "25.75"}));
    // SlNo numbers the rows 1 to 13 in the order they are shown.
    QCOMPARE(e.column(InvoiceListModel::SlNo).first(), QStringLiteral("1"));
    QCOMPARE(e.column(InvoiceListModel::SlNo).last(), QStringLiteral("13"));
    // Manual mode: nothing is settled until the user ticks.
    QVERIFY(e.list()->checkBoxes());
    QCOMPARE(e.form->txtSettleSum->text(), QString());
    QCOMPARE(adoCon().commandTimeout(), 0);

    // Worked allocation in automatic mode: the first five rows take
    // 349.99+75.25+150.00+150.50+666.31 = 1392.05 in full. SA934 then gets the remaining
    // 2586.25−1392.05 = 1194.20, and every later row gets 0.00.
    e.form->optAuto->click();
    QVERIFY(!e.list()->checkBoxes());
    QCOMPARE(e.column(InvoiceListModel::SettleAmount),
        (QStringList {"349.99", "75.25", "150.00", "150.50", "666.31", "1194.20", "0.00", "0.00",
            "0.00", "0.00", "0.00", "0.00", "0.00"}));
    // The settled sum equals the whole receipt, because the receipt runs out inside SA934.
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("2586.25"));
}

void TestEntry::dateLimitsTheList()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    // Evergreen's documents are dated from 26/02/2026; the sales invoice SS935 on 07/04/2026.
    e.form->dtpSettleDate->setDate(QDate(2026, 4, 7));
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    const QStringList numbers = e.column(InvoiceListModel::InvoiceNo);
    // SS935, dated on the settlement date itself, is still listed, so the limit includes that day.
    QCOMPARE(numbers.last(), QStringLiteral("SS935"));
    // SlNo is renumbered over the shorter list, so the last serial equals the row count.
    QCOMPARE(e.column(InvoiceListModel::SlNo).last(), QString::number(numbers.size()));
    QVERIFY(!numbers.contains(u"SP936"));
}

void TestEntry::customerQuestion()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
    const int rows = e.list()->rowCount();
    QVERIFY(rows > 0);
    // The same customer again: nothing.
    e.form->cboCustomer->setCurrentIndex(e.form->cboCustomer->currentIndex());
    QCOMPARE(messages.messages.size(), 0);

    // No to the loss question must undo the pick: the customer combo goes back to Adriatic, and
    // the list and receipt stay.
    messages.answer(QMessageBox::No);
    Entry::pick(e.form->cboCustomer, QStringLiteral("Blue Line"));
    QCOMPARE(messages.texts(),
        QStringList {"Previously entered  data will be lost. Do you want to continue ?"});
    QCOMPARE(messages.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(e.form->cboCustomer->currentText(), QStringLiteral("Adriatic Foods--->USD"));
    QCOMPARE(e.list()->rowCount(), rows);
    QCOMPARE(e.form->cboReceipt->currentText(), QStringLiteral("RV101"));
    QCOMPARE(messages.messages.size(), 1);

    // Yes clears the list and the amount, and refills the receipts for the new customer.
    messages.answer(QMessageBox::Yes);
    Entry::pick(e.form->cboCustomer, QStringLiteral("Blue Line"));
    QCOMPARE(e.list()->rowCount(), 0);
    QCOMPARE(e.form->txtReceiptAmount->text(), QString());
    QCOMPARE(Entry::items(e.form->cboReceipt), QStringList {"RV102"});

    // With an empty list another customer refills without asking.
    Entry::pick(e.form->cboCustomer, QStringLiteral("Cedar"));
    // The count is still 2: the Yes question and the earlier No question, with nothing added for
    // Cedar.
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(Entry::items(e.form->cboReceipt), QStringList {"RV103"});
}

void TestEntry::departmentQuestion()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
    messages.answer(QMessageBox::No);
    // With a filled list, changing the department asks first; No puts the combo back to index 0
    // and keeps the rows.
    e.form->cboDept->setCurrentIndex(1);
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(e.form->cboDept->currentIndex(), 0);
    QVERIFY(e.list()->rowCount() > 0);
    // The remembered department is now 0: choosing the first one asks nothing.
    e.form->cboDept->setCurrentIndex(0);
    QCOMPARE(messages.messages.size(), 1);
    messages.answer(QMessageBox::Yes);
    // Yes empties the receipt combo and the list for the new department.
    e.form->cboDept->setCurrentIndex(1);
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(e.form->cboReceipt->count(), 0);
    QCOMPARE(e.list()->rowCount(), 0);
}

void TestEntry::sourceSwitching()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
    const int rows = e.list()->rowCount();
    // Credit notes keep the list and the amount, and list the customer's notes.
    e.form->optCreditnote->click();
    QVERIFY(e.form->optCreditnote->isChecked());
    QVERIFY(!e.form->optReceipts->isChecked());
    QCOMPARE(e.list()->rowCount(), rows);
    // The amount box shows "1917" as it is, unformatted, after the switch to credit notes.
    QCOMPARE(e.form->txtReceiptAmount->text(), QStringLiteral("1917"));
    QVERIFY(e.form->cboCreditnote->isEnabled());
    QVERIFY(!e.form->cboReceipt->isEnabled());
    QCOMPARE(Entry::items(e.form->cboCreditnote), QStringList {"CN201"});
    // A shop kind asks first; No changes nothing.
    messages.answer(QMessageBox::No);
    // Goods return is a shop kind; answering No leaves the credit-note radio checked and the rows
    // untouched.
    e.form->optGoodsReturn->click();
    QCOMPARE(messages.messages.size(), 1);
    QVERIFY(e.form->optCreditnote->isChecked());
    QVERIFY(!e.form->optGoodsReturn->isChecked());
    QCOMPARE(e.list()->rowCount(), rows);
    // Adv. Receipts clears both without asking.
    e.form->optReceipts->click();
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(e.list()->rowCount(), 0);
    QCOMPARE(e.form->txtReceiptAmount->text(), QString());
    QVERIFY(!e.form->cboCreditnote->isEnabled());
    QCOMPARE(e.form->cboCreditnote->currentIndex(), -1);
    // Clicking the selected kind again does not run its handler.
    Entry::pick(e.form->cboReceipt, QStringLiteral("RV101"));
    e.form->optReceipts->click();
    QVERIFY(e.form->optReceipts->isChecked());
    QVERIFY(e.list()->rowCount() > 0);
}

void TestEntry::sourceListsOfferOpenDocumentsOnly()
{
    TestDatabase db(QStringLiteral("sqlite"));
    // Fjord Logistics' receipt is spent in full by ST/9.
    db.connection().execute(QStringLiteral(
        "update receiptvoucherheader set advanceamount = 150.50 where receiptid = 106"));
    // The window is opened after the update, so its lists read the reduced advance.
    Entry e(db);
    e.form->cboDept->setCurrentIndex(0);
    Entry::pick(e.form->cboCustomer, QStringLiteral("Fjord"));
    // Fjord's only receipt has nothing left open, so no receipt is offered.
    QCOMPARE(e.form->cboReceipt->count(), 0);

    // Dated before the documents: a customer change offers none of them...
    e.form->dtpSettleDate->setDate(QDate(2026, 3, 1));
    // A customer change applies the settlement date: with 01/03/2026, RV101 is not offered.
    Entry::pick(e.form->cboCustomer, QStringLiteral("Adriatic"));
    QCOMPARE(e.form->cboReceipt->count(), 0);
    e.form->optCreditnote->click();
    QCOMPARE(e.form->cboCreditnote->count(), 0);
    // ...but the receipt option fills its list without a date limit.
    e.form->optReceipts->click();
    // Clicking Receipts again lists RV101 despite the same date, unlike the customer change above.
    QCOMPARE(Entry::items(e.form->cboReceipt), QStringList {"RV101"});
    // The shop lists need an accountable shop with an open document.
    MessageRecorder messages;
    // Switching to shop credit notes lists only shops that are accountable and have an open
    // document.
    e.form->optshopcreditnote->click();
    QCOMPARE(Entry::items(e.form->cboShop), QStringList {"Central Shop"});
    Entry::pick(e.form->cboShop, QStringLiteral("Central"));
    QCOMPARE(e.form->cboshopcreditnote->count(), 0); // dated after 01/03/2026
}

void TestEntry::sessionDepartmentFiltersDocuments()
{
    TestDatabase db(QStringLiteral("sqlite"));
    // Blue Line Hotels also has a receipt of the Wholesale department.
    db.connection().execute(
        QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                       "receiptdate, customerid, departmentid, advanceamount, cancelled) values "
                       "(1, 9100, 'RV9100', ?, 2, 1, 50, 0)"),
        {QDate(2026, 3, 1)});
    Entry e(db, 1, 2); // bound to Retail
    QCOMPARE(Entry::items(e.form->cboCustomer),
        (QStringList {"Blue Line Hotels--->USD", "Delta Marine--->USD", "Fjord Logistics--->EUR",
            "Harbour Bakery--->USD"}));
    Entry::pick(e.form->cboCustomer, QStringLiteral("Blue Line"));
    // RV9100 belongs to the Wholesale department, so the Retail-bound session offers only RV102.
    QCOMPARE(Entry::items(e.form->cboReceipt), QStringList {"RV102"});
    // The combo is cleared by hand. Re-clicking a checked radio runs no handler, so the test
    // passes through credit notes and back, and the refill keeps the department filter.
    e.form->cboReceipt->clear();
    e.form->optReceipts->click();
    e.form->optCreditnote->click();
    e.form->optReceipts->click();
    QCOMPARE(Entry::items(e.form->cboReceipt), QStringList {"RV102"});
    e.form->optshopcreditnote->click();
    // The shop list is filtered by the session department too.
    QCOMPARE(Entry::items(e.form->cboShop), QStringList {"Harbour Shop"});
}

void TestEntry::shopDocuments()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    // Index 0 is Wholesale, matching the department list checked in opening.
    e.form->cboDept->setCurrentIndex(0);
    Entry::pick(e.form->cboCustomer, QStringLiteral("Adriatic"));
    // Goods return shows its own document combo and hides the special-invoice one.
    e.form->optGoodsReturn->click();
    QVERIFY(e.form->cbogoodsreturn->isVisibleTo(e.form));
    QVERIFY(!e.form->cbosplno->isVisibleTo(e.form));
    QCOMPARE(Entry::items(e.form->cboShop), QStringList {"Central Shop"});
    // Without a shop the document cannot be chosen.
    e.form->cbogoodsreturn->addItem(QStringLiteral("GRN501"), 501);
    e.form->cbogoodsreturn->setCurrentIndex(0);
    QCOMPARE(messages.texts(), QStringList {"Select shop name"});
    Entry::pick(e.form->cboShop, QStringLiteral("Central"));
    // Choosing the shop fills the goods-return combo from the database, which leaves one GRN501
    // entry.
    QCOMPARE(Entry::items(e.form->cbogoodsreturn), QStringList {"GRN501"});
    Entry::pick(e.form->cbogoodsreturn, QStringLiteral("GRN501"));
    // Choosing the document sets the amount to 190.00 and the reference date to the document's
    // date, and fills the list.
    QCOMPARE(e.form->txtReceiptAmount->text(), QStringLiteral("190.00"));
    QVERIFY(e.list()->rowCount() > 0);
    QCOMPARE(e.form->dtpRefTransDate->date(), QDate(2026, 8, 1));

    // Special invoice returns and shop credit notes list by shop too.
    messages.answer(QMessageBox::Yes);
    e.form->optsplno->click();
    QVERIFY(e.form->cbosplno->isVisibleTo(e.form));
    QCOMPARE(e.list()->rowCount(), 0);
    Entry::pick(e.form->cboShop, QStringLiteral("Central"));
    Entry::pick(e.form->cbosplno, QStringLiteral("SPR401"));
    QCOMPARE(e.form->txtReceiptAmount->text(), QStringLiteral("420.75"));
    messages.answer(QMessageBox::Yes);
    e.form->optshopcreditnote->click();
    Entry::pick(e.form->cboShop, QStringLiteral("Central"));
    Entry::pick(e.form->cboshopcreditnote, QStringLiteral("SCN301"));
    QCOMPARE(e.form->txtReceiptAmount->text(), QStringLiteral("300.50"));
    // selectedSource reports the kind of the checked radio.
    QCOMPARE(e.form->selectedSource(), SourceKind::ShopCreditNote);
}

void TestEntry::vanishedDocumentAndEmptyCustomer()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.form->cboDept->setCurrentIndex(0);
    Entry::pick(e.form->cboCustomer, QStringLiteral("Adriatic"));
    e.form->optCreditnote->click();
    QCOMPARE(Entry::items(e.form->cboCreditnote), QStringList {"CN201"});
    // Another desk spends the note in full meanwhile.
    db.connection().execute(QStringLiteral("delete from debitcreditnote where dcnid = 201"));
    // Choosing the deleted note must be caught when it is picked, not when the window is saved.
    Entry::pick(e.form->cboCreditnote, QStringLiteral("CN201"));
    QCOMPARE(messages.texts(),
        QStringList {"The chosen document is no longer open. Choose another one."});
    // The refused pick empties both the note combo and the list.
    QCOMPARE(e.form->cboCreditnote->count(), 0);
    QCOMPARE(e.list()->rowCount(), 0);

    // A customer with no documents: an empty list and no message.
    db.connection().execute(
        QStringLiteral("insert into acustomermaster (companyid, customerid, customername, "
                       "currencyid) values (1, 60, 'Quiet Customer', 1)"));
    db.connection().execute(QStringLiteral(
        "insert into ausergroupcusgroupdetails (usergroupid, cusgroupid) values (1, 60)"));
    db.connection().execute(
        QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                       "receiptdate, customerid, departmentid, advanceamount, cancelled) values "
                       "(1, 60, 'RV60', ?, 60, 1, 10, 0)"),
        {QDate(2026, 12, 1)});
    // A second Entry on the same database reads the inserted customer.
    Entry quiet(db);
    quiet.receiptOf(QStringLiteral("Quiet"), QStringLiteral("RV60"));
    QCOMPARE(quiet.list()->rowCount(), 0);
    QCOMPARE(quiet.form->txtReceiptAmount->text(), QStringLiteral("10"));
    // Still only the earlier "no longer open" message: an empty list raises none.
    QCOMPARE(messages.messages.size(), 1);
}

void TestEntry::editModeAmount()
{
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    // Company 2 numbers its receipts too: its settlement of its own receipt 106 does not count
    // here.
    db.connection().execute(
        QStringLiteral(
            "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
            "receiptid, cancelled, financialid) values (2, 1, 'N/1', ?, 101, 106, 0, 3)"),
        {QDate(2026, 12, 1)});
    db.connection().execute(QStringLiteral(
        "insert into customersettlementdetail (companyid, csid, csdetailid, accinvoiceid, shopid, "
        "invoiceamount, settlementamount) values (2, 1, 1, 1, 0, 500, 500)"));
    // No browser: the entry window is made for the settlement it edits.
    frmCust form(frmCust::Mode::Edit,
        db.connection()
            .scalar(QStringLiteral(
                "select csid from customersettlementheader where companyid = 1 and csno = 'ST/9'"))
            .toInt());
    // Form_Load is called by hand, because no browser opens this window.
    form.Form_Load();
    // As the edit loader does: the customer and the receipt of ST/9.
    form.cboCustomer->setCurrentIndex(form.cboCustomer->findData(6));
    form.cboReceipt->addItem(QStringLiteral("RV106"), 106);
    form.cboReceipt->setCurrentIndex(0);
    // Its own 150.50 counts as open again: the whole advance.
    QCOMPARE(form.txtReceiptAmount->text(), QStringLiteral("2603.5"));
    // Choosing the receipt in edit mode sets the amount but leaves the invoice list empty.
    QCOMPARE(form.invoiceList()->invoiceRowCount(), 0);
}

void TestEntry::manualTicksAndSums()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    InvoiceListModel *m = e.list();
    e.form->optAuto->click();
    // A tick in automatic mode changes nothing.
    const QStringList automatic = e.column(InvoiceListModel::SettleAmount);
    // A tick in automatic mode does not change any settle amount.
    m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(e.column(InvoiceListModel::SettleAmount), automatic);

    // Back in manual mode the sum box is blank and no row is ticked.
    e.form->optManual->click();
    QCOMPARE(e.form->txtSettleSum->text(), QString());
    QVERIFY(m->ticks().indexOf(true) < 0);
    // Row 1 is debit note DN210 of 75.25; a tick settles it whole.
    m->setTicked(1, true);
    QCOMPARE(m->rows()[1].settleAmount, *Money::parse(u"75.25"));
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("75.25"));
    // Unticking shows 0.00 rather than blank, so a cleared selection is told apart from one never
    // made.
    m->setTicked(1, false);
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("0.00"));

    // Tool tips of the clicked row: SA934 of Central Shop, 1209.46 open.
    e.form->lvwInvoice_ItemClick(5);
    QCOMPARE(m->index(5, InvoiceListModel::Location).data(Qt::ToolTipRole).toString(),
        QStringLiteral("Central Shop"));
    QCOMPARE(m->index(5, InvoiceListModel::InvoiceAmount).data(Qt::ToolTipRole).toString(),
        QStringLiteral("1,209.46"));
    QCOMPARE(m->index(5, InvoiceListModel::InvoiceNo).data(Qt::ToolTipRole).toString(),
        QStringLiteral("SA934"));
}

void TestEntry::columnSort()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    InvoiceListModel *m = e.list();
    // Evergreen Farms' documents by date, oldest first, from the demo data.
    const QStringList byDate {"26/02/2026", "08/03/2026", "18/03/2026", "23/03/2026", "28/03/2026",
        "02/04/2026", "07/04/2026", "12/04/2026", "17/04/2026", "22/04/2026", "27/04/2026",
        "02/05/2026", "07/05/2026"};
    // Header click indexes are one above the model's icon indexes: a click on 4 sets icon 3. A
    // first click sorts ascending.
    e.form->lvwInvoice_ColumnClick(4);
    QCOMPARE(m->headerIcon(3), InvoiceListModel::Up);
    QCOMPARE(e.column(InvoiceListModel::InvoiceDate), byDate);
    // The list shows dates as dd/MM/yyyy, and fromDateText reads them back.
    QCOMPARE(TextForms::fromDateText(byDate.first()), QDate(2026, 2, 26));
    // A second click on the same header reverses the order and flips the icon.
    e.form->lvwInvoice_ColumnClick(4);
    QCOMPARE(m->headerIcon(3), InvoiceListModel::Down);
    QStringList newestFirst = byDate;
    std::reverse(newestFirst.begin(), newestFirst.end());
    QCOMPARE(e.column(InvoiceListModel::InvoiceDate), newestFirst);
    // Sorting by another header clears the previous column's icon.
    e.form->lvwInvoice_ColumnClick(2);
    QCOMPARE(m->headerIcon(3), InvoiceListModel::NoIcon);
    QCOMPARE(m->headerIcon(1), InvoiceListModel::Up);
    // Amounts sort as numbers: as text 1016.63 would come before 25.75.
    e.form->lvwInvoice_ColumnClick(5);
    QCOMPARE(e.column(InvoiceListModel::InvoiceNo),
        (QStringList {"FN810", "DN210", "PV705", "FN809", "HS605", "RB939", "SP936", "SDN933",
            "EX938", "UB940", "SB937", "SA934", "SS935"}));
    QCOMPARE(e.column(InvoiceListModel::InvoiceAmount),
        (QStringList {"25.75", "75.25", "150.00", "150.50", "349.99", "397.92", "595.30", "666.31",
            "777.79", "778.01", "1016.63", "1209.46", "1293.91"}));
    // Headers after the sixth do not sort.
    const QStringList before = e.column(InvoiceListModel::InvoiceId);
    e.form->lvwInvoice_ColumnClick(7);
    QCOMPARE(e.column(InvoiceListModel::InvoiceId), before);
    // Clicking a header past the sixth leaves the rows in place but still clears the amount
    // column's icon.
    QCOMPARE(m->headerIcon(4), InvoiceListModel::NoIcon);
    // Refilling clears the pictures.
    e.form->lvwInvoice_ColumnClick(5);
    // RV105 is already current, so the index is reset to -1 and back to 0 to force the refill.
    Entry::pick(e.form->cboReceipt, QStringLiteral("RV105"));
    e.form->cboReceipt->setCurrentIndex(-1);
    e.form->cboReceipt->setCurrentIndex(0);
    QCOMPARE(m->headerIcon(4), InvoiceListModel::NoIcon);
    QCOMPARE(e.column(InvoiceListModel::SlNo).first(), QStringLiteral("1"));
}

void TestEntry::closingAsks()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    // Waits for the window to be active before clicking, so the close path runs on a shown window.
    QVERIFY(QTest::qWaitForWindowActive(e.form));
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
    // Cancel to the save question keeps the window open.
    messages.answer(QMessageBox::Cancel);
    e.form->cmdCancel->click();
    QCOMPARE(messages.texts(), QStringList {"Save Changes ?"});
    QCOMPARE(messages.messages[0].icon, QMessageBox::Question);
    QVERIFY(e.form->isVisible());
    // Yes runs OK: nothing is allocated, so the check refuses and the window stays.
    messages.answer(QMessageBox::Yes);
    e.form->close();
    // mid(1) skips the first question: the second close adds the question and then the check's
    // refusal, so three messages so far.
    QCOMPARE(messages.texts().mid(1), (QStringList {"Save Changes ?", "Enter settlement amount"}));
    QVERIFY(e.form->isVisible());
    QVERIFY(e.form->cmdOk->isEnabled());
    // No closes the window without saving, which is the fourth message.
    messages.answer(QMessageBox::No);
    e.form->close();
    QVERIFY(!e.form->isVisible());
    // The header count stays at nine, the same demo rows after which newSettlementFromTheWindow's
    // save gets csid 10, so nothing was written.
    QCOMPARE(db.connection()
                 .scalar(QStringLiteral("select count(*) from customersettlementheader"))
                 .toInt(),
        9);

    // A window whose OK is disabled closes without a question.
    Entry view(db);
    view.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
    view.form->cmdOk->setEnabled(false);
    view.form->cmdCancel->click();
    QVERIFY(!view.form->isVisible());
    // Still four messages: the disabled OK closes the window without asking.
    QCOMPARE(messages.messages.size(), 4);

    // Nothing changed: no question.
    Entry untouched(db);
    QVERIFY(QTest::qWaitForWindowActive(untouched.form));
    untouched.form->cmdCancel->click();
    QVERIFY(!untouched.form->isVisible());
    QCOMPARE(messages.messages.size(), 4);
}

void TestEntry::keyboardAndToolTips()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    QVERIFY(QTest::qWaitForWindowActive(e.form));
    e.form->cboCustomer->setFocus();
    // Return in the customer combo moves focus on, as in the window's other boxes.
    QTest::keyClick(e.form->cboCustomer, Qt::Key_Return);
    QVERIFY(!e.form->cboCustomer->hasFocus());

    // Ctrl+S while OK is disabled does nothing.
    MessageRecorder messages;
    e.form->cmdOk->setEnabled(false);
    QTest::keyClick(e.form->cboCustomer, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(messages.messages.size(), 0);
    e.form->cmdOk->setEnabled(true);
    QTest::keyClick(e.form->cboCustomer, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(messages.texts(), QStringList {"Select the department"});

    // The boxes' tool tips: RV105 holds 2,586.25, all of it poured over the list.
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    for (QLineEdit *box : {e.form->txtReceiptAmount, e.form->txtSettleSum}) {
        // The tool tips are produced when a ToolTip help event arrives, so one is sent to each box
        // before reading toolTip().
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(box, &help);
        // Both boxes show the full amount with grouping: the receipt and, in automatic mode, the
        // sum poured over the list.
        QCOMPARE(box->toolTip(), QStringLiteral("2,586.25"));
    }
}

void TestEntry::popupNavigation()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    const int count = e.list()->rowCount();
    QVERIFY(count > 3);
    QStringList seen;
    // The popup opens on the selected row, so row 0 is selected first.
    e.form->invoiceList()->selectRow(0);
    QString title;
    ModalWatcher popup([&](QWidget *w) {
        auto *p = qobject_cast<frmPopup *>(w);
        title = p->windowTitle();
        seen << p->txtInvNo->text() + QLatin1Char('|') + p->txtInvAmt->text() + QLatin1Char('|') +
                p->txtSetAmt->text();
        // Prev on the first row stays at 0; First is disabled and Next enabled, recorded as "0-N".
        p->cmdPrev->click();
        seen << QString::number(e.form->invoiceList()->selectedRow()) +
                (p->cmdFirst->isEnabled() ? u'F' : u'-') + (p->cmdNext->isEnabled() ? u'N' : u'-');
        // Last jumps to row 12; First is enabled and Next disabled, giving "12F-".
        p->cmdLast->click();
        seen << QString::number(e.form->invoiceList()->selectedRow()) +
                (p->cmdFirst->isEnabled() ? u'F' : u'-') + (p->cmdNext->isEnabled() ? u'N' : u'-');
        // Next on the last row stays at 12; Prev is enabled and Last disabled, giving "12P-".
        p->cmdNext->click();
        seen << QString::number(e.form->invoiceList()->selectedRow()) +
                (p->cmdPrev->isEnabled() ? u'P' : u'-') + (p->cmdLast->isEnabled() ? u'L' : u'-');
        // First returns to 0 with Prev disabled and Last enabled, giving "0-L". The following Next
        // reaches row 1, DN210.
        p->cmdFirst->click();
        seen << QString::number(e.form->invoiceList()->selectedRow()) +
                (p->cmdPrev->isEnabled() ? u'P' : u'-') + (p->cmdLast->isEnabled() ? u'L' : u'-');
        p->cmdNext->click();
        seen << QString::number(e.form->invoiceList()->selectedRow()) + u'|' + p->txtInvNo->text();
        p->cmdCancel->click();
    });
    // The double click opens the popup modally and returns only after the callback cancels it.
    e.form->lvwInvoice_DblClick();
    popup.stop();
    QCOMPARE(popup.seen(), QStringList {"frmPopup"});
    QCOMPARE(title, QStringLiteral("Settlements"));
    // Evergreen Farms' list: HS605 349.99 first, DN210 second, 13 rows.
    QCOMPARE(count, 13);
    QCOMPARE(seen, (QStringList {"HS605|349.99|0.00", "0-N", "12F-", "12P-", "0-L", "1|DN210"}));

    // Automatic mode, or OK disabled: nothing opens.
    ModalWatcher nothing;
    e.form->optAuto->click();
    e.form->lvwInvoice_DblClick();
    e.form->optManual->click();
    // With OK disabled, the double click opens nothing even in manual mode.
    e.form->cmdOk->setEnabled(false);
    e.form->lvwInvoice_DblClick();
    QCOMPARE(nothing.seen(), QStringList());
}

void TestEntry::popupAmounts()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    // The last two rows of Evergreen Farms' list: UB940 778.01, FN810 25.75.
    const int last = e.list()->rowCount() - 1;
    QCOMPARE(last, 12);
    // Row 11 is UB940, one before the last, so one OK moves to FN810.
    e.form->invoiceList()->selectRow(last - 1);
    QStringList seen;
    bool closedAtEnd = false;
    ModalWatcher popup([&](QWidget *w) {
        auto *p = qobject_cast<frmPopup *>(w);
        // Too much: refused, nothing stored.
        p->txtSetAmt->setText(QStringLiteral("999999"));
        p->cmdOk->click();
        // Records the refusal text and the row's amount, which is still 0.00.
        seen << messages.texts().value(messages.texts().size() - 1)
             << TextForms::amount(e.list()->rows()[last - 1].settleAmount);
        // Keys: letters and a third decimal are refused.
        p->txtSetAmt->clear();
        p->txtSetAmt->setFocus();
        // Typed key by key, "x" is dropped and the third decimal refused, leaving "12.34".
        QTest::keyClicks(p->txtSetAmt, QStringLiteral("1x2.345"));
        seen << p->txtSetAmt->text();
        p->cmdOk->click();
        seen << TextForms::amount(e.list()->rows()[last - 1].settleAmount)
             << e.form->txtSettleSum->text();
        // It moved on to the last row; equal to the invoice amount is accepted and closes.
        seen << QString::number(e.form->invoiceList()->selectedRow()) << p->txtInvNo->text();
        p->txtSetAmt->setText(QStringLiteral("25.75"));
        p->cmdOk->click();
        // OK on the last row with an amount equal to the invoice stores it and closes the dialog.
        closedAtEnd = !p->isVisible();
    });
    e.form->lvwInvoice_DblClick();
    popup.stop();
    QCOMPARE(popup.seen(), QStringList {"frmPopup"});
    QCOMPARE(seen,
        (QStringList {"Settlement amount can't be greater than invoice amount", "0.00", "12.34",
            "12.34", "12.34", "12", "FN810"}));
    QVERIFY(closedAtEnd);
    QCOMPARE(e.list()->rows()[last].settleAmount, *Money::parse(u"25.75"));
    // Worked sum: 12.34 on UB940 plus 25.75 on FN810 gives 38.09.
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("38.09"));
    QVERIFY(e.form->blnChangedByPopup);

    // An empty amount reads as 0.
    e.form->invoiceList()->selectRow(last);
    // A second popup on the last row: clearing the box and pressing OK stores 0.00, and the sum
    // drops back to 12.34.
    ModalWatcher again([&](QWidget *w) {
        auto *p = qobject_cast<frmPopup *>(w);
        p->txtSetAmt->clear();
        p->cmdOk->click();
    });
    e.form->lvwInvoice_DblClick();
    QCOMPARE(again.seen(), QStringList {"frmPopup"});
    QCOMPARE(e.list()->rows()[last].settleAmount, *Money::parse(u"0.00"));
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("12.34"));
}

void TestEntry::newSettlementFromTheWindow()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Entry e(db);
    MessageRecorder messages;
    Connection &c = db.connection();
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    InvoiceListModel *m = e.list();
    // Rows are found by number, so the test does not rely on their positions.
    const int sales = int(e.column(InvoiceListModel::InvoiceNo).indexOf("SS935"));
    const int service = int(e.column(InvoiceListModel::InvoiceNo).indexOf("SA934"));
    const int head = int(e.column(InvoiceListModel::InvoiceNo).indexOf("HS605"));
    QVERIFY(head < service && service < sales);
    // Three ticked rows, the middle one then set to zero in the dialog's place.
    m->setTicked(head, true);
    m->setTicked(service, true);
    m->setTicked(sales, true);
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("2586.25"));
    QCOMPARE(TextForms::amount(m->rows()[sales].settleAmount), QStringLiteral("1026.80"));
    // Zeroing SA934 gives a sum of 349.99+1026.80 = 1376.79.
    m->setSettleAmount(service, Money());
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("1376.79"));
    // Shown in another order; saved in SlNo order.
    e.form->lvwInvoice_ColumnClick(3);
    e.form->lvwInvoice_ColumnClick(3);
    // OK saves, closes the window, raises no message and disables itself.
    e.form->cmdOk->click();
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!e.form->isVisible());
    QVERIFY(!e.form->cmdOk->isEnabled());
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    QCOMPARE(e.form->settlementId(), 10);
    QCOMPARE(
        dump(c,
            QStringLiteral("select csid, csno, customerid, departmentid, receiptid, dcnid, shopid, "
                           "cancelled, financialid from customersettlementheader where csid = 10")),
        QStringList {"10|ST/11|5|1|105|||0|3"});
    QCOMPARE(TextForms::toDate(c.scalar(
                 QStringLiteral("select csdate from customersettlementheader where csid = 10"))),
        DemoData::ProcessDate);
    // The zero row is not saved. The detail ids follow SlNo: HS605 goes in accinvoiceid with shop
    // 0, and SS935 in losinvoiceid with shop 1.
    QCOMPARE(dump(c,
                 QStringLiteral("select csdetailid, accinvoiceid, losinvoiceid, shopid from "
                                "customersettlementdetail where csid = 10 order by csdetailid")),
        (QStringList {"1|605||0", "2||935|1"}));
    QCOMPARE(TextForms::toMoney(
                 c.scalar(QStringLiteral("select settlementamount from customersettlementdetail "
                                         "where csid = 10 and csdetailid = 1"))),
        *Money::parse(u"349.99"));
    QCOMPARE(TextForms::toMoney(
                 c.scalar(QStringLiteral("select settlementamount from customersettlementdetail "
                                         "where csid = 10 and csdetailid = 2"))),
        *Money::parse(u"1026.80"));
    // No settlement had touched SS935 before.
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935),
        *Money::parse(u"1026.80"));
    // One audit row records the new settlement's id and number with mode N.
    QCOMPARE(dump(c, QStringLiteral("select recordid, recordno, mode from auserauditing")),
        QStringList {"10|ST/11|N"});
    // The browser shows the new row, current and selected.
    FlexGrid *grid = e.browser->grid();
    QCOMPARE(grid->textMatrix(grid->row(), 1), QStringLiteral("ST/11"));
    QCOMPARE(grid->textMatrix(grid->row(), 4), QStringLiteral("Evergreen Farms"));
    for (const char *name : {"cmdnew", "CmdEdit", "CmdDelete"})
        QVERIFY(e.browser->findChild<QPushButton *>(QLatin1String(name))->isEnabled());
    // The save leaves no transaction open on the connection.
    QVERIFY(!c.inTransaction());
}

void TestEntry::refusalsLeaveTheWindowOpen()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    Connection &c = db.connection();
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    // Taken with the receipt's demo advance, for the rollback check further down.
    const QStringList before = snapshot(c);

    // Another desk spends the receipt meanwhile.
    c.execute(
        QStringLiteral("update receiptvoucherheader set advanceamount = 1 where receiptid = 105"));
    // Taken after the advance was cut to 1, so the refused save can be compared against it.
    const QStringList spent = snapshot(c);
    // The settled 2586.25 now exceeds the receipt, so OK refuses before writing, and the snapshot
    // stays as it was.
    e.form->cmdOk->click();
    QCOMPARE(messages.texts(), QStringList {"Can not Settle more than receipt amount"});
    QVERIFY(e.form->isVisible());
    QVERIFY(e.form->cmdOk->isEnabled());
    QCOMPARE(snapshot(c), spent);

    // A failing write is reported once, rolled back, and OK stays enabled.
    c.execute(QStringLiteral(
        "update receiptvoucherheader set advanceamount = 2586.25 where receiptid = 105"));
    // The hook runs before each statement and throws on the detail insert only, so the header
    // insert has already run when the save fails.
    c.setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("insert into CustomerSettlementDetail")))
            throw DbError(
                DbErrorNumber::Statement, QStringLiteral("test"), QStringLiteral("disk full"));
    });
    // Qt Test fails the case if no warning matching "disk full" is emitted, so this also checks
    // that the failure is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("disk full")));
    e.form->cmdOk->click();
    c.setStatementHook({});
    // Exactly one Critical message joins the earlier refusal, naming the failing procedure
    // UpdateSettlementDetail.
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(messages.messages[1].icon, QMessageBox::Critical);
    QVERIFY(messages.texts()[1].contains(u"UpdateSettlementDetail"));
    QVERIFY(e.form->isVisible());
    QVERIFY(e.form->cmdOk->isEnabled());
    QVERIFY(!c.inTransaction());
    // Equal to the first snapshot, since the advance was restored: the rollback also removed the
    // header row written before the failure.
    QCOMPARE(snapshot(c), before);
    // One error-log row names the same procedure.
    QCOMPARE(dump(c, QStringLiteral("select procedurename from aerrorlog")),
        QStringList {"UpdateSettlementDetail"});

    // Ctrl+S runs OK: this time it saves.
    QTest::keyClick(e.form->invoiceList(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!e.form->isVisible());
    // The save gets ST/11, the number newSettlementFromTheWindow's single save also gets, so the
    // rolled-back attempt used up no number.
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    // A date in the frozen period stops before anything is written.
    Entry late(db);
    late.receiptOf(QStringLiteral("Harbour"), QStringLiteral("RV108"));
    late.form->optAuto->click();
    // A date equal to the freeze date is refused: it must be later.
    late.form->dtpSettleDate->setDate(DemoData::FreezeDate);
    late.form->cmdOk->click();
    QCOMPARE(messages.texts().last(),
        QStringLiteral("The date must be later than Accounts Freeze Date"));
    QVERIFY(late.form->isVisible());
}

void TestEntry::pastedNegativeAmountIsRefused()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    // SS935 is selected so the popup opens on its row.
    const int sales = int(e.column(InvoiceListModel::InvoiceNo).indexOf("SS935"));
    e.form->invoiceList()->selectRow(sales);
    QStringList seen;
    bool stayedOpen = false;
    ModalWatcher popup([&](QWidget *w) {
        auto *p = qobject_cast<frmPopup *>(w);
        // Paste, from the keyboard or the context menu, goes through the same gate as typing.
        QApplication::clipboard()->setText(QStringLiteral("-500"));
        p->txtSetAmt->selectAll();
        // The pasted "-500" is refused whole, and the box keeps its 0.00.
        p->txtSetAmt->paste();
        seen << p->txtSetAmt->text();
        // The pasted "12.345" is refused whole too, because of its third decimal.
        QApplication::clipboard()->setText(QStringLiteral("12.345"));
        p->txtSetAmt->selectAll();
        p->txtSetAmt->paste();
        seen << p->txtSetAmt->text();
        // Text that got in some other way is refused at OK.
        p->txtSetAmt->setText(QStringLiteral("-500"));
        p->cmdOk->click();
        // Recorded before Cancel: the refusal at OK must leave the dialog open.
        stayedOpen = p->isVisible();
        p->cmdCancel->click();
    });
    e.form->lvwInvoice_DblClick();
    QCOMPARE(popup.seen(), QStringList {"frmPopup"});
    QCOMPARE(seen, (QStringList {"0.00", "0.00"}));
    QCOMPARE(messages.texts(),
        QStringList {
            "Enter the settlement amount as a number of at most two decimals, not below zero"});
    QVERIFY(stayedOpen);
    // Nothing was stored and the sum box is still blank.
    QCOMPARE(e.list()->rows()[sales].settleAmount, Money());
    QCOMPARE(e.form->txtSettleSum->text(), QString());
}

void TestEntry::noHourglassOverTheEntryWindow()
{
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    MessageRecorder messages;
    // The browser is opened on its own and its new button shows the entry window modally.
    FrmMaster browser;
    browser.Form_Load();
    bool arrowInWindow = false;
    bool arrowInMessage = false;
    ModalWatcher entry([&](QWidget *w) {
        // No override cursor may be active while the entry window is up.
        arrowInWindow = QApplication::overrideCursor() == nullptr;
        // A message shown while the form works shows the ordinary pointer too.
        {
            // HourGlass sets an override cursor for this scope; the handler checks that a message
            // shown inside it shows the arrow shape.
            HourGlass busy;
            MessageBoxes::setHandler([&](const MessageRequest &) {
                arrowInMessage = QApplication::overrideCursor()->shape() == Qt::ArrowCursor;
                return QMessageBox::Ok;
            });
            MessageBoxes::show(w, QStringLiteral("Select shop name"));
        }
        // Rejecting the entry window returns control to the browser's click.
        static_cast<QDialog *>(w)->reject();
    });
    browser.findChild<QPushButton *>(QStringLiteral("cmdnew"))->click();
    QCOMPARE(entry.seen(), QStringList {"frmCust"});
    QVERIFY(arrowInWindow);
    QVERIFY(arrowInMessage);
    // No override cursor remains after the window has closed.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestEntry::numberingRefusalIsNoError()
{
    TestDatabase db(QStringLiteral("sqlite"));
    // Settlement 8's number is set to ST/32767, so the next number with that prefix is refused.
    db.connection().execute(
        QStringLiteral("update customersettlementheader set csno = 'ST/32767' where csid = 8"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    e.form->cmdOk->click();
    QCOMPARE(messages.messages.size(), 1);
    QVERIFY2(messages.texts()[0].startsWith(
                 QStringLiteral("Settlement numbers with the prefix \"ST/\" have reached 32767")),
        qPrintable(messages.texts()[0]));
    // The refusal is Information, not Critical, the window stays open and nothing goes to the
    // error log.
    QCOMPARE(messages.messages[0].icon, QMessageBox::Information);
    QVERIFY(e.form->isVisible());
    QCOMPARE(db.connection().scalar(QStringLiteral("select count(*) from aerrorlog")).toInt(), 0);
}

void TestEntry::savedIntoAnotherYear()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Entry e(db);
    MessageRecorder messages;
    // Yes answers the question about saving into another year.
    messages.answer(QMessageBox::Yes);
    // April 2027 lies in year 4, open but not current: the manager may post there.
    e.form->dtpSettleDate->setDate(QDate(2027, 4, 15));
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    e.form->cmdOk->click();
    // The other-year question is the only message.
    QCOMPARE(messages.texts(), QStringList {OtherYearQuestion});
    QVERIFY(!e.form->isVisible());
    // The browser works in the settlement's year from now on.
    QCOMPARE(GIntFinancialID, qint16(4));
    // Year 4 has neither settlements nor a prefix: its numbers start at 1.
    QCOMPARE(e.form->settlementNo(), QStringLiteral("1"));
    QCOMPARE(db.connection()
                 .scalar(QStringLiteral("select csno from customersettlementheader where csid = ?"),
                     {e.form->settlementId()})
                 .toString(),
        QStringLiteral("1"));
    QCOMPARE(db.connection()
                 .scalar(QStringLiteral(
                             "select financialid from customersettlementheader where csid = ?"),
                     {e.form->settlementId()})
                 .toInt(),
        4);
    QCOMPARE(TextForms::toDate(db.connection().scalar(
                 QStringLiteral("select csdate from customersettlementheader where csid = ?"),
                 {e.form->settlementId()})),
        QDate(2027, 4, 15));
}

void TestEntry::popupAmountIsTickedAndKept()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    // Opens the popup on a row, selects the amount, types the value, presses OK and then Cancel.
    // OK moves to the next row and keeps the dialog open, so Cancel is what closes it.
    auto amountInDialog = [&](int row, const QString &typed) {
        e.form->invoiceList()->selectRow(row);
        whenModalShows([&](QWidget *w) {
            auto *p = qobject_cast<frmPopup *>(w);
            p->txtSetAmt->selectAll();
            QTest::keyClicks(p->txtSetAmt, typed);
            p->cmdOk->click();
            p->cmdCancel->click();
        });
        e.form->lvwInvoice_DblClick();
    };
    amountInDialog(1, QStringLiteral("40"));
    // A dialog amount of 40 ticks row 1 by itself.
    QCOMPARE(e.list()->ticks().mid(0, 3), (QList<bool> {false, true, false}));
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("40.00"));
    // A later tick keeps the dialog's amount while it fits.
    e.list()->setTicked(0, true);
    QCOMPARE(e.column(InvoiceListModel::SettleAmount).mid(0, 3),
        (QStringList {"349.99", "40.00", "0.00"}));
    // 349.99 for row 0 plus the kept 40.00 gives 389.99.
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("389.99"));
    // Zero clears the tick.
    amountInDialog(1, QStringLiteral("0"));
    QCOMPARE(e.list()->ticks().mid(0, 3), (QList<bool> {true, false, false}));
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("349.99"));
    // None of these steps raised a message.
    QCOMPARE(messages.texts(), QStringList());
}

void TestEntry::keysInTheDialogs()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    QVERIFY(QTest::qWaitForWindowActive(e.form));
    // Enter on the entry window's focused OK runs it.
    e.form->cmdOk->setFocus();
    // With no department chosen, OK's check refuses first.
    QTest::keyClick(e.form->cmdOk, Qt::Key_Return);
    QCOMPARE(messages.texts(), QStringList {"Select the department"});

    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->invoiceList()->selectRow(0);
    // The popup's window flags are captured for the checks after it closes.
    Qt::WindowFlags flags;
    bool tabLeft = false, closedByEscape = false;
    whenModalShows([&](QWidget *w) {
        auto *p = qobject_cast<frmPopup *>(w);
        flags = p->windowFlags();
        p->txtSetAmt->setFocus();
        p->txtSetAmt->selectAll();
        QTest::keyClicks(p->txtSetAmt, QStringLiteral("12.50"));
        QTest::keyClick(p->txtSetAmt, Qt::Key_Tab);
        // Tab must move focus out of the amount box.
        tabLeft = !p->txtSetAmt->hasFocus();
        // Enter on the focused Ok stores the amount and shows the next row.
        p->cmdOk->setFocus();
        // Return on the focused Ok stores 12.50 on row 0 and moves to row 1.
        QTest::keyClick(p->cmdOk, Qt::Key_Return);
        p->txtSetAmt->setFocus();
        // Escape is pressed from the amount box and must close the dialog.
        QTest::keyClick(p->txtSetAmt, Qt::Key_Escape);
        closedByEscape = !p->isVisible();
        // The fallback reject makes sure the double click returns even if Escape failed, so the
        // later checks still run.
        if (p->isVisible())
            p->reject();
    });
    e.form->lvwInvoice_DblClick();
    QVERIFY(tabLeft);
    QVERIFY(closedByEscape);
    QCOMPARE(e.column(InvoiceListModel::SettleAmount).value(0), QStringLiteral("12.50"));
    QCOMPARE(e.form->invoiceList()->selectedRow(), 1);
    // The popup shows no minimize or maximize button and uses customized window hints.
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(flags & Qt::CustomizeWindowHint);
}

void TestEntry::typedSettlementDate_data()
{
    QTest::addColumn<QString>("how"); // "select all", "tab in" or "paste"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date"); // invalid: refused, the date stays
    // An invalid QDate marks a row whose text must be refused.
    const QDate refused;
    for (const char *how : {"select all", "tab in", "paste"}) {
        // QTest::newRow returns a reference, so the lambda hands back its address, and each line
        // below streams into the row named "how: name".
        auto row = [&](const char *name) {
            return &QTest::newRow(
                qPrintable(QLatin1String(how) + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("with separators") << how << "15/11/2026" << QDate(2026, 11, 15);
        *row("without separators") << how << "15112026" << QDate(2026, 11, 15);
        *row("one-digit day and month") << how << "1/2/2026" << QDate(2026, 2, 1);
        *row("points") << how << "5.3.2027" << QDate(2027, 3, 5);
        // Typed part by part, the day would be clamped to February before
        // the year came.
        *row("leap day") << how << "29/02/2028" << QDate(2028, 2, 29);
        *row("no such day") << how << "31/02/2026" << refused;
        *row("no such month") << how << "15/13/2026" << refused;
    }
    // The arrows still step the day the box shows.
    QTest::newRow("arrow up") << "arrow"
                              << "" << QDate(2026, 12, 11);
}

void TestEntry::typedSettlementDate()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    QVERIFY(QTest::qWaitForWindowActive(e.form));
    // The settlement date box is used as a DateBox, which reports refusal().
    auto *box = static_cast<DateBox *>(e.form->dtpSettleDate);
    // The box's inner line edit holds the text that is selected and checked.
    QLineEdit *text = box->findChild<QLineEdit *>();
    const QDate before = box->date();
    // Every row starts from 10/12/2026, which the refusal text below also quotes.
    QCOMPARE(before, QDate(2026, 12, 10));
    // The paste replaces a full selection through Ctrl+V on the box.
    if (how == u"paste") {
        box->setFocus();
        text->selectAll();
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (how == u"arrow") {
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Up);
    } else {
        box->setFocus(Qt::TabFocusReason);
        // Only the "select all" rows press Ctrl+A; the "tab in" rows type straight after gaining
        // focus by tab.
        if (how == u"select all")
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
    }
    // Enter leaves the box, as in every box of the window.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!box->hasFocus());
    if (date.isValid()) {
        QCOMPARE(box->date(), date);
        // Accepted text is rewritten as dd/MM/yyyy; for example, "5.3.2027" becomes "05/03/2027".
        QCOMPARE(text->text(), date.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(box->refusal(), QString());
    } else {
        // A refused date keeps both the date and the shown text at 10/12/2026.
        QCOMPARE(box->date(), before);
        QCOMPARE(text->text(), QStringLiteral("10/12/2026"));
        if (how != u"paste") // a paste that is no date is not taken at all
            QCOMPARE(box->refusal(),
                typed + QStringLiteral(" is not a date: the date stays 10/12/2026."));
    }
}

// QTEST_MAIN creates the application and runs every slot, and the moc include supplies the
// meta-object code for this Q_OBJECT class.
QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
