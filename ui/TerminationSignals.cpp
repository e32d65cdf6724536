/*
 * Turns SIGTERM and SIGINT into an orderly exit of the Qt event loop through a pipe. The handler
 * only writes one byte to the non-blocking pipe. Once watch() puts a socket notifier on the read
 * end, onSignal drains the pipe and asks the loop to exit. The pipe is shared by the whole
 * process, and only the object that created it installs and removes the handlers and closes it.
 */
#include "ui/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // errno is put back because write may change it under the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent), notifier(nullptr), owner(false)
{
    // A second object finds the pipe already open and stays a non-owner, so its watch() and
    // destructor do nothing.
    if (signalPipe[0] != -1)
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    owner = true;
    setHandler(onTerminationSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!owner)
        return;
    setHandler(SIG_DFL);
    delete notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::watch()
{
    if (!owner || notifier)
        return;
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);
}

void TerminationSignals::onSignal()
{
    char buffer[16];
    // Reads until the non-blocking pipe is empty, so several signals that arrived together cause a
    // single exit.
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::exit(0);
}
