// Preloaded (LD_PRELOAD) into a host program that a test runs offscreen:
// once the browser window is up, it prints how many settlements the grid
// lists and presses Close, as the user would. Uses nothing of the component.
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cstdio>

namespace {

class Closer : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FrmMaster")) {
            auto *browser = static_cast<QWidget *>(watched);
            QTimer::singleShot(200, browser, [browser] {
                auto *grid = browser->findChild<QTableView *>(QStringLiteral("flexMaster"));
                std::printf(
                    "browser lists %d settlements\n", grid ? grid->model()->rowCount() : -1);
                std::fflush(stdout);
                browser->findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
            });
        }
        return false;
    }
};

void watch()
{
    qApp->installEventFilter(new Closer);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)
