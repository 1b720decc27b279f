#pragma once

#include "audit.h"
#include "connection.h"
#include "invoiceline.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

class FlexGrid;
class QComboBox;
class QLineEdit;
class QWidget;

// The suite's automation components, our own implementations. Statement
// fragments that callers pass (table text, expressions, conditions) are fixed
// code text; every value in them is a bound parameter.

// Anything the invoice rows can be appended to.
class InvoiceListTarget {
public:
    virtual ~InvoiceListTarget() = default;
    virtual int invoiceRowCount() const = 0;
    virtual void appendInvoiceRow(const InvoiceLine &row) = 0;
};

class ClsCommonDb : public QObject {
    Q_OBJECT
public:
    explicit ClsCommonDb(QObject *parent = nullptr);

    Connection *adocon() const;
    void setAdocon(Connection *connection) { m_connection = connection; }

    // The FROM part of the next queries, with the values its text binds.
    void setStrTableName(const QString &table, const QVariantList &params = {});
    QString strTableName() const { return m_table; }

    // First row's value of the expression; null when there is no row.
    QVariant fnReturnField(
        const QString &expression, const QString &condition = {}, const QVariantList &params = {});
    // Highest value of the column in the table's rows plus one.
    qint32 fnGetNextMaxNo(const QString &column);
    void populateComboorList(QComboBox *combo, const QString &valueExpression,
        const QString &displayExpression, const QString &condition = {},
        const QVariantList &params = {});
    void fnInsertListview(InvoiceListTarget &list, int, const InvoiceLine &row);

private:
    QString select(const QString &columns, const QString &condition) const;

    QPointer<Connection> m_connection;
    QString m_table;
    QVariantList m_tableParams;
};

class ClsCommonGen : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void selectcomboitembyvalue(QComboBox *combo, const QVariant &value);
    // keyCode becomes 0 when the key cannot go into an amount of at most
    // `digits` whole digits and `decimals` decimals.
    void textvalidatenum(QLineEdit *box, int &keyCode, int digits, int decimals);
};

class ClsUserAuditing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void OpenObject(Connection *&connection, qint16 companyId, qint16 userId, qint32 departmentId,
        qint16 interfaceId, const QDateTime &when);
    QDateTime LoggedTime;
    void SaveInToTag(QWidget *window);
    bool DataChanged(QWidget *window) const;
    void SaveUserAuditingInfo(qint32 recordId, const QString &recordNo, bool saved,
        const QString &mode, QWidget *window = nullptr);
    // What SaveUserAuditingInfo would record, for a writer that records it
    // inside its own transaction.
    AuditRecord record(QWidget *window = nullptr) const;

private:
    static QHash<QString, QString> controlValues(QWidget *window);

    QPointer<Connection> m_connection;
    qint16 m_companyId = 0;
    qint16 m_userId = 0;
    qint32 m_departmentId = 0;
    qint16 m_interfaceId = 0;
    QHash<QWidget *, QHash<QString, QString>> m_tags;
};

class ClsFormcolor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void Applyformcolor(QWidget *window);
};

class ClsMasterGridSetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fnGridSettings(
        qint16 userId, qint16 companyId, FlexGrid *grid, Connection *&connection, bool apply);
    // Keeps the user's column widths for the next time the grid opens.
    void saveGridSettings(qint16 userId, qint16 companyId, FlexGrid *grid, Connection &connection);
};

class ErrorDetails : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void ErrorTrack(const QString &formName, const QString &userName, const QString &procedureName,
        qint32 errorNumber, const QString &errorSource, const QString &errorDescription,
        const QString &context, bool show);
};

// Creates a suite component by ProgID, compared without regard to case;
// nullptr for an unknown one.
QObject *createSuiteObject(const QString &progId, QObject *parent = nullptr);

template <typename T> T *createSuite(const char *progId, QObject *parent = nullptr)
{
    return qobject_cast<T *>(createSuiteObject(QLatin1String(progId), parent));
}
