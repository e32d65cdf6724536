#pragma once

#include <QObject>

class QSocketNotifier;

// Off Windows the end of the session arrives as SIGTERM (or SIGINT from a terminal). Both end
// the event loop as quitting from the tray does, so the user's power scheme comes back and the
// settings are saved. The handler only writes to a pipe; the event loop does the rest.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers; a signal that arrives before watch() waits in the pipe.
    explicit TerminationSignals(QObject *parent);
    // Puts the default handlers back.
    ~TerminationSignals() override;

    // From now on a pending or later signal ends the event loop. Called right before the loop
    // runs: an exit asked for while no loop runs would be lost.
    void watch();

private slots:
    void onSignal();

private:
    QSocketNotifier *notifier;
    // Only the object that installed the handlers removes them.
    bool owner;
};
