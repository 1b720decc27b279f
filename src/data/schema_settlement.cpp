/*
 * Produces the DDL for the settlement header and detail, the suite's auditing, grid-settings and
 * error-log tables, and the indexes the component searches by. Identity columns come from the
 * Dialect, so the same text serves both engines. The two index builders take ifMissing, so upgrade
 * steps can issue them over a database that may already hold them. A fresh create issues plain
 * create index.
 */
#include "schema_parts.h"

#include "dialect.h"

namespace Schema {

QStringList settlementTables(const Dialect &dialect)
{
    // Detail rows reference their header through a key checked only at commit, so a save can write
    // detail rows before the header takes its id and number. A header names its source in one of
    // five columns, and csno is unique within a company.
    QStringList s;
    // The component's own two tables.
    s << R"(create table customersettlementheader (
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
        foreign key (companyid, csid) references customersettlementheader (companyid, csid)
            deferrable initially deferred))"

      // What the suite components keep.
      << QStringLiteral(R"(create table auserauditing (
        auditid %1,
        companyid smallint,
        userid smallint,
        departmentid integer,
        interfaceid smallint,
        recordid integer,
        recordno varchar(30),
        mode varchar(1),
        loggedtime timestamp,
        savedtime timestamp,
        details varchar(4000)))")
             .arg(dialect.identityColumn())
      << R"(create table amastergridsettings (
        userid smallint not null,
        companyid smallint not null,
        gridname varchar(100) not null,
        columnno integer not null,
        columnwidth integer not null,
        primary key (userid, companyid, gridname, columnno)))"
      << QStringLiteral(R"(create table aerrorlog (
        errorid %1,
        loggedat timestamp,
        formname varchar(100),
        username varchar(50),
        procedurename varchar(100),
        errornumber integer,
        errorsource varchar(255),
        errordescription varchar(4000),
        context varchar(255)))")
             .arg(dialect.identityColumn());

    // Indexes for the browser's window and for the lookups by source and invoice.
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
      << "create index ix_csd_util on customersettlementdetail (utilitybillid, shopid)";

    // Every table comes before its indexes. The shop invoice columns are indexed together with
    // shopid because the views and lookups match those invoices on id and shop.
    return s;
}

QStringList searchIndexes(const Dialect &dialect, bool ifMissing)
{
    // With ifMissing the statement reads create index if not exists, so an upgrade that meets an
    // index left by an interrupted run does not fail. On PostgreSQL the number column takes the C
    // collation, which gives byte order.
    const QString create =
        ifMissing ? QStringLiteral("create index if not exists") : QStringLiteral("create index");
    // Search All walks the year's settlements from the highest number down
    // and stops at the thousandth match. On PostgreSQL a trigram index finds
    // a number fragment without reading every header; without the extension
    // the schema is still created, and the search only reads more.
    if (dialect.isPostgres())
        return {create + QStringLiteral(R"( ix_csh_number on customersettlementheader
            (companyid, financialid, length(csno), csno collate "C"))"),
            QStringLiteral(R"(do $$
            begin
                create extension if not exists pg_trgm;
                )") +
                create +
                QStringLiteral(
                    R"( ix_csh_number_trgm on customersettlementheader using gin (csno gin_trgm_ops);
            exception when others then
                raise notice 'pg_trgm: %', sqlerrm;
            end $$)")};
    // Sorting by length before text puts numbers of one prefix in numeric order. For example,
    // "CS-99" (5 characters) comes before "CS-100" (6), whereas text alone would put "CS-100"
    // first.
    return {create +
        QStringLiteral(" ix_csh_number on customersettlementheader "
                       "(companyid, financialid, length(csno), csno)")};
}

QStringList numberingIndexes(const Dialect &dialect, bool ifMissing)
{
    const QString create =
        ifMissing ? QStringLiteral("create index if not exists") : QStringLiteral("create index");
    // This key leaves out financialid, unlike the search index, so one index range covers a prefix
    // across every year. The third column's form comes from the dialect's textOrder.
    return {create +
        QStringLiteral(" ix_csh_companyno on customersettlementheader "
                       "(companyid, length(csno), %1)")
            .arg(dialect.textOrder(QStringLiteral("csno")))};
}

} // namespace Schema
