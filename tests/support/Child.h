#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The child of the given name and type; a test that names a missing widget is wrong, not
// failing, so it stops there.
template <typename T> T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}
