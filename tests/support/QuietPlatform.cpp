/*
 * Filters Qt log messages: it drops the offscreen platform's window-shaping warning by its text
 * prefix and passes everything else to the handler that was installed before.
 */
#include "QuietPlatform.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support setting window")))
        return;
    previousHandler(type, context, message);
}

} // namespace

void installQuietPlatform()
{
    previousHandler = qInstallMessageHandler(quietPlatform);
}
