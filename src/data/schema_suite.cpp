/*
 * Builds the DDL for the suite tables this component reads or writes as one ordered list of create
 * statements, with the tables first and then the indexes on them. Each table that references
 * another by foreign key comes after it: atablecolumns after atables, and the receipt,
 * service-invoice and fine detail tables after their headers. Every index comes after all the
 * tables, so running the list front to back creates each object after what it needs. The Dialect
 * argument is unnamed and never read, so every dialect receives the same text. Money columns are
 * numeric(19,4), the scale the settlement views round their sums to.
 */
#include "schema_parts.h"

namespace Schema {

// The suite's tables as far as this component reads them; other modules own
// them, so every column the component does not name is nullable or has a default.
QStringList suiteTables(const Dialect &)
{
    // Each entry holds one complete statement with no trailing semicolon, and entries are returned
    // in the order they are appended, which is the order the dependencies above rely on.
    QStringList s;
    // Head-office documents are keyed by company and id, while the shop documents in the los
    // tables are keyed by shop and id. The same id can therefore recur at different shops, and any
    // match on a shop document needs its shop as well. receiptvoucherdetails has one nullable id
    // column for each kind of document a receipt row can pay, beside a shopid that defaults to 0.
    // The cancelled flags default to 0 and the note types to 'C', so rows inserted without them
    // count as live receipts and as credit notes in the views that filter on those columns. The
    // two bill tables' settled amounts have no default and can be null.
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
        prefix varchar(20)))";

    // Indexes for the lookups the statements make.
    s << "create index ix_rvh_customer on receiptvoucherheader (companyid, customerid)"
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
    // The receiptvoucherdetails indexes on shop-document columns put shopid after the id, because
    // the views sum receipt rows by document id and, for shop documents, by shop as well, since
    // those ids repeat across shops. The head-office columns hqaccountsinvoiceid, dcnid,
    // phpaymentid and fineid are indexed alone. The per-customer indexes lead with the company
    // wherever the table has a company column in its key, as ix_rvh_customer and ix_pay_customer
    // do. ix_prefix_lookup orders company, interface and financial year for prefix lookups.
    return s;
}

} // namespace Schema
