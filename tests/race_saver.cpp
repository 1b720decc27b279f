// Saves or cancels settlements from a process of its own, as a second desk would:
// race_saver ADDRESS COUNT DOCUMENT INVOICE AMOUNT START_MS [KIND SHOP]
// (KIND a source kind number, 0 the advance receipt; SHOP its shop)
// prints one line per save: "saved CSID NUMBER", "refused MESSAGE" or "error MESSAGE".
// race_saver cancel ADDRESS CSID START_MS
// prints "cancelled", "already cancelled", "refused MESSAGE" or "error MESSAGE".
// race_saver edit ADDRESS CSID INVOICE_TYPE INVOICE SHOP AMOUNT START_MS
// opens the settlement, waits for the start, sets one line's amount and saves:
// prints "saved", "refused MESSAGE" or "error MESSAGE".
// Each transaction's begin and end go to the error output as "span BEGIN_NS END_NS"
// on the machine's monotonic clock, so a test can tell whether two desks overlapped.
#include "cancellation.h"
#include "connection.h"
#include "drafts.h"
#include "reload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Notes when the connection begins a transaction; span() prints it with the end.
struct Spans {
    qint64 begun = 0;
    explicit Spans(Connection &c)
    {
        const QString begin = c.dialect().beginTransaction();
        c.setStatementHook([this, begin](const QString &sql) {
            if (sql == begin)
                begun = now();
        });
    }
    void span()
    {
        if (begun)
            std::fprintf(stderr, "span %lld %lld\n", begun, now());
        std::fflush(stderr);
        begun = 0;
    }
};

void waitFor(const char *start)
{
    const qint64 at = QByteArray(start).toLongLong();
    // Sleeps, then spins the last milliseconds, so the desks set off together.
    while (at - QDateTime::currentMSecsSinceEpoch() > 3)
        QThread::msleep(1);
    while (QDateTime::currentMSecsSinceEpoch() < at) { }
}

int cancel(Connection &c, char **argv)
{
    const int csid = atoi(argv[3]);
    Spans spans(c);
    waitFor(argv[4]);
    try {
        const auto outcome = Cancellation::cancel(
            c, DemoData::CompanyId, csid, QStringLiteral("race"), Drafts::audit());
        spans.span();
        std::printf("%s\n",
            outcome == Cancellation::Outcome::Cancelled ? "cancelled" : "already cancelled");
    } catch (const SaveRefusal &r) {
        spans.span();
        std::printf("refused %s\n", qPrintable(r.message()));
    } catch (const RuntimeError &e) {
        spans.span();
        std::printf("error %s\n", qPrintable(e.description()));
    }
    return 0;
}

int edit(Connection &c, char **argv)
{
    const int csid = atoi(argv[3]);
    try {
        SettlementDraft d = Reload::openForEdit(c, DemoData::CompanyId, csid);
        d.sessionDepartment = 1;
        d.mode = QStringLiteral("E");
        Spans spans(c);
        waitFor(argv[8]);
        for (InvoiceLine &l : d.rows)
            if (l.invoiceType == QLatin1String(argv[4]) && l.invoiceId == atoi(argv[5]) &&
                l.shopId == atoi(argv[6]))
                l.settleAmount = *Money::parse(QString::fromLatin1(argv[7]));
        try {
            SettlementWriter(c).save(d, Drafts::audit());
        } catch (...) {
            spans.span();
            throw;
        }
        spans.span();
        std::printf("saved\n");
    } catch (const SaveRefusal &r) {
        std::printf("refused %s\n", qPrintable(r.message()));
    } catch (const RuntimeError &e) {
        std::printf("error %s\n", qPrintable(e.description()));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool cancelling = argc == 5 && !std::strcmp(argv[1], "cancel");
    const bool editing = argc == 9 && !std::strcmp(argv[1], "edit");
    if (!cancelling && !editing && argc != 7 && argc != 9)
        return 2;
    Connection c;
    if (!c.open(QString::fromLocal8Bit(argv[cancelling || editing ? 2 : 1])))
        return 3;
    if (cancelling)
        return cancel(c, argv);
    if (editing)
        return edit(c, argv);
    const int count = atoi(argv[2]);
    const int receipt = atoi(argv[3]);
    const QString invoice = QString::fromLatin1(argv[4]);
    const QString amount = QString::fromLatin1(argv[5]);
    Spans spans(c);
    waitFor(argv[6]);
    for (int i = 0; i < count; ++i) {
        Drafts::Draft draft(
            1, argc == 9 ? SourceKind(atoi(argv[7])) : SourceKind::AdvanceReceipt, receipt);
        if (argc == 9)
            draft.shop(atoi(argv[8]));
        SettlementDraft d = draft.add(
            Drafts::line("Central Shop", "SS", "1000000.00", amount, invoice.toInt(), "SSALES", 1));
        try {
            SettlementWriter(c).save(d, Drafts::audit());
            spans.span();
            std::printf("saved %d %s\n", d.settlementId, qPrintable(d.settlementNo));
        } catch (const SaveRefusal &r) {
            spans.span();
            std::printf("refused %s\n", qPrintable(r.message()));
        } catch (const RuntimeError &e) {
            spans.span();
            std::printf("error %s\n", qPrintable(e.description()));
        }
        std::fflush(stdout);
    }
    return 0;
}
