#pragma once

#include <QApplication>

class QSessionManager;
class QSocketNotifier;

// The application object: it ends the engine's work when the event loop ends and when the
// session ends, so the user's power scheme comes back.
class SvApplication : public QApplication
{
    Q_OBJECT

public:
    // argc by reference: QApplication keeps it.
    SvApplication(int &argc, char **argv);
    ~SvApplication() override;

    // The start-up routine: single instance, splash, main window, engine, event loop.
    // Returns the exit code.
    int run();

    // The session manager's commit request (log-off or shutdown). The windows are not asked to
    // close.
    void commitData(QSessionManager &manager);

protected slots:
    void quitting();
};
