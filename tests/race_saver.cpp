// Saves settlements from a process of its own, as a second desk would:
// race_saver ADDRESS COUNT RECEIPT INVOICE AMOUNT START_MS
// prints one line per save: "saved CSID NUMBER", "refused MESSAGE" or "error MESSAGE".
#include "basdividozori.h"
#include "connection.h"
#include "demodata.h"
#include "settlementwriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7)
        return 2;
    Connection c;
    if (!c.open(QString::fromLocal8Bit(argv[1])))
        return 3;
    BasDiviDozori::GAdoCon = &c;
    BasDiviDozori::GIntUserID = 1;
    const int count = atoi(argv[2]);
    const int receipt = atoi(argv[3]);
    const QString invoice = QString::fromLatin1(argv[4]);
    const QString amount = QString::fromLatin1(argv[5]);
    const qint64 start = QByteArray(argv[6]).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(1);
    for (int i = 0; i < count; ++i) {
        SettlementDraft d;
        d.companyId = 1;
        d.financialYear = DemoData::CurrentYear;
        d.departmentChosen = 1;
        d.date = DemoData::ProcessDate;
        d.customerId = 1;
        d.kind = SourceKind::AdvanceReceipt;
        d.documentId = receipt;
        d.mode = QStringLiteral("N");
        d.rows = {{"1", "Central Shop", "SS", "01/04/2026", "1000000.00", amount, invoice, "SSALES", "1"}};
        try {
            SettlementWriter(c).save(d);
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
