/*
 * Builds the skinned single-button message box in the same steps as ConfirmationDialog, but first
 * sizes it to the background image. Ok ends exec() by closing the dialog. Only a left press starts
 * a drag, and any release ends it.
 */
#include "skin/mbox.h"

#include "skin/SkinDialogFlags.h"
#include "skin/SkinnedDialog.h"
#include "ui_mbox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

mbox::mbox(QWidget *parent, const char *format, ...)
    : QDialog(parent, skinDialogFlags()), ui(new Ui::mbox), backgroundPixmap(nullptr)
{
    dragging = false;
    dragOffset = QPoint(0, 0);
    backgroundPixmap = new QPixmap(QStringLiteral(":/new/prefix3/msg/background.png"));
    // A wait cursor left by the operation that failed must not stay over the box.
    QApplication::restoreOverrideCursor();
    // The size is set before the skin is applied, because the rounded mask is cut from rect() at
    // that point.
    resize(backgroundPixmap->size());
    ui->setupUi(this);
    applyDialogSkin(this, backgroundPixmap != nullptr);
    connect(ui->ok, &QPushButton::clicked, this, &mbox::onOkClicked);

    va_list args;
    va_start(args, format);
    setDialogMessage(this, ui->message, format, args);
    va_end(args);
}

mbox::~mbox()
{
    delete backgroundPixmap;
    delete ui;
}

void mbox::onOkClicked()
{
    close();
}

void mbox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragOffset = grabOffset(this, event);
    dragging = true;
}

void mbox::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void mbox::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        move(event->globalPosition().toPoint() - dragOffset);
}
