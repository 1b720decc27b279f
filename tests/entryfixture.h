/*
 * Opens the settlement browser and a new or edit entry window over a TestDatabase, with helpers to
 * read the invoice list by column and to choose combo entries by the start of their text. The
 * constructor first sets the session globals, then loads the browser, sets the new/edit flag,
 * builds the form, wires its signals to the browser, and only then loads and shows it.
 */
#pragma once

#include "basdividozori.h"
#include "frmcust.h"
#include "frmmaster.h"
#include "invoicelist.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

using namespace BasDiviDozori;

namespace {

// The browser and a new entry window over the demo database.
struct Entry {
    // Mode "E" opens the edit mode with id 0; any other mode opens a new entry.
    explicit Entry(
        TestDatabase &db, qint16 user = 1, qint16 department = 0, const QString &mode = "N")
    {
        db.makeSession(1, user, department);
        browser = std::make_unique<FrmMaster>();
        browser->Form_Load();
        GStrMasterNewEditFlag = mode;
        form =
            new frmCust(mode == u"E" ? frmCust::Mode::Edit : frmCust::Mode::New, 0, browser.get());
        // Wired before Form_Load, so signals sent while the form loads already reach the browser.
        QObject::connect(form, &frmCust::saved, browser.get(), &FrmMaster::settlementSaved);
        QObject::connect(
            form, &frmCust::financialYearChosen, browser.get(), &FrmMaster::financialYearChosen);
        form->Form_Load();
        form->show();
        QApplication::setActiveWindow(form);
    }
    // Deleted in the destructor body, so the form goes before the browser member it was built
    // over.
    ~Entry() { delete form; }
    InvoiceListModel *list() const { return form->invoiceList()->listModel(); }
    QStringList column(int c) const
    {
        QStringList texts;
        for (const InvoiceLine &r : list()->rows())
            texts << InvoiceListModel::cell(r, c);
        return texts;
    }
    static void pick(QComboBox *combo, const QString &text)
    {
        // Takes the first entry whose text starts with `text`; when none does, QVERIFY2 fails and
        // leaves pick without changing the box.
        const int i = combo->findText(text, Qt::MatchStartsWith);
        QVERIFY2(i >= 0, qPrintable(text + QStringLiteral(" is not in ") + combo->objectName()));
        combo->setCurrentIndex(i);
    }
    static QStringList items(QComboBox *combo)
    {
        QStringList t;
        for (int i = 0; i < combo->count(); ++i)
            t << combo->itemText(i);
        return t;
    }
    // Customer, department and receipt: a filled list.
    void receiptOf(const QString &customer, const QString &receipt)
    {
        // Picks the first department only when the box is enabled and nothing is chosen yet.
        if (form->cboDept->isEnabled() && form->cboDept->currentIndex() < 0)
            form->cboDept->setCurrentIndex(0);
        pick(form->cboCustomer, customer);
        pick(form->cboReceipt, receipt);
    }
    std::unique_ptr<FrmMaster> browser;
    frmCust *form;
};

} // namespace
