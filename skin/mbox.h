#pragma once

#include <QDialog>
#include <QPoint>

class QMouseEvent;
class QPixmap;

namespace Ui {
class mbox;
}

// The skinned message box: one printf-formatted line over the message background, with Ok.
//   mbox box(QApplication::activeWindow(), "LookupPrivilegeValue error: %u\n", error);
//   box.exec();
class mbox : public QDialog
{
    Q_OBJECT

public:
    // Formats into 512 bytes: a text longer than 511 characters is cut to 511. Latin-1.
    mbox(QWidget *parent, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
    ~mbox() override;

public slots:
    void onOkClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::mbox *ui;
    QPixmap *backgroundPixmap;
    bool dragging;
    QPoint dragOffset;
};
