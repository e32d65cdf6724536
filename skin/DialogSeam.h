#pragma once

#include <QStringList>

// Lets tests pass through code that shows mbox or ConfirmationDialog. The dialog is still built
// in full and shown; its modal loop just ends at once with the given answer.
namespace DialogSeam {
void setAnswer(int answer);  // from now on every dialog's exec() returns `answer` at once
void reset();                // back to real modal dialogs; clears the record
QStringList shownMessages(); // texts of the dialogs exec'd since reset(), in order
} // namespace DialogSeam
