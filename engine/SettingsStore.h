#pragma once

#include <QSettings>
#include <QString>
#include <QUuid>

#include <optional>

// The registry settings store: the community server's host and port, this PC's client
// identifier and the user's power scheme, in the current user's system settings apart from
// the settings file. Every value is kept enciphered: AES-192-CBC from a zero vector under the
// build's store key, the text zero-filled to whole 16-byte blocks, one character per cipher
// byte. An object is one opening of the store; what it wrote is flushed when it goes.
class SettingsStore
{
public:
    struct Values
    {
        QString server;
        int port = 0;
        int clientId = 0;
    };

    SettingsStore();

    // Reads the three values and writes each back: one that is present as it was read, a
    // missing one as its enciphered default. A port or identifier that is no number reads as 0.
    Values load();
    void setServer(const QString &host);
    void setPort(int port);
    // Kept as the unsigned 32-bit number, as the server sends it.
    void setClientId(int id);
    // The GUID of the scheme that was active when a run began with a scheme of the user's in
    // force, for a later run that finds the program's own scheme left active. None when the
    // store has no such value or it is no GUID (an older program's scheme index, say).
    std::optional<QUuid> userScheme();
    // Written through at once, so that a run killed afterwards leaves it behind; true once it
    // is stored.
    bool setUserScheme(const QUuid &scheme);

private:
    void write(QLatin1String name, const QString &text);

    QSettings settings;
};
