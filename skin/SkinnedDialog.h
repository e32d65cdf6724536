#pragma once

#include <QPoint>

#include <cstdarg>

class QDialog;
class QLabel;
class QMouseEvent;
class QWidget;

// What the message and confirmation dialogs share.

// Modal, mouse tracking on and, when the background image exists, the rounded mask over the
// whole dialog at full opacity, so no frame or title bar shows.
void applyDialogSkin(QDialog *dialog, bool hasBackground);

// Puts the formatted text on the message label and hooks the dialog to the test seam. The
// message buffer is 512 bytes, so at most 511 characters: a longer text is cut, never written
// past the buffer. The bytes are read as Latin-1.
void setDialogMessage(QDialog *dialog, QLabel *message, const char *format, va_list args)
    Q_ATTRIBUTE_FORMAT_PRINTF(3, 0);

// Where the pointer holds a window at a press: relative to the frame, because move() places
// the frame, so the grabbed point stays under the pointer whatever frame is drawn.
QPoint grabOffset(const QWidget *window, const QMouseEvent *event);
