#pragma once

// The look that the program gives itself at start-up: the classic Windows style and Tahoma
// 8 pt, for which the forms' fixed geometry is laid out. Needs the QApplication.
void useProgramLook();
