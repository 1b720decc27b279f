/*
 * Reads open invoices from the vwcustomeropeninvoices view into InvoiceLine rows.
 * spCustomerSettlementQuery builds the statement and its parameters, spCustomerSettlement runs it,
 * and outstandingInvoices walks the result: it skips invoices dated after the settlement date and
 * numbers the rest on from lastSlNo. outstandingInvoicesOf reads the same view for many customers
 * at once, in chunks, into OpenInvoice records that keep each invoice's customer and department.
 */
#include "outstandinginvoices.h"

#include "settling.h"
#include "textforms.h"

BoundQuery spCustomerSettlementQuery(
    const Connection &connection, qint32 customerId, qint32 departmentId, qint16 companyId)
{
    // departmentId is bound twice because the department test uses it twice. A value of 0 makes `?
    // = 0` true, so every department matches, and rows with a null department are kept under any
    // department. SettleAmount comes back as the constant '0.00', so each line starts with nothing
    // settled.
    return {QStringLiteral(
                "select location as Location, invoiceno as InvoiceNo, invoicedate as InvoiceDate, "
                "openamount as Invoiceamount, '0.00' as SettleAmount, invoiceid as InvoiceID, "
                "invoicetype as InvoiceType, shopid "
                "from vwcustomeropeninvoices "
                "where customerid = ? and companyid = ? "
                "and (departmentid = ? or departmentid is null or ? = 0) and ") +
            Settling::isOpenSql(QStringLiteral("openamount")) +
            QStringLiteral(" order by invoicedate, ") +
            connection.textOrder(QStringLiteral("invoicetype")) +
            QStringLiteral(", shopid, invoiceid"),
        {customerId, companyId, departmentId, departmentId}};
}

RecordSet spCustomerSettlement(
    Connection &connection, qint32 customerId, qint32 departmentId, qint16 companyId)
{
    const BoundQuery q = spCustomerSettlementQuery(connection, customerId, departmentId, companyId);
    return connection.openRecordSet(q.sql, q.params);
}

void outstandingInvoices(Connection &connection, qint32 customerId, qint32 departmentId,
    qint16 companyId, const QDate &settlementDate, int lastSlNo, QList<InvoiceLine> &lines)
{
    RecordSet rs = spCustomerSettlement(connection, customerId, departmentId, companyId);
    // The enum lists columns in the same order as `names`, so each alias is looked up once before
    // the loop and every row is then read by index.
    enum { Loc, No, Date, Amount, Settle, Id, Type, Shop };
    const char *const names[] = {"Location", "InvoiceNo", "InvoiceDate", "Invoiceamount",
        "SettleAmount", "InvoiceID", "InvoiceType", "shopid"};
    int at[8];
    for (int i = 0; i < 8; ++i)
        at[i] = rs.indexOf(QLatin1String(names[i]));
    int slNo = lastSlNo;
    for (; !rs.eof(); rs.moveNext()) {
        const QDate invoiceDate = TextForms::toDate(rs.field(at[Date]));
        // No date filter is applied in SQL here. A later-dated invoice is skipped before it takes
        // a serial number, so with lastSlNo 4 and one skipped row the kept lines read 5, 6, and so
        // on.
        if (settlementDate < invoiceDate)
            continue;
        InvoiceLine l;
        l.slNo = ++slNo;
        l.location = rs.field(at[Loc]).toString();
        l.invoiceNo = rs.field(at[No]).toString();
        l.invoiceDate = invoiceDate;
        // Exact: shown to the cent, and settled in full by what is open on it.
        l.invoiceAmount = TextForms::toMoney(rs.field(at[Amount]));
        l.settleAmount = TextForms::toMoney(rs.field(at[Settle]));
        l.invoiceId = rs.field(at[Id]).toInt();
        l.invoiceType = rs.field(at[Type]).toString();
        l.shopId = rs.field(at[Shop]).toInt();
        lines.append(std::move(l));
    }
}

QList<OpenInvoice> outstandingInvoicesOf(Connection &connection, qint16 companyId,
    const QList<qint32> &customerIds, const QDate &settlementDate)
{
    // Customers go into the IN list 200 at a time, so one statement binds at most 202 parameters:
    // company, date, then up to 200 ids. With 450 customers the loop runs for first = 0, 200 and
    // 400, and the last chunk holds 50.
    constexpr qsizetype Chunk = 200;
    QList<OpenInvoice> invoices;
    for (qsizetype first = 0; first < customerIds.size(); first += Chunk) {
        const QList<qint32> chunk = customerIds.mid(first, Chunk);
        QVariantList params {companyId, settlementDate};
        for (qint32 id : chunk)
            params << id;
        // One `?` is generated per id in the chunk, matching the order of params after the company
        // and date. Unlike outstandingInvoices, the date filter is applied in SQL here.
        RecordSet rs = connection.openRecordSet(
            QStringLiteral("select customerid, departmentid, location, invoiceno, invoicedate, "
                           "openamount, invoiceid, invoicetype, shopid from vwcustomeropeninvoices "
                           "where companyid = ? and invoicedate <= ? and customerid in (%1) and ")
                    .arg(QStringList(chunk.size(), QStringLiteral("?")).join(u',')) +
                Settling::isOpenSql(QStringLiteral("openamount")) +
                QStringLiteral(" order by customerid, invoicedate, ") +
                connection.textOrder(QStringLiteral("invoicetype")) +
                QStringLiteral(", shopid, invoiceid"),
            params);
        for (; !rs.eof(); rs.moveNext()) {
            OpenInvoice i;
            i.customerId = rs.field(0).toInt();
            // A null department is left without a value rather than read as 0.
            if (!rs.field(1).isNull())
                i.departmentId = rs.field(1).toInt();
            InvoiceLine &l = i.line;
            l.location = rs.field(2).toString();
            l.invoiceNo = rs.field(3).toString();
            // slNo and settleAmount are not set here. The other fields are read by position, so
            // they must follow the select list's order.
            l.invoiceDate = TextForms::toDate(rs.field(4));
            l.invoiceAmount = TextForms::toMoney(rs.field(5));
            l.invoiceId = rs.field(6).toInt();
            l.invoiceType = rs.field(7).toString();
            l.shopId = rs.field(8).toInt();
            invoices.append(std::move(i));
        }
    }
    return invoices;
}
