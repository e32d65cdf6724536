/*
 * Helpers shared by mbox and ConfirmationDialog: the skin, the message setup and the drag offset.
 */
#include "skin/SkinnedDialog.h"

#include "skin/DialogSeamHook.h"
#include "skin/roundedRegion.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>

#include <cstdio>

namespace {

Q_ATTRIBUTE_FORMAT_PRINTF(1, 0) QString formatMessageText(const char *format, va_list args)
{
    char buffer[512];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        buffer[0] = '\0';
    return QString::fromLatin1(buffer);
}

} // namespace

void applyDialogSkin(QDialog *dialog, bool hasBackground)
{
    dialog->setModal(true);
    dialog->setMouseTracking(true);
    if (hasBackground) {
        // The mask is cut from the dialog's rect at this moment, so the size must already be
        // final; a later resize keeps the old outline.
        dialog->setMask(roundedRegion(dialog->rect(), 10));
        dialog->setWindowOpacity(1.0);
    }
}

void setDialogMessage(QDialog *dialog, QLabel *message, const char *format, va_list args)
{
    message->setText(formatMessageText(format, args));
    // The hook is parented to the dialog, so it is destroyed along with it.
    new DialogSeamHook(dialog, message);
}

QPoint grabOffset(const QWidget *window, const QMouseEvent *event)
{
    return event->globalPosition().toPoint() - window->frameGeometry().topLeft();
}
