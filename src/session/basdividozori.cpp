/*
 * Session-wide routines over the globals declared with them: the shared connection, a one-time
 * load of the auditing and colouring components, and the single path that reports errors to the
 * log and the user. LoadSession sets GIntUserGroupID, which LoadUserGroupDepartments then reads,
 * so the session must be loaded first or group 0 is used. HourGlass and InputCursor push onto and
 * pop Qt's override-cursor stack, so nested guards restore in reverse order.
 */
#include "basdividozori.h"

#include "calendar.h"
#include "connection.h"
#include "headerlists.h"
#include "messagebox.h"
#include "settlementlist.h"
#include "suitecomponents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <memory>

HourGlass::HourGlass()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
HourGlass::~HourGlass()
{
    QApplication::restoreOverrideCursor();
}

InputCursor::InputCursor()
    : m_pushed(QApplication::overrideCursor() != nullptr)
{
    // With no override active the ordinary pointer already shows, so nothing is pushed and nothing
    // is popped.
    if (m_pushed)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
}

InputCursor::~InputCursor()
{
    if (m_pushed)
        QApplication::restoreOverrideCursor();
}

namespace BasDiviDozori {

Connection &adoCon()
{
    // GAdoCon is a QPointer, so once its connection is destroyed this falls back to one Connection
    // made on first need and never deleted.
    if (GAdoCon)
        return *GAdoCon;
    static Connection *fresh = new Connection;
    return *fresh;
}

SessionValues sessionValues()
{
    SessionValues s;
    s.companyId = GIntCompanyID;
    s.userId = GIntUserID;
    s.departmentId = GIntDepartmentID;
    s.financialId = GIntFinancialID;
    s.userGroupId = GIntUserGroupID;
    s.processDate = GDtProcessDate;
    return s;
}

void LoadSession()
{
    // Any later window returns here and keeps the components the first one created.
    if (GBlnSessionLoaded)
        return;
    GIntInterfaceID = InterfaceId;
    delete GObjUserAuditing;
    GObjUserAuditing = createSuite<ClsUserAuditing>("UserAuditing.clsUserAuditing");
    Connection *connection = &adoCon();
    GObjUserAuditing->OpenObject(connection, GIntCompanyID, GIntUserID, GIntDepartmentID,
        InterfaceId, QDateTime::currentDateTime());
    // Set after OpenObject, so when no connection was set the fallback becomes the session's.
    GAdoCon = connection;
    delete GObjFormColor;
    GObjFormColor = createSuite<ClsFormcolor>("Formcolor.clsFormcolor");
    // A closed connection leaves the group as it was.
    if (adoCon().isOpen())
        GIntUserGroupID = SettlementList::userGroup(adoCon(), GIntUserID); // 0 without a row
    GBlnSessionLoaded = true;
}

qint32 reduceErrorNumber(qint32 number)
{
    const QString text = QString::number(number);
    // Up to five digits, sign aside, stay: 12345 and -12345 are unchanged, while -2147217900
    // becomes 17900 and loses its sign.
    if (text.size() <= 5 || (number < 0 && text.size() <= 6))
        return number;
    return text.right(5).toInt();
}

QString StepRoutine(SaveStep step)
{
    switch (step) {
    // The trailing blanks are kept; ReportException trims before testing for "_Click".
    case SaveStep::Save: return QStringLiteral("cmdOk_Click ");
    case SaveStep::Header: return QStringLiteral("UpdateSettlementHeader");
    case SaveStep::Numbering: return QStringLiteral("GenerateSettlementNo");
    case SaveStep::SettledAmounts: return QStringLiteral("CustomerSettleSave");
    case SaveStep::DetailRows: return QStringLiteral("UpdateSettlementDetail");
    case SaveStep::Cancel: return QStringLiteral("CmdDelete_Click ");
    case SaveStep::GiveBack: return QStringLiteral("Dividozoriupdate");
    }
    return {};
}

void ReportError(const QString &formName, qint16 userId, const QString &procedureName,
    qint32 &errorNumber, const QString &errorSource, const QString &errorDescription,
    const QString &context)
{
    std::unique_ptr<ErrorDetails> details(createSuite<ErrorDetails>("ErrorHandler.ErrorDetails"));
    // The number is reduced in place, so the caller's variable changes as well.
    errorNumber = reduceErrorNumber(errorNumber);
    QString userName;
    try {
        std::unique_ptr<ClsCommonDb> db(createSuite<ClsCommonDb>("CommonModule.clsCommonDb"));
        db->setAdocon(&adoCon());
        db->setStrTableName(QStringLiteral("ausers where userid = ?"), {userId});
        userName = db->fnReturnField(QStringLiteral("username")).toString();
    } catch (const std::exception &) {
        // The report must reach the user even when the database cannot name them.
    }
    // A failed or empty lookup shows the numeric id instead.
    if (userName.isEmpty())
        userName = QString::number(userId);
    details->ErrorTrack(formName, userName, procedureName, errorNumber, errorSource,
        errorDescription, context, true);
}

void ReportException(const QString &formName, const QString &procedureName,
    const std::exception &error, const QString &context)
{
    if (const auto *lost = dynamic_cast<const ConnectionLost *>(&error)) {
        // One loss is told once while the user types and moves about the
        // grid; a command (a click) is told again, as its work was not done.
        // Nothing goes to the error log: it lives on the server that is away.
        const int loss = adoCon().losses();
        // The connection counts its losses. A second report of the same count from a routine that
        // is not a click is silent, so two grid edits after one drop give one message.
        const bool command = procedureName.trimmed().endsWith(QLatin1String("_Click"));
        if (loss == GIntLossTold && !command)
            return;
        GIntLossTold = loss;
        qWarning("k2vs5017: %s", qPrintable(lost->description()));
        MessageBoxes::show(nullptr, lost->description(), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Plain exceptions get number 5 and overflow errors 6; a RuntimeError brings its own number,
    // source and description.
    qint32 number = 5;
    QString source = QStringLiteral("k2vs5017");
    QString description = QString::fromUtf8(error.what());
    if (const auto *e = dynamic_cast<const RuntimeError *>(&error)) {
        number = e->number();
        source = e->source();
        description = e->description();
    } else if (dynamic_cast<const std::overflow_error *>(&error)) {
        number = 6;
    }
    ReportError(formName, GIntUserID, procedureName, number, source, description, context);
}

void EnterToTab(int &keyCode)
{
    // 13 is the Enter key code; it is consumed even when no control has focus.
    if (keyCode != 13)
        return;
    keyCode = 0;
    if (QWidget *w = QApplication::focusWidget()) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
    }
}

QDate GetAccountsFreezeDate()
{
    return accountsFreezeDate(adoCon());
}

bool IsFrozenDate(const QDate &date)
{
    return isFrozenDate(adoCon(), date);
}

void LoadUserGroupDepartments()
{
    GDepartmentIds = HeaderLists::userGroupDepartments(adoCon(), GIntUserGroupID);
    QStringList ids;
    for (qint32 id : GDepartmentIds)
        ids << QString::number(id);
    // Ids 3, 5 and 8 give " IN (3,5,8)"; an empty list gives " IN ()".
    GStrDepartmentList = QStringLiteral(" IN (") + ids.join(u',') + u')';
}

AuditRecord AuditRecordOf(QWidget *window)
{
    if (GObjUserAuditing)
        return GObjUserAuditing->record(window);
    // Without the auditing component the record takes the session values, the time of the call and
    // no details.
    return {
        GIntCompanyID, GIntUserID, GIntDepartmentID, InterfaceId, QDateTime::currentDateTime(), {}};
}

} // namespace BasDiviDozori
