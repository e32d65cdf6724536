#pragma once

#include <QDialog>
#include <QPoint>

class QMouseEvent;
class QPixmap;

namespace Ui {
class ConfirmationBox;
}

// The skinned Ok/Cancel question: exec() returns 1 for Ok, 0 for Cancel and any other close.
class ConfirmationDialog : public QDialog
{
    Q_OBJECT

public:
    // Formats into 512 bytes: a text longer than 511 characters is cut to 511. Latin-1.
    ConfirmationDialog(QWidget *parent, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
    ~ConfirmationDialog() override;

public slots:
    void onOkClicked();
    void onCancelClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::ConfirmationBox *ui;
    QPixmap *backgroundPixmap;
    bool dragging;
    QPoint dragOffset;
};
