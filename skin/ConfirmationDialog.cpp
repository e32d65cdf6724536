/*
 * Builds the skinned Ok/Cancel dialog. The constructor loads the background, applies the shared
 * skin and wires both buttons. It then formats the variadic message onto the label, which also
 * attaches the test-seam hook. Ok and Cancel end exec() through done() with 1 or 0. The frameless
 * window is dragged with the left button, using the offset taken at the press.
 */
#include "skin/ConfirmationDialog.h"

#include "skin/SkinDialogFlags.h"
#include "skin/SkinnedDialog.h"
#include "ui_ConfirmationBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

ConfirmationDialog::ConfirmationDialog(QWidget *parent, const char *format, ...)
    : QDialog(parent, skinDialogFlags()), ui(new Ui::ConfirmationBox), backgroundPixmap(nullptr)
{
    dragging = false;
    dragOffset = QPoint(0, 0);
    backgroundPixmap = new QPixmap(QStringLiteral(":/new/prefix3/msg/background.png"));
    // A wait cursor left by the operation that asked must not stay over the box.
    QApplication::restoreOverrideCursor();
    ui->setupUi(this);
    applyDialogSkin(this, backgroundPixmap != nullptr);
    connect(ui->ok, &QPushButton::clicked, this, &ConfirmationDialog::onOkClicked);
    connect(ui->cancel, &QPushButton::clicked, this, &ConfirmationDialog::onCancelClicked);

    // The va_list has to be started here, in the variadic constructor itself, and ended only after
    // setDialogMessage has used it.
    va_list args;
    va_start(args, format);
    setDialogMessage(this, ui->message, format, args);
    va_end(args);
}

ConfirmationDialog::~ConfirmationDialog()
{
    delete backgroundPixmap;
    delete ui;
}

void ConfirmationDialog::onOkClicked()
{
    done(1);
}

void ConfirmationDialog::onCancelClicked()
{
    done(0);
}

void ConfirmationDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragOffset = grabOffset(this, event);
    dragging = true;
}

void ConfirmationDialog::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void ConfirmationDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        move(event->globalPosition().toPoint() - dragOffset);
}
