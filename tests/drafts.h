#pragma once

// Settlement drafts and list lines over the demo database, shared by the
// tests, the second-desk program and the benchmarks.

#include "demodata.h"
#include "session.h"
#include "settlementwriter.h"

#include <QDateTime>

namespace Drafts {

// A list line as the list shows it: amounts as text, like the user reads them.
inline InvoiceLine line(const QString &location, const QString &invoiceNo,
    const QString &invoiceAmount, const QString &settleAmount, qint32 invoiceId,
    const QString &type, qint32 shopId, const QDate &date = {})
{
    InvoiceLine l;
    l.location = location;
    l.invoiceNo = invoiceNo;
    l.invoiceDate = date;
    l.invoiceAmount = *Money::parse(invoiceAmount);
    l.settleAmount = *Money::parse(settleAmount);
    l.invoiceId = invoiceId;
    l.invoiceType = type;
    l.shopId = shopId;
    return l;
}

// A new settlement of the demo company's current year, dated on the
// process date, in department 1; lines are numbered as they are added.
struct Draft {
    SettlementDraft d;

    Draft(qint32 customerId, SourceKind kind, qint32 documentId)
    {
        d.companyId = DemoData::CompanyId;
        d.financialYear = DemoData::CurrentYear;
        d.departmentChosen = 1;
        d.date = DemoData::ProcessDate;
        d.customerId = customerId;
        d.kind = kind;
        d.documentId = documentId;
        d.mode = QStringLiteral("N");
    }
    Draft &shop(qint32 id)
    {
        d.shopId = id;
        return *this;
    }
    Draft &add(InvoiceLine l)
    {
        l.slNo = int(d.rows.size()) + 1;
        d.rows.append(std::move(l));
        return *this;
    }
    operator SettlementDraft() const { return d; }
};

// Lines numbered 1, 2, ... in the order given.
inline QList<InvoiceLine> numbered(QList<InvoiceLine> lines)
{
    for (int i = 0; i < lines.size(); ++i)
        lines[i].slNo = i + 1;
    return lines;
}

// Evergreen Farms' receipt RV105 over four of its invoices: 10.00, 20.00,
// nothing and 30.00.
inline SettlementDraft evergreen()
{
    Draft d(5, SourceKind::AdvanceReceipt, 105);
    d.d.rows = numbered({line("Central Shop", "SA934", "900.00", "10.00", 934, "SSERVICE", 1),
        line("Central Shop", "SS935", "900.00", "20.00", 935, "SSALES", 1),
        line("Head Quarters", "HS605", "249.99", "0.00", 605, "HSERVICE", 0),
        line("Central Shop", "UB940", "900.00", "30.00", 940, "UTB", 1)});
    return d;
}

// The audit record of the demo's manager.
inline AuditRecord audit(qint16 userId = 1)
{
    return {DemoData::CompanyId, userId, 0, InterfaceId, QDateTime::currentDateTime(), {}};
}

} // namespace Drafts
