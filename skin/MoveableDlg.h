#pragma once

#include <QPoint>
#include <QWidget>

class QCloseEvent;
class QMouseEvent;

// Frameless windows have no title bar to grab: the user drags the window by its body with the
// left button. No meta-object of its own; derived windows declare theirs.
class MoveableDlg : public QWidget
{
public:
    explicit MoveableDlg(QWidget *parent = nullptr);
    ~MoveableDlg() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Pointer position minus the frame's top-left corner, taken at the left press.
    QPoint dragOffset;
    bool dragging;
};
