#pragma once

#include "engine/Clock.h"

// A clock that stands still at the moment a test gives it.
class MockClock : public Clock
{
public:
    explicit MockClock(const QDateTime &moment) : moment(moment) { Clock::setInstance(this); }
    ~MockClock() override { Clock::setInstance(nullptr); }
    void set(const QDateTime &to) { moment = to; }

protected:
    QDateTime now() const override { return moment; }

private:
    QDateTime moment;
};
