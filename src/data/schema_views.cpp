#include "schema.h"
#include "schema_parts.h"

#include "dialect.h"
#include "schema_reportviews.h"

#include "records.h"

namespace Schema {

namespace {

QString column(const char *alias, const char *name)
{
    return QLatin1String(alias) + u'.' + QLatin1String(name);
}

// Amounts settled by live settlements; rounded to the stored scale so that an
// equality test never fails on SQLite's doubles.
// What live settlements took from source document `alias`, found through
// the header column the save fills for its kind: the headers first, by
// their own index, then their rows, however many the company has.
QString settledFrom(SourceKind kind, const char *alias)
{
    const SourceKindInfo &k = sourceKindInfo(kind);
    const QString company = column(alias, k.companyColumn);
    QString condition = QStringLiteral("h.companyid = ") + company;
    if (k.shopColumn)
        condition += QStringLiteral(" and h.shopid = ") + column(alias, k.shopColumn);
    condition += QStringLiteral(" and h.") + QLatin1String(k.column) + QStringLiteral(" = ") +
        column(alias, k.idColumn);
    return QStringLiteral("round(coalesce((select sum(d.settlementamount)\n"
                          "      from customersettlementdetail d\n"
                          "      where d.companyid = %1 and d.csid in (select h.csid\n"
                          "        from customersettlementheader h\n"
                          "        where h.cancelled = 0 and %2)), 0), 4)")
        .arg(company, condition);
}

QString amountOf(const InvoiceKindInfo &k)
{
    return k.amountColumn ? column("x", k.amountColumn) : QLatin1String(k.amountLines);
}

// The invoices of kind k kept at a shop (atShop) or at head office, as x;
// only those that meet `also` when it is given.
QString invoicesOf(
    const InvoiceKindInfo &k, bool atShop, bool withShopName, const QString &also = {})
{
    QString sql = QLatin1String(k.table) + QStringLiteral(" x");
    if (withShopName)
        sql += QStringLiteral(" join ashops s on s.shopid = ") + column("x", k.shopColumn);
    QStringList conditions;
    if (k.typeColumn)
        conditions << column("x", k.typeColumn) + QStringLiteral(" = ") +
                QLatin1String(k.typeValue);
    if (k.place == DocumentPlace::Either)
        conditions << QStringLiteral("coalesce(%1, 0) %2 0")
                          .arg(column("x", k.shopColumn),
                              atShop ? QStringLiteral("<>") : QStringLiteral("="));
    if (!also.isEmpty())
        conditions << also;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return sql;
}

// One kind's outstanding invoices: what each was, less what live settlements
// and live receipt vouchers took from it. Shop invoices are matched on the
// shop too.
QString openBranch(const InvoiceKindInfo &k, bool atShop, const QString &also = {})
{
    const QString company = column("x", k.companyColumn);
    const QString id = column("x", k.idColumn);
    // Head-office documents of a kind kept at either place have no shop by
    // their filter; those of a head-office kind may still name one.
    QString shop = QStringLiteral("0");
    if (atShop)
        shop = column("x", k.shopColumn);
    else if (k.shopColumn && k.place == DocumentPlace::HeadOffice)
        shop = QStringLiteral("coalesce(%1, 0)").arg(column("x", k.shopColumn));
    const QString settlementShop = atShop ? QStringLiteral(" and cd.shopid = ") + shop : QString();
    const QString receiptShop = atShop ? QStringLiteral(" and rd.shopid = ") + shop : QString();
    const QString settled = QStringLiteral(
        "coalesce((select sum(cd.settlementamount) from customersettlementdetail cd "
        "join customersettlementheader ch on ch.companyid = cd.companyid and ch.csid = cd.csid "
        "where ch.cancelled = 0 and cd.companyid = %1 and cd.%2 = %3%4), 0)")
                                .arg(company, QLatin1String(k.detailColumn), id, settlementShop);
    const QString received =
        QStringLiteral("coalesce((select sum(rd.amountreceived) from receiptvoucherdetails rd "
                       "join receiptvoucherheader rh on rh.companyid = rd.companyid and "
                       "rh.receiptid = rd.receiptid "
                       "where rh.cancelled = 0 and rd.companyid = %1 and rd.%2 = %3%4), 0)")
            .arg(company, QLatin1String(k.receiptColumn), id, receiptShop);
    QString department = QStringLiteral("null");
    if (atShop)
        department = QStringLiteral("s.departmentid");
    else if (k.departmentColumn)
        department = column("x", k.departmentColumn);
    QString sql = QStringLiteral(
        "select %1 as companyid, %2 as customerid, %3 as departmentid, %4 as location, "
        "%5 as invoiceno, %6 as invoicedate, %7 as invoiceamount, %8 as settledamount, "
        "%9 as receivedamount, ")
                      .arg(company, column("x", k.customerColumn), department,
                          atShop ? QStringLiteral("s.shopname") : QStringLiteral("'Head Quarters'"),
                          column("x", k.numberColumn), column("x", k.dateColumn), amountOf(k),
                          settled, received);
    sql += QStringLiteral("%1 as invoiceid, '%2' as invoicetype, %3 as shopid from %4")
               .arg(id, QLatin1String(k.code), shop, invoicesOf(k, atShop, atShop, also));
    return sql;
}

QString openInvoicesView()
{
    // Head-office invoices first, then the shops', each in the order of the kind table.
    QStringList parts;
    for (const InvoiceKindInfo &k : invoiceKinds())
        if (k.place != DocumentPlace::Shop)
            parts << openBranch(k, false);
    for (const InvoiceKindInfo &k : invoiceKinds())
        if (k.place != DocumentPlace::HeadOffice)
            parts << openBranch(k, true);
    return QStringLiteral("create view vwcustomeropeninvoices as select companyid, customerid, "
                          "departmentid, location, invoiceno, invoicedate, "
                          "round(invoiceamount - settledamount - receivedamount, 4) as openamount, "
                          "invoiceid, invoicetype, shopid from (") +
        parts.join(QStringLiteral(" union all ")) + QStringLiteral(") u");
}

// Every shop invoice with its type code and full amount.
QString totalInvoiceReceiptView()
{
    QStringList parts;
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        if (!k.viewType)
            continue;
        parts << QStringLiteral(
            "select %1 as companyid, %2 as shopid, %3 as invoiceid, '%4' as type, "
            "%5 as invoiceno, %6 as invoicedate, %7 as invoiceamt from %8")
                     .arg(column("x", k.companyColumn), column("x", k.shopColumn),
                         column("x", k.idColumn), QLatin1String(k.viewType),
                         column("x", k.numberColumn), column("x", k.dateColumn), amountOf(k),
                         invoicesOf(k, true, false));
    }
    return QStringLiteral("create view vwtotalinvoicereceiptamount as ") +
        parts.join(QStringLiteral(" union all "));
}

} // namespace

QString openAmountsOf(InvoiceKind kind, int invoices)
{
    // The view's own branches for the kind, each reading only the invoices
    // named: its planners read a filter on the union after all of a
    // customer's invoices are worked out.
    const InvoiceKindInfo &k = invoiceKindInfo(kind);
    const QString also = QStringLiteral("%1 = ? and %2 in (%3)")
                             .arg(column("x", k.companyColumn), column("x", k.idColumn),
                                 QStringList(invoices, QStringLiteral("?")).join(u','));
    QStringList parts;
    if (k.place != DocumentPlace::Shop)
        parts << openBranch(k, false, also);
    if (k.place != DocumentPlace::HeadOffice)
        parts << openBranch(k, true, also);
    return QStringLiteral("select invoiceid, shopid, invoiceno, "
                          "round(invoiceamount - settledamount - receivedamount, 4) as openamount, "
                          "customerid from (") +
        parts.join(QStringLiteral(" union all ")) + QStringLiteral(") u");
}

QStringList sourceViews(const Dialect &)
{
    QStringList s;
    s << QStringLiteral(R"(create view vwadvancepaidreceiptsamounts as
        select r.companyid, r.customerid, r.receiptid, r.advanceamount as rptamt, %1 as settledamt
        from receiptvoucherheader r
        where r.cancelled = 0 and r.advanceamount > 0)")
             .arg(settledFrom(SourceKind::AdvanceReceipt, "r"));
    s << QStringLiteral(R"(create view vwadvancepaidcreditsamounts as
        select n.dcncompanyid, n.dcncustomerid, n.dcnid, n.dcnamount as rptamt, %1 as settledamt
        from debitcreditnote n
        where n.dcntype = 'C')")
             .arg(settledFrom(SourceKind::CreditNote, "n"));
    s << QStringLiteral(R"(create view vwshopcustomercreditnotes as
        select n.losdcnid, n.losdcnno, n.losdcndate, n.losdcncompanyid, n.losdcnshopid,
               n.losdcncustomerid, n.losdcnamount, %1 as settled
        from losdebitcreditnote n
        where n.losdcntype = 'C')")
             .arg(settledFrom(SourceKind::ShopCreditNote, "n"));
    // One row per note, already summed: a sum over its rows then never counts
    // the note's amount twice.
    s << QStringLiteral(R"(create view vwgoodsreturnamount as
        select g.grnhgoodsreturnnoteid, g.grnhgoodsreturnnoteno, g.grnhgoodsreturnnotedate,
               g.grncompanyid, g.grnhshopid, g.grnhcustomerid, g.grnhamount as goodsreturnamt,
               %1 as settledamt
        from losgoodsreturnnoteheader g)")
             .arg(settledFrom(SourceKind::GoodsReturn, "g"));
    s << QStringLiteral(R"(create view vwspecialreturninvoicetosettle as
        select i.ihinvoiceid, i.ihinvoiceno, i.ihinvoicedate, i.ihcompanyid, i.ihshopid,
               i.ihcustomerid, i.ihinvoiceamount as returnamount, %1 as settledamt
        from losspecialinvoiceheader i
        where i.ihisreturn = 1)")
             .arg(settledFrom(SourceKind::SpecialReturn, "i"));
    return s;
}

QStringList sourceViewsAgain(const Dialect &dialect)
{
    // PostgreSQL keeps the views that read them; SQLite reads a view's text
    // only when it is used.
    QStringList s;
    for (const QString &create : sourceViews(dialect)) {
        if (dialect.isPostgres()) {
            s << QStringLiteral("create or replace") + create.mid(int(qstrlen("create")));
            continue;
        }
        s << QStringLiteral("drop view if exists ") + create.section(u' ', 2, 2);
        s << create;
    }
    return s;
}

QStringList views(const Dialect &dialect)
{
    QStringList s;
    s << R"(create view vwfinyearperiod as
        select financialid, startdate as sdate, enddate as edate from afinancialyear)";
    s << sourceViews(dialect);
    s << totalInvoiceReceiptView();
    s << openInvoicesView();
    // What the reports print.
    s << ReportViews::statements(dialect.isPostgres());
    return s;
}

} // namespace Schema
