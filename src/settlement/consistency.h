#pragma once

#include "money.h"
#include "records.h"

#include <QList>
#include <QString>

class Connection;

// What a support engineer runs first: whether the stored settled amounts
// agree with the live settlements, and whether any source is overspent.
// Reads only.
namespace Consistency {

struct InvoiceFinding {
    qint16 companyId = 0;
    QString kind; // the kind's code
    qint32 invoiceId = 0;
    qint32 shopId = 0;
    QString number; // the invoice's own number
    QString shopName;
    Money stored; // the invoice's settled amount
    Money expected; // the sum of the live settlement rows for it
    Money difference() const { return stored - expected; }
};

struct SourceFinding {
    qint16 companyId = 0;
    SourceKind kind = SourceKind::AdvanceReceipt;
    qint32 documentId = 0;
    qint32 shopId = 0;
    QString number; // the document's own number
    QString shopName; // empty for head-office documents
    Money open; // below zero: settled beyond what it holds
};

// A settlement whose history ends with another share of an invoice than its
// rows hold now.
struct HistoryFinding {
    qint16 companyId = 0;
    qint32 settlementId = 0;
    QString settlementNo;
    QString kind; // the invoice kind's code
    qint32 invoiceId = 0;
    qint32 shopId = 0;
    QString invoiceNo;
    Money recorded; // the share after the last event that changed it
    Money held; // what the live rows hold (nothing once cancelled)
};

struct Findings {
    QList<InvoiceFinding> invoices;
    QList<SourceFinding> sources;
    QList<HistoryFinding> histories;
    bool clean() const { return invoices.isEmpty() && sources.isEmpty() && histories.isEmpty(); }
    // One line per finding, for the host's report: each document by its
    // number and its id, its shop by name and id.
    QStringList lines() const;
};

Findings check(Connection &connection);

} // namespace Consistency
