// Saves settlements from a process of its own, as a second desk would:
// race_saver ADDRESS COUNT DOCUMENT INVOICE AMOUNT START_MS [KIND SHOP]
// (KIND a source kind number, 0 the advance receipt; SHOP its shop)
// prints one line per save: "saved CSID NUMBER", "refused MESSAGE" or "error MESSAGE".
#include "connection.h"
#include "drafts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7 && argc != 9)
        return 2;
    Connection c;
    if (!c.open(QString::fromLocal8Bit(argv[1])))
        return 3;
    const int count = atoi(argv[2]);
    const int receipt = atoi(argv[3]);
    const QString invoice = QString::fromLatin1(argv[4]);
    const QString amount = QString::fromLatin1(argv[5]);
    const qint64 start = QByteArray(argv[6]).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(1);
    for (int i = 0; i < count; ++i) {
        Drafts::Draft draft(
            1, argc == 9 ? SourceKind(atoi(argv[7])) : SourceKind::AdvanceReceipt, receipt);
        if (argc == 9)
            draft.shop(atoi(argv[8]));
        SettlementDraft d = draft.add(
            Drafts::line("Central Shop", "SS", "1000000.00", amount, invoice.toInt(), "SSALES", 1));
        try {
            SettlementWriter(c).save(d, Drafts::audit());
            std::printf("saved %d %s\n", d.settlementId, qPrintable(d.settlementNo));
        } catch (const SaveRefusal &r) {
            std::printf("refused %s\n", qPrintable(r.message()));
        } catch (const RuntimeError &e) {
            std::printf("error %s\n", qPrintable(e.description()));
        }
        std::fflush(stdout);
    }
    return 0;
}
