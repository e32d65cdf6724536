#pragma once

#include "engine/SettingsStore.h"

#include <QString>

// Points the registry settings store at a server of the test's own, in the stored form the
// engine reads at start-up (call the engine's loadServerSettings afterwards).
inline void storeServer(const QString &host, int port)
{
    SettingsStore store;
    store.setServer(host);
    store.setPort(port);
}
