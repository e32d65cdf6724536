#include "skin/MoveableDlg.h"

#include "skin/SkinnedDialog.h"

#include <QCloseEvent>
#include <QMouseEvent>

MoveableDlg::MoveableDlg(QWidget *parent) : QWidget(parent), dragOffset(0, 0), dragging(false)
{
    // Move events must arrive with no button held, as the derived windows expect.
    setAttribute(Qt::WA_MouseTracking);
}

MoveableDlg::~MoveableDlg() = default;

void MoveableDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragOffset = grabOffset(this, event);
    dragging = true;
    event->accept();
}

void MoveableDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void MoveableDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    move(event->globalPosition().toPoint() - dragOffset);
    event->accept();
}

void MoveableDlg::closeEvent(QCloseEvent *)
{
    // The event stays accepted: the window closes as a plain QWidget does.
}
