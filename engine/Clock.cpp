/*
 * Routes the static time queries to one installed clock, or to the system clock when none is
 * installed; a destroyed clock uninstalls itself if it was the installed one.
 */
#include "engine/Clock.h"

namespace {

Clock *&instance()
{
    static Clock *clock = nullptr;
    return clock;
}

} // namespace

Clock::~Clock()
{
    if (instance() == this)
        instance() = nullptr;
}

QDateTime Clock::currentDateTime()
{
    Clock *clock = instance();
    return clock ? clock->now() : QDateTime::currentDateTime();
}

QTime Clock::currentTime()
{
    Clock *clock = instance();
    return clock ? clock->now().time() : QTime::currentTime();
}

void Clock::setInstance(Clock *clock)
{
    instance() = clock;
}
