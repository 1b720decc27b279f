// Preloaded (LD_PRELOAD) into dividozori-host by scripts/screenshots.sh: walks
// the demo through the windows as a user would and saves each as a picture
// in $K2_SHOTS: the browser, a new settlement of Evergreen Farms against
// receipt RV105 poured automatically, and the amount dialog of one invoice.
// Uses nothing of the component: windows and controls by their objectName.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

void save(QWidget *window, const char *name)
{
    const QString file = QDir(qEnvironmentVariable("K2_SHOTS")).filePath(QLatin1String(name));
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        std::exit(1);
    }
    std::printf("%s\n", qPrintable(file));
    std::fflush(stdout);
}

template <typename T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "%s has no %s\n", qPrintable(w->objectName()), name);
        std::exit(1);
    }
    return found;
}

void pick(QComboBox *combo, const char *text)
{
    combo->setCurrentIndex(combo->findText(QLatin1String(text), Qt::MatchStartsWith));
}

class Walk : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const QString name = w->objectName();
        if (name == u"FrmMaster" && !m_browserDone) {
            m_browserDone = true;
            QTimer::singleShot(800, w, [w] {
                save(w, "browser.png");
                child<QPushButton>(w, "cmdnew")->click();
            });
        } else if (name == u"frmCust") {
            QTimer::singleShot(800, w, [w] { entry(w); });
        } else if (name == u"frmPopup") {
            QTimer::singleShot(600, w, [w] {
                save(w, "amount-dialog.png");
                child<QPushButton>(w, "cmdCancel")->click();
                QTimer::singleShot(300, [] { closeEntry(); });
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            // "Save Changes ?" on closing the entry window: no.
            QTimer::singleShot(200, box, [box] {
                if (QAbstractButton *no = box->button(QMessageBox::No))
                    no->click();
                else
                    box->reject();
            });
        }
        return false;
    }

private:
    static void entry(QWidget *w)
    {
        pick(child<QComboBox>(w, "cboDept"), "Wholesale");
        pick(child<QComboBox>(w, "cboCustomer"), "Evergreen");
        pick(child<QComboBox>(w, "cboReceipt"), "RV105");
        child<QAbstractButton>(w, "optAuto")->click();
        QTimer::singleShot(600, w, [w] {
            save(w, "entry.png");
            // The amount dialog of the first invoice, in manual mode.
            child<QAbstractButton>(w, "optManual")->click();
            auto *list = child<QAbstractItemView>(w, "lvwInvoice");
            list->setCurrentIndex(list->model()->index(0, 0));
            QMetaObject::invokeMethod(list, "dblClick", Qt::QueuedConnection);
        });
    }
    static void closeEntry()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == u"frmCust" && top->isVisible()) {
                child<QPushButton>(top, "cmdCancel")->click();
                QTimer::singleShot(800, [] {
                    for (QWidget *t : QApplication::topLevelWidgets())
                        if (t->objectName() == u"FrmMaster" && t->isVisible())
                            child<QPushButton>(t, "CmdClose")->click();
                });
            }
    }

    bool m_browserDone = false;
};

void start()
{
    qApp->installEventFilter(new Walk);
    // Whatever happens, the script does not wait for ever.
    auto *watchdog = new QTimer(qApp);
    watchdog->setSingleShot(true);
    QObject::connect(watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "the walk through the windows did not finish\n");
        std::_Exit(1);
    });
    watchdog->start(90000);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
