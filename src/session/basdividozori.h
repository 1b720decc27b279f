#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "audit.h"
#include "refusal.h"
#include "session.h"

class Connection;
class ClsUserAuditing;
class ClsFormcolor;
class QWidget;

// The process-wide session context and the routines every window shares.
namespace BasDiviDozori {

using ::InterfaceId;
using ::OtherYearInterfaceId;

inline QPointer<Connection> GAdoCon;
inline qint16 GIntCompanyID = 0;
inline qint16 GIntUserID = 0;
inline qint16 GIntDepartmentID = 0;
inline qint16 GIntFinancialID = 0;
inline QDate GDtProcessDate;
inline QString GStrMsgboxCaption;
inline qint16 GIntInterfaceID = 0;
inline qint16 GIntUserGroupID = 0;
inline QString GStrDepartmentList;
inline QList<qint32> GDepartmentIds; // the same list as numbers, for bound statements
inline QString GStrGridTable;
inline QString GStrGridSQL;
inline QString GStrMasterNewEditFlag;
inline QPointer<ClsUserAuditing> GObjUserAuditing;
inline QPointer<ClsFormcolor> GObjFormColor;
// The loss of the server last told (Connection::losses), so that it is told once.
inline int GIntLossTold = -1;
// Set once the user's group and the session's components are in place.
inline bool GBlnSessionLoaded = false;

// The session connection; an unset one reads as a fresh, unopened object.
Connection &adoCon();

// The session context as the engine takes it.
SessionValues sessionValues();
// Reads the user's group and creates the auditing and colouring components
// unless a window already did; any window may be the first to open.
void LoadSession();

// Keeps the last five digits of a provider's long error number.
qint32 reduceErrorNumber(qint32 number);
void ReportError(const QString &formName, qint16 userId, const QString &procedureName,
    qint32 &errorNumber, const QString &errorSource, const QString &errorDescription,
    const QString &context);
// The same for a caught exception: the one path for run-time errors.
void ReportException(const QString &formName, const QString &procedureName,
    const std::exception &error, const QString &context);

// The routine a failed step of a save or a cancellation is reported under:
// the window's own routine for the whole, the named routine for a part.
QString StepRoutine(SaveStep step);

// Enter becomes a Tab keystroke on the focused control; the key is consumed.
void EnterToTab(int &keyCode);

QDate GetAccountsFreezeDate();
bool IsFrozenDate(const QDate &date);

void LoadUserGroupDepartments();

// The audit record of an action taken in a window: the auditing component's,
// or the session's own when no window set it up.
AuditRecord AuditRecordOf(QWidget *window);

} // namespace BasDiviDozori

// The hourglass pointer for as long as it lives.
class HourGlass {
public:
    HourGlass();
    ~HourGlass();
    HourGlass(const HourGlass &) = delete;
    HourGlass &operator=(const HourGlass &) = delete;
};

// The ordinary pointer while the user is asked something, even under an
// hourglass: a modal loop takes input, so it must not look busy.
class InputCursor {
public:
    InputCursor();
    ~InputCursor();
    InputCursor(const InputCursor &) = delete;
    InputCursor &operator=(const InputCursor &) = delete;

private:
    bool m_pushed = false;
};

// Runs a handler body and hands any run-time error to the error reporter.
template <typename F>
bool trapErrors(const QString &formName, const QString &procedureName, F &&body,
    const QString &context = BasDiviDozori::GStrMasterNewEditFlag)
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        BasDiviDozori::ReportException(formName, procedureName, e, context);
        return false;
    }
}
