#include "ui/SvApplication.h"

#include "SvBuildConfig.h"
#include "engine/SvEngine.h"
#include "engine/win32/Win32IsRunningProcess.h"
#include "skin/SkinFont.h"
#include "ui/MainDlg.h"
#include "ui/SvGlobals.h"
#include "ui/SvSplashScreen.h"
#include "winapi/win32.h"
#ifndef _WIN32
#include "ui/TerminationSignals.h"
#endif

#include <QMessageBox>
#include <QPixmap>
#include <QSessionManager>

SvApplication::SvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The forms' fixed geometry is laid out for Tahoma 8 pt.
    SkinFont::registerTahoma();
    setFont(SkinFont::defaultFont());
    connect(this, SIGNAL(aboutToQuit()), this, SLOT(quitting()));
    // Qt 6 has no virtual commitData; the signal is delivered before the session manager goes on.
    connect(this, &QGuiApplication::commitDataRequest, this, &SvApplication::commitData,
            Qt::DirectConnection);
#ifndef _WIN32
    new TerminationSignals(this);
#endif
}

SvApplication::~SvApplication()
{
#ifndef _WIN32
    // Before QApplication takes the event dispatcher down.
    delete findChild<TerminationSignals *>();
#endif
}

int SvApplication::run()
{
    Win32IsRunningProcess processTest;
    DWORD processId = 0;
    if (processTest.isRunning(SV_MODULE_NAME, &processId))
        return 0;

    QPixmap splashPixmap(QStringLiteral(":/new/prefix1/splashscreen.png"));
    SvSplashScreen splash(splashPixmap);
    splash.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    MainDlg mainDlg;
    if (!svEngine.initialise() || !mainDlg.init(&svEngine)) {
        QMessageBox box;
        box.setText(QStringLiteral("Error: Could not initialiseSolvane engine"));
        box.exec();
        return 1;
    }

    // A plain wait: nothing is repainted meanwhile.
    Sleep(2000);
    mainDlg.showAtStartup();
    splash.finish(&mainDlg);

#ifndef _WIN32
    if (TerminationSignals *termination = findChild<TerminationSignals *>())
        termination->watch();
#endif
    return exec();
}

void SvApplication::commitData(QSessionManager &)
{
    svEngine.uninitialise(true);
}

void SvApplication::quitting()
{
    svEngine.uninitialise(true);
}
