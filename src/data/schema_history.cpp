#include "schema_parts.h"

#include "dialect.h"

namespace Schema {

QStringList historyTables(const Dialect &dialect)
{
    // One event per save, edit and cancellation, and one row per invoice whose
    // share it changed. The key of the action that wrote an event tells a
    // desk, after a lost connection, whether its action was committed.
    return {QStringLiteral(R"(create table customersettlementhistory (
        historyid %1,
        companyid smallint not null,
        csid integer not null,
        csno varchar(30),
        action varchar(1) not null,
        userid smallint,
        username varchar(50),
        actiontime timestamp,
        reason varchar(255),
        sourcecolumn varchar(30),
        sourceid integer,
        sourceshopid integer,
        totalbefore numeric(19,4) not null default 0,
        totalafter numeric(19,4) not null default 0,
        actionkey varchar(40)))")
                .arg(dialect.identityColumn()),
        QStringLiteral(R"(create table customersettlementhistorydetail (
        historyid integer not null,
        lineno integer not null,
        companyid smallint not null,
        invoicetype varchar(12) not null,
        invoiceid integer not null,
        shopid integer not null,
        invoiceno varchar(50),
        location varchar(100),
        settledbefore numeric(19,4) not null default 0,
        settledafter numeric(19,4) not null default 0,
        primary key (historyid, lineno),
        foreign key (historyid) references customersettlementhistory (historyid)))"),
        QStringLiteral("create index ix_csh_history on customersettlementhistory "
                       "(companyid, csid, historyid)"),
        QStringLiteral("create unique index ix_csh_history_key on customersettlementhistory "
                       "(actionkey)"),
        QStringLiteral("create index ix_cshd_invoice on customersettlementhistorydetail "
                       "(companyid, invoicetype, invoiceid, shopid)")};
}

} // namespace Schema
