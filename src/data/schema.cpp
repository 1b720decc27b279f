#include "schema.h"

#include "connection.h"

namespace Schema {

namespace {

// Amounts settled by live settlements, per source document kind; rounded to
// the stored scale so that an equality test never fails on SQLite's doubles.
const char *const SettledBySource = R"(round(coalesce((select sum(d.settlementamount)
      from customersettlementheader h join customersettlementdetail d
        on d.companyid = h.companyid and d.csid = h.csid
      where h.cancelled = 0 and %1), 0), 4))";

QString settledBy(const char *condition) { return QString::fromLatin1(SettledBySource).arg(QLatin1String(condition)); }

// One kind of outstanding document: what it was, less what live settlements
// and live receipt vouchers took from it.
struct OpenBranch {
    const char *code;
    const char *from;       // table with alias x, joins included
    const char *filter;     // extra condition, may be empty
    const char *company, *customer, *department, *location, *number, *date, *amount, *id, *shop;
    const char *settledColumn, *receiptColumn;
    bool byShop;            // settlements and receipts are matched on the shop too
};

QString openBranch(const OpenBranch &b)
{
    const QString shopMatch = b.byShop ? QStringLiteral(" and cd.shopid = %1").arg(QLatin1String(b.shop)) : QString();
    const QString receiptShop = b.byShop ? QStringLiteral(" and rd.shopid = %1").arg(QLatin1String(b.shop)) : QString();
    const QString settled = QStringLiteral(
        "coalesce((select sum(cd.settlementamount) from customersettlementdetail cd "
        "join customersettlementheader ch on ch.companyid = cd.companyid and ch.csid = cd.csid "
        "where ch.cancelled = 0 and cd.companyid = %1 and cd.%2 = %3%4), 0)")
        .arg(QLatin1String(b.company), QLatin1String(b.settledColumn), QLatin1String(b.id), shopMatch);
    const QString received = QStringLiteral(
        "coalesce((select sum(rd.amountreceived) from receiptvoucherdetails rd "
        "join receiptvoucherheader rh on rh.companyid = rd.companyid and rh.receiptid = rd.receiptid "
        "where rh.cancelled = 0 and rd.companyid = %1 and rd.%2 = %3%4), 0)")
        .arg(QLatin1String(b.company), QLatin1String(b.receiptColumn), QLatin1String(b.id), receiptShop);
    QString sql = QStringLiteral(
        "select %1 as companyid, %2 as customerid, %3 as departmentid, %4 as location, %5 as invoiceno, "
        "%6 as invoicedate, %7 as invoiceamount, %8 as settledamount, %9 as receivedamount, ")
        .arg(QLatin1String(b.company), QLatin1String(b.customer), QLatin1String(b.department),
             QLatin1String(b.location), QLatin1String(b.number), QLatin1String(b.date),
             QLatin1String(b.amount), settled, received);
    sql += QStringLiteral("%1 as invoiceid, '%2' as invoicetype, %3 as shopid from %4")
               .arg(QLatin1String(b.id), QLatin1String(b.code), QLatin1String(b.shop), QLatin1String(b.from));
    if (*b.filter)
        sql += QStringLiteral(" where ") + QLatin1String(b.filter);
    return sql;
}

QString openInvoicesView()
{
    static const OpenBranch branches[] = {
        {"HSERVICE", "accountsinvoiceheader x", "", "x.companyid", "x.customerid", "x.departmentid",
         "'Head Quarters'", "x.invoiceno", "x.invoicedate",
         "coalesce((select sum(d.serviceqty * d.amount) from serviceinvoicedetails d "
         "where d.companyid = x.companyid and d.invoiceid = x.invoiceid), 0)",
         "x.invoiceid", "0", "accinvoiceid", "hqaccountsinvoiceid", false},
        {"HDEBIT", "debitcreditnote x", "x.dcntype = 'D'", "x.dcncompanyid", "x.dcncustomerid",
         "x.dcndepartmentid", "'Head Quarters'", "x.dcnno", "x.dcndate", "x.dcnamount", "x.dcnid", "0",
         "dcnid", "dcnid", false},
        {"payment", "ahqpaymentvoucherheader x", "", "x.phcompanyid", "x.phcustomerid", "null",
         "'Head Quarters'", "x.phpaymentno", "x.phpaymentdate", "x.phamount", "x.phpaymentid",
         "coalesce(x.shopid, 0)", "paymentid", "phpaymentid", false},
        {"FINE", "afineheader x", "coalesce(x.shopid, 0) = 0", "x.fhcompanyid", "x.fhcustomerid", "null",
         "'Head Quarters'", "x.fhfineno", "x.fhlastfinecaldate",
         "coalesce((select sum(d.fdfineamount) from afinedetail d where d.fdfineid = x.fhfineid), 0)",
         "x.fhfineid", "0", "fineid", "fineid", false},
        {"SDEBIT", "losdebitcreditnote x join ashops s on s.shopid = x.losdcnshopid", "x.losdcntype = 'D'",
         "x.losdcncompanyid", "x.losdcncustomerid", "s.departmentid", "s.shopname", "x.losdcnno",
         "x.losdcndate", "x.losdcnamount", "x.losdcnid", "x.losdcnshopid", "losdcnid", "losdcnid", true},
        {"SSERVICE", "losaccountsinvoiceheader x join ashops s on s.shopid = x.aishopid", "",
         "x.aicompanyid", "x.aicustomerid", "s.departmentid", "s.shopname", "x.aiinvoiceno",
         "x.aiinvoicedate", "x.aiinvoiceamount", "x.aiinvoiceid", "x.aishopid", "losaccinvoiceid",
         "posaccountsinvoiceid", true},
        {"SSALES", "losinvoiceheader x join ashops s on s.shopid = x.ihshopid", "", "x.ihcompanyid",
         "x.ihcustomerid", "s.departmentid", "s.shopname", "x.ihinvoiceno", "x.ihinvoicedate",
         "x.ihinvoiceamount", "x.ihinvoiceid", "x.ihshopid", "losinvoiceid", "posinvoiceid", true},
        {"SSPECIAL", "losspecialinvoiceheader x join ashops s on s.shopid = x.ihshopid", "x.ihisreturn = 0",
         "x.ihcompanyid", "x.ihcustomerid", "s.departmentid", "s.shopname", "x.ihinvoiceno",
         "x.ihinvoicedate", "x.ihinvoiceamount", "x.ihinvoiceid", "x.ihshopid", "losspinvoiceid",
         "posspinvoiceid", true},
        {"BOOKINVOICE", "losserviceinvheader x join ashops s on s.shopid = x.serinvhshopid", "",
         "x.serinvhcompanyid", "x.serinvhcustomerid", "s.departmentid", "s.shopname", "x.serinvhno",
         "x.serinvhdate", "x.serinvhamount", "x.serinvhid", "x.serinvhshopid", "losserinvoiceid",
         "posserviceinvoiceid", true},
        {"RE", "losexportheader x join ashops s on s.shopid = x.rehshopid", "", "x.rehcompanyid",
         "x.rehcustomerid", "s.departmentid", "s.shopname", "x.rehexportno", "x.rehexportdate",
         "x.rehamount", "x.rehexportid", "x.rehshopid", "losexportid", "posexportid", true},
        {"RBI", "losapartmentbillheader x join ashops s on s.shopid = x.abhshopid", "", "x.abhcompanyid",
         "x.abhcustomerid", "s.departmentid", "s.shopname", "x.abhbillno", "x.abhbilldate", "x.abhamount",
         "x.abhbillid", "x.abhshopid", "roombillid", "roombillid", true},
        {"UTB", "lostenantservicebillheader x join ashops s on s.shopid = x.tbhshopid", "", "x.tbhcompanyid",
         "x.tbhcustomerid", "s.departmentid", "s.shopname", "x.tbhbillno", "x.tbhbilldate", "x.tbhamount",
         "x.tbhbillid", "x.tbhshopid", "utilitybillid", "utilitybillid", true},
        {"FINE", "afineheader x join ashops s on s.shopid = x.shopid", "coalesce(x.shopid, 0) <> 0",
         "x.fhcompanyid", "x.fhcustomerid", "s.departmentid", "s.shopname", "x.fhfineno",
         "x.fhlastfinecaldate",
         "coalesce((select sum(d.fdfineamount) from afinedetail d where d.fdfineid = x.fhfineid), 0)",
         "x.fhfineid", "x.shopid", "fineid", "fineid", true},
    };
    QStringList parts;
    for (const OpenBranch &b : branches)
        parts << openBranch(b);
    return QStringLiteral(
               "create view vwcustomeropeninvoices as select companyid, customerid, departmentid, location, "
               "invoiceno, invoicedate, round(invoiceamount - settledamount - receivedamount, 4) as openamount, "
               "invoiceid, invoicetype, shopid from (") +
           parts.join(QStringLiteral(" union all ")) + QStringLiteral(") u");
}

} // namespace

QStringList statements(bool postgres)
{
    QStringList s;
    s << R"(create table acompanymaster (
        companyid smallint not null primary key,
        companyname varchar(100) not null))"
      << R"(create table afinancialyear (
        financialid smallint not null primary key,
        yearname varchar(20),
        startdate date not null,
        enddate date not null,
        curfinancialyear smallint not null default 0))"
      << R"(create table aaccountfinyearopening (
        financialid smallint not null,
        companyid smallint not null default 0,
        openingdate date,
        primary key (financialid, companyid)))"
      << R"(create table apackagesettings (
        packageid integer not null primary key,
        packagename varchar(50),
        packagedate date))"
      << R"(create table miscsettings (
        miscid integer not null primary key,
        accountsfreezedate date))"
      << R"(create table asettings (
        companyid smallint not null primary key,
        noofpreviousdays smallint))"
      << R"(create table ausergroup (
        usergroupid smallint not null primary key,
        usergroupname varchar(50)))"
      << R"(create table ausers (
        userid smallint not null primary key,
        username varchar(50) not null,
        usergroupid smallint))"
      << R"(create table auserrights (
        userid smallint not null,
        interfaceid smallint not null,
        functionrights varchar(20),
        primary key (userid, interfaceid)))"
      << R"(create table atables (
        tableid integer not null primary key,
        tablename varchar(100) not null unique))"
      << R"(create table atablecolumns (
        tableid integer not null references atables (tableid),
        columnid integer not null,
        columnname varchar(100),
        columnheader varchar(100),
        primary key (tableid, columnid)))"
      << R"(create table adepartmentmaster (
        departmentid integer not null primary key,
        companyid smallint not null,
        departmentname varchar(100) not null))"
      << R"(create table ausergroupdeptdetails (
        usergroupid smallint not null,
        deptid integer not null,
        primary key (usergroupid, deptid)))"
      << R"(create table acurrencymaster (
        currencyid smallint not null primary key,
        currencyname varchar(30) not null))"
      << R"(create table acustomermaster (
        companyid smallint not null,
        customerid integer not null,
        customername varchar(100) not null,
        currencyid smallint,
        primary key (companyid, customerid)))"
      << R"(create table ausergroupcusgroupdetails (
        usergroupid smallint not null,
        cusgroupid integer not null,
        primary key (usergroupid, cusgroupid)))"
      << R"(create table ashops (
        shopid integer not null primary key,
        companyid smallint not null,
        shopname varchar(100) not null,
        departmentid integer,
        accountable smallint))"
      << R"(create table ashopcustomerdetails (
        shopid integer not null,
        customerid integer not null,
        primary key (shopid, customerid)))"

      // Sources: advance receipts, credit notes, shop credit notes, special
      // invoice returns and goods return notes.
      << R"(create table receiptvoucherheader (
        companyid smallint not null,
        receiptid integer not null,
        receiptno varchar(30),
        receiptdate date,
        customerid integer,
        departmentid integer,
        receiptamount numeric(19,4) default 0,
        advanceamount numeric(19,4) default 0,
        cancelled smallint not null default 0,
        primary key (companyid, receiptid)))"
      << R"(create table receiptvoucherdetails (
        companyid smallint not null,
        receiptid integer not null,
        receiptdetailid integer not null,
        shopid integer default 0,
        amountreceived numeric(19,4) default 0,
        hqaccountsinvoiceid integer,
        dcnid integer,
        phpaymentid integer,
        fineid integer,
        posspinvoiceid integer,
        posinvoiceid integer,
        posaccountsinvoiceid integer,
        losdcnid integer,
        posserviceinvoiceid integer,
        posexportid integer,
        roombillid integer,
        utilitybillid integer,
        primary key (companyid, receiptid, receiptdetailid),
        foreign key (companyid, receiptid) references receiptvoucherheader (companyid, receiptid)))"
      << R"(create table debitcreditnote (
        dcncompanyid smallint not null,
        dcnid integer not null,
        dcnno varchar(30),
        dcndate date,
        dcncustomerid integer,
        dcndepartmentid integer,
        dcntype char(1) not null default 'C',
        dcnamount numeric(19,4) default 0,
        primary key (dcncompanyid, dcnid)))"
      << R"(create table losdebitcreditnote (
        losdcncompanyid smallint not null,
        losdcnshopid integer not null,
        losdcnid integer not null,
        losdcnno varchar(30),
        losdcndate date,
        losdcncustomerid integer,
        losdcntype char(1) not null default 'C',
        losdcnamount numeric(19,4) default 0,
        primary key (losdcnshopid, losdcnid)))"
      << R"(create table losgoodsreturnnoteheader (
        grncompanyid smallint not null,
        grnhshopid integer not null,
        grnhgoodsreturnnoteid integer not null,
        grnhgoodsreturnnoteno varchar(30),
        grnhgoodsreturnnotedate date,
        grnhcustomerid integer,
        grnhamount numeric(19,4) default 0,
        primary key (grnhshopid, grnhgoodsreturnnoteid)))"
      << R"(create table losspecialinvoiceheader (
        ihcompanyid smallint not null,
        ihshopid integer not null,
        ihinvoiceid integer not null,
        ihinvoiceno varchar(30),
        ihinvoicedate date,
        ihcustomerid integer,
        ihisreturn smallint not null default 0,
        ihinvoiceamount numeric(19,4) default 0,
        ihsettledamount numeric(19,4) default 0,
        primary key (ihshopid, ihinvoiceid)))"

      // Head-office invoices.
      << R"(create table accountsinvoiceheader (
        companyid smallint not null,
        invoiceid integer not null,
        invoiceno varchar(30),
        invoicedate date,
        customerid integer,
        departmentid integer,
        primary key (companyid, invoiceid)))"
      << R"(create table serviceinvoicedetails (
        companyid smallint not null,
        invoiceid integer not null,
        lineid integer not null,
        serviceqty numeric(19,4) default 0,
        amount numeric(19,4) default 0,
        primary key (companyid, invoiceid, lineid),
        foreign key (companyid, invoiceid) references accountsinvoiceheader (companyid, invoiceid)))"
      << R"(create table ahqpaymentvoucherheader (
        phcompanyid smallint not null,
        phpaymentid integer not null,
        phpaymentno varchar(30),
        phpaymentdate date,
        phcustomerid integer,
        phamount numeric(19,4) default 0,
        shopid integer default 0,
        primary key (phcompanyid, phpaymentid)))"
      << R"(create table afineheader (
        fhfineid integer not null primary key,
        fhcompanyid smallint not null,
        fhfineno varchar(30),
        fhlastfinecaldate date,
        fhcustomerid integer,
        shopid integer default 0))"
      << R"(create table afinedetail (
        fdfineid integer not null references afineheader (fhfineid),
        fdlineid integer not null,
        fdfineamount numeric(19,4) default 0,
        primary key (fdfineid, fdlineid)))"

      // Shop invoices whose settled amounts the component adjusts.
      << R"(create table losaccountsinvoiceheader (
        aicompanyid smallint not null,
        aishopid integer not null,
        aiinvoiceid integer not null,
        aiinvoiceno varchar(30),
        aiinvoicedate date,
        aicustomerid integer,
        aiinvoiceamount numeric(19,4) default 0,
        aisettledamount numeric(19,4) default 0,
        primary key (aishopid, aiinvoiceid)))"
      << R"(create table losinvoiceheader (
        ihcompanyid smallint not null,
        ihshopid integer not null,
        ihinvoiceid integer not null,
        ihinvoiceno varchar(30),
        ihinvoicedate date,
        ihcustomerid integer,
        ihinvoiceamount numeric(19,4) default 0,
        ihsettledamount numeric(19,4) default 0,
        primary key (ihshopid, ihinvoiceid)))"
      << R"(create table losserviceinvheader (
        serinvhcompanyid smallint not null,
        serinvhshopid integer not null,
        serinvhid integer not null,
        serinvhno varchar(30),
        serinvhdate date,
        serinvhcustomerid integer,
        serinvhamount numeric(19,4) default 0,
        serinvhsettled numeric(19,4) default 0,
        primary key (serinvhshopid, serinvhid)))"
      << R"(create table losexportheader (
        rehcompanyid smallint not null,
        rehshopid integer not null,
        rehexportid integer not null,
        rehexportno varchar(30),
        rehexportdate date,
        rehcustomerid integer,
        rehamount numeric(19,4) default 0,
        rehsettledamount numeric(19,4) default 0,
        primary key (rehshopid, rehexportid)))"
      << R"(create table losapartmentbillheader (
        abhcompanyid smallint not null,
        abhshopid integer not null,
        abhbillid integer not null,
        abhbillno varchar(30),
        abhbilldate date,
        abhcustomerid integer,
        abhamount numeric(19,4) default 0,
        abhsettledamount numeric(19,4),
        primary key (abhshopid, abhbillid)))"
      << R"(create table lostenantservicebillheader (
        tbhcompanyid smallint not null,
        tbhshopid integer not null,
        tbhbillid integer not null,
        tbhbillno varchar(30),
        tbhbilldate date,
        tbhcustomerid integer,
        tbhamount numeric(19,4) default 0,
        tbhsettledamount numeric(19,4),
        primary key (tbhshopid, tbhbillid)))"

      << R"(create table aprefix (
        prefixid integer not null primary key,
        companyid smallint not null,
        interfaceid smallint not null,
        shopid integer,
        godownid integer,
        departmentid integer,
        financialid smallint,
        prefix varchar(20)))"

      // The component's own two tables.
      << R"(create table customersettlementheader (
        companyid smallint not null,
        csid integer not null,
        csno varchar(30) not null,
        csdate date not null,
        customerid integer not null,
        departmentid integer,
        shopid integer,
        receiptid integer,
        dcnid integer,
        losgoodsreturnnoteid integer,
        losdcnid integer,
        losshopdcnid integer,
        cancelled smallint not null default 0,
        cancelledremarks varchar(255),
        financialid smallint,
        updatetime timestamp,
        primary key (companyid, csid),
        unique (companyid, csno),
        foreign key (companyid, customerid) references acustomermaster (companyid, customerid)))"
      << R"(create table customersettlementdetail (
        companyid smallint not null,
        csid integer not null,
        csdetailid smallint not null,
        accinvoiceid integer,
        dcnid integer,
        paymentid integer,
        losdcnid integer,
        losaccinvoiceid integer,
        losinvoiceid integer,
        losspinvoiceid integer,
        losserinvoiceid integer,
        losexportid integer,
        roombillid integer,
        utilitybillid integer,
        fineid integer,
        shopid integer,
        invoiceamount numeric(19,4) default 0,
        settlementamount numeric(19,4) default 0,
        primary key (companyid, csid, csdetailid),
        foreign key (companyid, csid) references customersettlementheader (companyid, csid)))"

      // What the suite components keep.
      << R"(create table auserauditing (
        auditid %IDENTITY%,
        companyid smallint,
        userid smallint,
        departmentid integer,
        interfaceid smallint,
        recordid integer,
        recordno varchar(30),
        mode varchar(1),
        loggedtime timestamp,
        savedtime timestamp,
        details varchar(4000)))"
      << R"(create table amastergridsettings (
        userid smallint not null,
        companyid smallint not null,
        gridname varchar(100) not null,
        columnno integer not null,
        columnwidth integer not null,
        primary key (userid, companyid, gridname, columnno)))"
      << R"(create table aerrorlog (
        errorid %IDENTITY%,
        loggedat timestamp,
        formname varchar(100),
        username varchar(50),
        procedurename varchar(100),
        errornumber integer,
        errorsource varchar(255),
        errordescription varchar(4000),
        context varchar(255)))";

    // Indexes for the lookups the statements make.
    s << "create index ix_csh_window on customersettlementheader (companyid, financialid, csdate)"
      << "create index ix_csh_receipt on customersettlementheader (companyid, receiptid)"
      << "create index ix_csh_dcn on customersettlementheader (companyid, dcnid)"
      << "create index ix_csh_shopdcn on customersettlementheader (companyid, losshopdcnid)"
      << "create index ix_csh_spl on customersettlementheader (companyid, losdcnid)"
      << "create index ix_csh_grn on customersettlementheader (companyid, losgoodsreturnnoteid)"
      << "create index ix_csd_acc on customersettlementdetail (accinvoiceid)"
      << "create index ix_csd_dcn on customersettlementdetail (dcnid)"
      << "create index ix_csd_payment on customersettlementdetail (paymentid)"
      << "create index ix_csd_fine on customersettlementdetail (fineid)"
      << "create index ix_csd_losdcn on customersettlementdetail (losdcnid, shopid)"
      << "create index ix_csd_losacc on customersettlementdetail (losaccinvoiceid, shopid)"
      << "create index ix_csd_losinv on customersettlementdetail (losinvoiceid, shopid)"
      << "create index ix_csd_lossp on customersettlementdetail (losspinvoiceid, shopid)"
      << "create index ix_csd_losser on customersettlementdetail (losserinvoiceid, shopid)"
      << "create index ix_csd_losexp on customersettlementdetail (losexportid, shopid)"
      << "create index ix_csd_room on customersettlementdetail (roombillid, shopid)"
      << "create index ix_csd_util on customersettlementdetail (utilitybillid, shopid)"
      << "create index ix_rvh_customer on receiptvoucherheader (companyid, customerid)"
      << "create index ix_rvd_acc on receiptvoucherdetails (hqaccountsinvoiceid)"
      << "create index ix_rvd_dcn on receiptvoucherdetails (dcnid)"
      << "create index ix_rvd_payment on receiptvoucherdetails (phpaymentid)"
      << "create index ix_rvd_fine on receiptvoucherdetails (fineid)"
      << "create index ix_rvd_sp on receiptvoucherdetails (posspinvoiceid, shopid)"
      << "create index ix_rvd_inv on receiptvoucherdetails (posinvoiceid, shopid)"
      << "create index ix_rvd_accinv on receiptvoucherdetails (posaccountsinvoiceid, shopid)"
      << "create index ix_rvd_losdcn on receiptvoucherdetails (losdcnid, shopid)"
      << "create index ix_rvd_ser on receiptvoucherdetails (posserviceinvoiceid, shopid)"
      << "create index ix_rvd_exp on receiptvoucherdetails (posexportid, shopid)"
      << "create index ix_rvd_room on receiptvoucherdetails (roombillid, shopid)"
      << "create index ix_rvd_util on receiptvoucherdetails (utilitybillid, shopid)"
      << "create index ix_dcn_customer on debitcreditnote (dcncompanyid, dcncustomerid)"
      << "create index ix_losdcn_customer on losdebitcreditnote (losdcncustomerid)"
      << "create index ix_grn_customer on losgoodsreturnnoteheader (grnhcustomerid)"
      << "create index ix_spi_customer on losspecialinvoiceheader (ihcustomerid)"
      << "create index ix_acc_customer on accountsinvoiceheader (companyid, customerid)"
      << "create index ix_pay_customer on ahqpaymentvoucherheader (phcompanyid, phcustomerid)"
      << "create index ix_fine_customer on afineheader (fhcompanyid, fhcustomerid)"
      << "create index ix_losacc_customer on losaccountsinvoiceheader (aicustomerid)"
      << "create index ix_losinv_customer on losinvoiceheader (ihcustomerid)"
      << "create index ix_losser_customer on losserviceinvheader (serinvhcustomerid)"
      << "create index ix_losexp_customer on losexportheader (rehcustomerid)"
      << "create index ix_room_customer on losapartmentbillheader (abhcustomerid)"
      << "create index ix_util_customer on lostenantservicebillheader (tbhcustomerid)"
      << "create index ix_shopcus_customer on ashopcustomerdetails (customerid)"
      << "create index ix_prefix_lookup on aprefix (companyid, interfaceid, financialid)";

    // Views the component reads.
    s << R"(create view vwfinyearperiod as
        select financialid, startdate as sdate, enddate as edate from afinancialyear)";
    s << QStringLiteral(R"(create view vwadvancepaidreceiptsamounts as
        select r.companyid, r.customerid, r.receiptid, r.advanceamount as rptamt, %1 as settledamt
        from receiptvoucherheader r
        where r.cancelled = 0 and r.advanceamount > 0)")
             .arg(settledBy("h.companyid = r.companyid and h.receiptid = r.receiptid"));
    s << QStringLiteral(R"(create view vwadvancepaidcreditsamounts as
        select n.dcncompanyid, n.dcncustomerid, n.dcnid, n.dcnamount as rptamt, %1 as settledamt
        from debitcreditnote n
        where n.dcntype = 'C')")
             .arg(settledBy("h.companyid = n.dcncompanyid and h.dcnid = n.dcnid"));
    s << QStringLiteral(R"(create view vwshopcustomercreditnotes as
        select n.losdcnid, n.losdcnno, n.losdcndate, n.losdcncompanyid, n.losdcnshopid,
               n.losdcncustomerid, n.losdcnamount, %1 as settled
        from losdebitcreditnote n
        where n.losdcntype = 'C')")
             .arg(settledBy("h.companyid = n.losdcncompanyid and h.shopid = n.losdcnshopid "
                            "and h.losshopdcnid = n.losdcnid"));
    // One row per note, already summed: a sum over its rows then never counts
    // the note's amount twice.
    s << QStringLiteral(R"(create view vwgoodsreturnamount as
        select g.grnhgoodsreturnnoteid, g.grnhgoodsreturnnoteno, g.grnhgoodsreturnnotedate,
               g.grncompanyid, g.grnhshopid, g.grnhcustomerid, g.grnhamount as goodsreturnamt,
               %1 as settledamt
        from losgoodsreturnnoteheader g)")
             .arg(settledBy("h.companyid = g.grncompanyid and h.shopid = g.grnhshopid "
                            "and h.losgoodsreturnnoteid = g.grnhgoodsreturnnoteid"));
    s << QStringLiteral(R"(create view vwspecialreturninvoicetosettle as
        select i.ihinvoiceid, i.ihinvoiceno, i.ihinvoicedate, i.ihcompanyid, i.ihshopid,
               i.ihcustomerid, i.ihinvoiceamount as returnamount, %1 as settledamt
        from losspecialinvoiceheader i
        where i.ihisreturn = 1)")
             .arg(settledBy("h.companyid = i.ihcompanyid and h.shopid = i.ihshopid "
                            "and h.losdcnid = i.ihinvoiceid"));
    s << R"(create view vwtotalinvoicereceiptamount as
        select ihcompanyid as companyid, ihshopid as shopid, ihinvoiceid as invoiceid, 'PDI' as type,
               ihinvoiceno as invoiceno, ihinvoicedate as invoicedate, ihinvoiceamount as invoiceamt
          from losspecialinvoiceheader where ihisreturn = 0
        union all
        select ihcompanyid, ihshopid, ihinvoiceid, 'PCI', ihinvoiceno, ihinvoicedate, ihinvoiceamount
          from losinvoiceheader
        union all
        select aicompanyid, aishopid, aiinvoiceid, 'PSI', aiinvoiceno, aiinvoicedate, aiinvoiceamount
          from losaccountsinvoiceheader
        union all
        select losdcncompanyid, losdcnshopid, losdcnid, 'SDEBIT', losdcnno, losdcndate, losdcnamount
          from losdebitcreditnote where losdcntype = 'D'
        union all
        select serinvhcompanyid, serinvhshopid, serinvhid, 'SBI', serinvhno, serinvhdate, serinvhamount
          from losserviceinvheader
        union all
        select rehcompanyid, rehshopid, rehexportid, 'RE', rehexportno, rehexportdate, rehamount
          from losexportheader
        union all
        select abhcompanyid, abhshopid, abhbillid, 'RBI', abhbillno, abhbilldate, abhamount
          from losapartmentbillheader
        union all
        select tbhcompanyid, tbhshopid, tbhbillid, 'UTB', tbhbillno, tbhbilldate, tbhamount
          from lostenantservicebillheader
        union all
        select f.fhcompanyid, f.shopid, f.fhfineid, 'FINE', f.fhfineno, f.fhlastfinecaldate,
               coalesce((select sum(d.fdfineamount) from afinedetail d where d.fdfineid = f.fhfineid), 0)
          from afineheader f where coalesce(f.shopid, 0) <> 0)";
    s << openInvoicesView();
    s << R"(create view vwdebitcreditnote as
        select n.dcncompanyid, n.dcnid, n.dcnno, n.dcndate, n.dcntype, n.dcnamount,
               n.dcncustomerid, c.customername
        from debitcreditnote n
        left join acustomermaster c on c.companyid = n.dcncompanyid and c.customerid = n.dcncustomerid)";
    s << R"(create view vwcustomersettlementheader as
        select h.companyid, h.csid as settlementid, h.csno, h.csdate, h.customerid, c.customername,
               h.departmentid, h.shopid, h.cancelled, h.cancelledremarks, h.financialid,
               d.csdetailid, d.invoiceamount, d.settlementamount
        from customersettlementheader h
        join acustomermaster c on c.companyid = h.companyid and c.customerid = h.customerid
        left join customersettlementdetail d on d.companyid = h.companyid and d.csid = h.csid)";

    // Search All walks the year's settlements from the highest number down
    // and stops at the thousandth match. On PostgreSQL a trigram index finds
    // a number fragment without reading every header; without the extension
    // the schema is still created, and the search only reads more.
    if (postgres) {
        s << R"(create index ix_csh_number on customersettlementheader
            (companyid, financialid, length(csno), csno collate "C"))"
          << R"(do $$
            begin
                create extension if not exists pg_trgm;
                create index ix_csh_number_trgm on customersettlementheader using gin (csno gin_trgm_ops);
            exception when others then
                raise notice 'pg_trgm: %', sqlerrm;
            end $$)";
    } else {
        s << "create index ix_csh_number on customersettlementheader "
             "(companyid, financialid, length(csno), csno)";
    }
    const QString identity = postgres ? QStringLiteral("integer generated by default as identity primary key")
                                      : QStringLiteral("integer primary key");
    for (QString &statement : s)
        statement.replace(QLatin1String("%IDENTITY%"), identity);
    return s;
}

void create(Connection &connection)
{
    Transaction transaction(connection);
    for (const QString &statement :
         statements(connection.engine() == Connection::Engine::PostgreSQL))
        connection.execute(statement);
    transaction.commit();
}

bool exists(Connection &connection)
{
    try {
        connection.scalar(QStringLiteral("select count(*) from customersettlementheader where 1 = 0"));
        return true;
    } catch (const DbError &) {
        if (connection.inTransaction())
            connection.rollbackTrans();
        return false;
    }
}

} // namespace Schema
