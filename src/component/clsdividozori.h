#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

class Connection;

// The component's one public class. The host sets the seven properties (by
// name at run time or through the setters) and calls Show, which returns when
// the browser window closes.
class clsDiviDozori : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *adocon READ adocon WRITE setAdocon)
    Q_PROPERTY(QString strMsgboxCaption READ strMsgboxCaption WRITE setStrMsgboxCaption)
    Q_PROPERTY(qint16 intCompanyID READ intCompanyID WRITE setIntCompanyID)
    Q_PROPERTY(qint16 intUserID READ intUserID WRITE setIntUserID)
    Q_PROPERTY(qint16 intdepartmentid READ intdepartmentid WRITE setIntdepartmentid)
    Q_PROPERTY(qint16 intFinancialID READ intFinancialID WRITE setIntFinancialID)
    Q_PROPERTY(QDate dtProcessDate READ dtProcessDate WRITE setDtProcessDate)
public:
    Q_INVOKABLE explicit clsDiviDozori(QObject *parent = nullptr);
    ~clsDiviDozori() override;

    // Never null: an unset connection reads as a fresh, unopened one.
    QObject *adocon();
    void setAdocon(QObject *connection) { m_adocon = connection; }
    QString strMsgboxCaption() const { return m_caption; }
    void setStrMsgboxCaption(const QString &caption) { m_caption = caption; }
    qint16 intCompanyID() const { return m_companyId; }
    void setIntCompanyID(qint16 id) { m_companyId = id; }
    qint16 intUserID() const { return m_userId; }
    void setIntUserID(qint16 id) { m_userId = id; }
    qint16 intdepartmentid() const { return m_departmentId; }
    void setIntdepartmentid(qint16 id) { m_departmentId = id; }
    qint16 intFinancialID() const { return m_financialId; }
    void setIntFinancialID(qint16 id) { m_financialId = id; }
    QDate dtProcessDate() const { return m_processDate; }
    void setDtProcessDate(const QDate &date) { m_processDate = date; }

    Q_INVOKABLE void Show();

    static int liveInstances();

private:
    Connection *freshConnection();

    QPointer<QObject> m_adocon;
    QPointer<Connection> m_freshConnection;
    QString m_caption;
    qint16 m_companyId = 0;
    qint16 m_userId = 0;
    qint16 m_departmentId = 0;
    qint16 m_financialId = 0;
    QDate m_processDate;
};

// The library's entry points, as a host that loads it with dlopen sees them.
extern "C" {
int DllRegisterServer(void);
int DllUnregisterServer(void);
QObject *DllGetClassObject(const char *progId);
int DllCanUnloadNow(void);
QObject *OpenConnection(const char *address);
// The library's version, "major.minor.patch".
const char *k2vs5017Version(void);
}
