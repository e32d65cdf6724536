#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

class QDialog;
class QLabel;

// Watches one dialog for its show event: records the message shown and, while a test answer is
// set, ends the dialog's modal loop with that answer as soon as the loop runs.
class DialogSeamHook : public QObject
{
    Q_OBJECT

public:
    DialogSeamHook(QDialog *dialog, const QLabel *message);

    static std::optional<int> answer;
    static QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDialog *dialog;
    const QLabel *message;
};
