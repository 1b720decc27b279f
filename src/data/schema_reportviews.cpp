/*
 * Builds the SQL for the report views. One view joins each settlement header with its detail rows
 * and with its source and invoice documents. Four views over the source-document tables add how
 * much live settlements have spent of each document. settled() supplies that spent amount as a
 * correlated subquery whose condition is written over the header alias sh and the outer view's
 * alias. The same text is returned for either engine.
 */
#include "schema_reportviews.h"

namespace ReportViews {

namespace {

// Live settlements' share of a source document.
QString settled(const char *condition)
{
    // Cancelled settlements are left out, and a document that no live settlement names gets 0
    // through coalesce. The sum is rounded to four places, like the numeric(19,4) columns. For
    // example, live settlements of 100 and 25.5 plus a cancelled one of 40 give 125.5.
    return QStringLiteral(
        "round(coalesce((select sum(sd.settlementamount) from customersettlementheader sh "
        "join customersettlementdetail sd on sd.companyid = sh.companyid and sd.csid = "
        "sh.csid "
        "where sh.cancelled = 0 and %1), 0), 4)")
        .arg(QLatin1String(condition));
}

} // namespace

QStringList statements(bool postgres)
{
    Q_UNUSED(postgres);
    // Each case picks the first non-null column in its fixed order, so a header naming both a
    // receipt and a credit note reports as an advance receipt. Shop documents are joined on shop
    // as well as id. Location is null without a detail row and 'Head Quarters' for the three
    // head-office invoice columns; other rows fall back to it when their shop is unknown. Invoice
    // types use the invoice kind table's codes, lowercase 'payment' included.
    QStringList s;
    // One row per settled invoice (one row with empty invoice columns for a
    // settlement without any), with everything its report prints: the source
    // document, the department and each invoice's location, number and date.
    s << R"(create view vwcustomersettlementheader as
        select h.companyid, co.companyname, h.csid as settlementid, h.csno, h.csdate,
               h.customerid, c.customername, h.departmentid, dm.departmentname,
               h.shopid, hs.shopname, h.cancelled, h.cancelledremarks, h.financialid,
               case when h.receiptid is not null then 'Advance receipt'
                    when h.dcnid is not null then 'Credit note'
                    when h.losgoodsreturnnoteid is not null then 'Goods return note'
                    when h.losdcnid is not null then 'Special invoice return'
                    when h.losshopdcnid is not null then 'Shop credit note' end as sourcekind,
               coalesce(r.receiptno, n.dcnno, g.grnhgoodsreturnnoteno, sr.ihinvoiceno, sn.losdcnno) as sourceno,
               coalesce(r.receiptdate, n.dcndate, g.grnhgoodsreturnnotedate, sr.ihinvoicedate,
                        sn.losdcndate) as sourcedate,
               d.csdetailid,
               case when d.csdetailid is null then null
                    when d.accinvoiceid is not null or d.dcnid is not null or d.paymentid is not null
                      then 'Head Quarters'
                    else coalesce(ds.shopname, 'Head Quarters') end as location,
               coalesce(ai.invoiceno, dn.dcnno, pv.phpaymentno, fn.fhfineno, sd.losdcnno, sa.aiinvoiceno,
                        si.ihinvoiceno, sp.ihinvoiceno, sb.serinvhno, ex.rehexportno, rb.abhbillno,
                        ub.tbhbillno) as invoiceno,
               coalesce(ai.invoicedate, dn.dcndate, pv.phpaymentdate, fn.fhlastfinecaldate, sd.losdcndate,
                        sa.aiinvoicedate, si.ihinvoicedate, sp.ihinvoicedate, sb.serinvhdate,
                        ex.rehexportdate, rb.abhbilldate, ub.tbhbilldate) as invoicedate,
               case when d.accinvoiceid is not null then 'HSERVICE'
                    when d.dcnid is not null then 'HDEBIT'
                    when d.paymentid is not null then 'payment'
                    when d.losdcnid is not null then 'SDEBIT'
                    when d.losaccinvoiceid is not null then 'SSERVICE'
                    when d.losinvoiceid is not null then 'SSALES'
                    when d.losspinvoiceid is not null then 'SSPECIAL'
                    when d.losserinvoiceid is not null then 'BOOKINVOICE'
                    when d.losexportid is not null then 'RE'
                    when d.roombillid is not null then 'RBI'
                    when d.utilitybillid is not null then 'UTB'
                    when d.fineid is not null then 'FINE' end as invoicetype,
               d.invoiceamount, d.settlementamount
        from customersettlementheader h
        join acustomermaster c on c.companyid = h.companyid and c.customerid = h.customerid
        left join acompanymaster co on co.companyid = h.companyid
        left join adepartmentmaster dm on dm.departmentid = h.departmentid
        left join ashops hs on hs.shopid = h.shopid
        left join receiptvoucherheader r on r.companyid = h.companyid and r.receiptid = h.receiptid
        left join debitcreditnote n on n.dcncompanyid = h.companyid and n.dcnid = h.dcnid
        left join losgoodsreturnnoteheader g
          on g.grnhshopid = h.shopid and g.grnhgoodsreturnnoteid = h.losgoodsreturnnoteid
        left join losspecialinvoiceheader sr on sr.ihshopid = h.shopid and sr.ihinvoiceid = h.losdcnid
        left join losdebitcreditnote sn on sn.losdcnshopid = h.shopid and sn.losdcnid = h.losshopdcnid
        left join customersettlementdetail d on d.companyid = h.companyid and d.csid = h.csid
        left join ashops ds on ds.shopid = d.shopid
        left join accountsinvoiceheader ai on ai.companyid = d.companyid and ai.invoiceid = d.accinvoiceid
        left join debitcreditnote dn on dn.dcncompanyid = d.companyid and dn.dcnid = d.dcnid
        left join ahqpaymentvoucherheader pv on pv.phcompanyid = d.companyid and pv.phpaymentid = d.paymentid
        left join afineheader fn on fn.fhfineid = d.fineid
        left join losdebitcreditnote sd on sd.losdcnshopid = d.shopid and sd.losdcnid = d.losdcnid
        left join losaccountsinvoiceheader sa on sa.aishopid = d.shopid and sa.aiinvoiceid = d.losaccinvoiceid
        left join losinvoiceheader si on si.ihshopid = d.shopid and si.ihinvoiceid = d.losinvoiceid
        left join losspecialinvoiceheader sp on sp.ihshopid = d.shopid and sp.ihinvoiceid = d.losspinvoiceid
        left join losserviceinvheader sb on sb.serinvhshopid = d.shopid and sb.serinvhid = d.losserinvoiceid
        left join losexportheader ex on ex.rehshopid = d.shopid and ex.rehexportid = d.losexportid
        left join losapartmentbillheader rb on rb.abhshopid = d.shopid and rb.abhbillid = d.roombillid
        left join lostenantservicebillheader ub on ub.tbhshopid = d.shopid and ub.tbhbillid = d.utilitybillid)";

    // A 'D' type reads Debit Note, and any other value, null included, reads Credit Note.
    // settledamt counts settlements that spend the note as their source through the header's
    // dcnid, not detail rows that settle it as an invoice.
    s << QStringLiteral(R"(create view vwdebitcreditnote as
        select n.dcncompanyid, co.companyname, n.dcnid, n.dcnno, n.dcndate, n.dcntype,
               case when n.dcntype = 'D' then 'Debit Note' else 'Credit Note' end as dcntypename,
               n.dcnamount, n.dcncustomerid, c.customername, n.dcndepartmentid, dm.departmentname,
               %1 as settledamt
        from debitcreditnote n
        left join acompanymaster co on co.companyid = n.dcncompanyid
        left join acustomermaster c on c.companyid = n.dcncompanyid and c.customerid = n.dcncustomerid
        left join adepartmentmaster dm on dm.departmentid = n.dcndepartmentid)")
             .arg(settled("sh.companyid = n.dcncompanyid and sh.dcnid = n.dcnid"));

    // Cancelled receipts stay in the view with their flag. settledamt counts what live settlements
    // spent of each receipt through the header's receiptid.
    s << QStringLiteral(R"(create view vwhqreceipt as
        select r.companyid, co.companyname, r.receiptid, r.receiptno, r.receiptdate, r.customerid,
               c.customername, r.departmentid, dm.departmentname, r.receiptamount, r.advanceamount,
               r.cancelled, %1 as settledamt
        from receiptvoucherheader r
        left join acompanymaster co on co.companyid = r.companyid
        left join acustomermaster c on c.companyid = r.companyid and c.customerid = r.customerid
        left join adepartmentmaster dm on dm.departmentid = r.departmentid)")
             .arg(settled("sh.companyid = r.companyid and sh.receiptid = r.receiptid"));

    // The condition matches on company, shop and id together, so a note id that appears at two
    // shops is summed separately for each shop.
    s << QStringLiteral(R"(create view vwgoodsreturnnote as
        select g.grncompanyid, co.companyname, g.grnhshopid, s.shopname, g.grnhgoodsreturnnoteid,
               g.grnhgoodsreturnnoteno, g.grnhgoodsreturnnotedate, g.grnhcustomerid, c.customername,
               g.grnhamount, %1 as settledamt
        from losgoodsreturnnoteheader g
        left join acompanymaster co on co.companyid = g.grncompanyid
        left join ashops s on s.shopid = g.grnhshopid
        left join acustomermaster c on c.companyid = g.grncompanyid and c.customerid = g.grnhcustomerid)")
             .arg(settled("sh.companyid = g.grncompanyid and sh.shopid = g.grnhshopid "
                          "and sh.losgoodsreturnnoteid = g.grnhgoodsreturnnoteid"));

    // Special invoices and their returns share one table; only rows with ihisreturn = 1 appear.
    // Settlements name these returns through the header's losdcnid.
    s << QStringLiteral(R"(create view vwspecialinvoicereturn as
        select i.ihcompanyid, co.companyname, i.ihshopid, s.shopname, i.ihinvoiceid, i.ihinvoiceno,
               i.ihinvoicedate, i.ihcustomerid, c.customername, i.ihinvoiceamount, %1 as settledamt
        from losspecialinvoiceheader i
        left join acompanymaster co on co.companyid = i.ihcompanyid
        left join ashops s on s.shopid = i.ihshopid
        left join acustomermaster c on c.companyid = i.ihcompanyid and c.customerid = i.ihcustomerid
        where i.ihisreturn = 1)")
             .arg(settled("sh.companyid = i.ihcompanyid and sh.shopid = i.ihshopid "
                          "and sh.losdcnid = i.ihinvoiceid"));
    return s;
}

} // namespace ReportViews
