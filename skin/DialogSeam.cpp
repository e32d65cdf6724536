/*
 * A thin front over the hook's static state, which every hooked dialog reads at its show event.
 */
#include "skin/DialogSeam.h"

#include "skin/DialogSeamHook.h"

namespace DialogSeam {

void setAnswer(int answer)
{
    DialogSeamHook::answer = answer;
}

void reset()
{
    DialogSeamHook::answer.reset();
    DialogSeamHook::shown.clear();
}

QStringList shownMessages()
{
    return DialogSeamHook::shown;
}

} // namespace DialogSeam
