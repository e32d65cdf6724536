#include "skin/SVMouseCursor.h"

#include <QApplication>
#include <QCursor>

SVMouseCursor::SVMouseCursor(int shape)
{
    QApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
}

SVMouseCursor::~SVMouseCursor()
{
    // One pop, even if a message box has already taken the cursor off the stack.
    QApplication::restoreOverrideCursor();
}
