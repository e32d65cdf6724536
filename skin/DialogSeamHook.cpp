#include "skin/DialogSeamHook.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

std::optional<int> DialogSeamHook::answer;
QStringList DialogSeamHook::shown;

DialogSeamHook::DialogSeamHook(QDialog *dialog, const QLabel *message)
    : QObject(dialog), dialog(dialog), message(message)
{
    dialog->installEventFilter(this);
}

bool DialogSeamHook::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != dialog || event->type() != QEvent::Show)
        return false;
    shown.append(message->text());
    if (answer) {
        // Posted, not called: exec() has shown the dialog and is about to start its loop; the
        // zero timer ends that loop through the dialog's own done().
        const int result = *answer;
        QPointer<QDialog> target(dialog);
        QTimer::singleShot(0, dialog, [target, result] {
            if (target)
                target->done(result);
        });
    }
    return false;
}
