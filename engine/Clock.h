#pragma once

#include <QDateTime>
#include <QTime>

// The engine's source of the current date and time. Tests install a clock of their own
// with setInstance, so rules that hang on the time of day do not depend on when they run.
class Clock
{
public:
    virtual ~Clock();

    static QDateTime currentDateTime();
    static QTime currentTime();

    // The clock is not owned; null brings back the system clock.
    static void setInstance(Clock *clock);

protected:
    virtual QDateTime now() const = 0;
};
