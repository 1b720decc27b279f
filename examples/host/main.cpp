// A host application of the customer-settlement component, built against the
// installed package: it opens the database it is given, hands the connection
// and the user's context to clsDiviDozori and shows the browser.
//
//   example-host DATABASE [COMPANY USER FINANCIAL-YEAR PROCESS-DATE]
#include <clsdividozori.h>

#include <QApplication>
#include <QDate>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: %s DATABASE [COMPANY USER FINANCIAL-YEAR YYYY-MM-DD]\n", argv[0]);
        return 2;
    }
    std::printf("k2vs5017 %s\n", k2vs5017Version());

    // The component never opens or closes the connection: the host does.
    std::unique_ptr<QObject> connection(OpenConnection(argv[1]));
    if (!connection)
        return 1; // the library has said why, without any password

    clsDiviDozori settlement;
    settlement.setAdocon(connection.get());
    settlement.setStrMsgboxCaption(QStringLiteral("Example host"));
    settlement.setIntCompanyID(qint16(argc > 2 ? std::atoi(argv[2]) : 1));
    settlement.setIntUserID(qint16(argc > 3 ? std::atoi(argv[3]) : 1));
    settlement.setIntdepartmentid(0);
    settlement.setIntFinancialID(qint16(argc > 4 ? std::atoi(argv[4]) : 3));
    settlement.setDtProcessDate(argc > 5
            ? QDate::fromString(QString::fromLatin1(argv[5]), Qt::ISODate)
            : QDate::currentDate());
    settlement.Show(); // returns when the user closes the browser
    return 0;
}
