#pragma once

#include "tests/support/UserData.h"

#include "engine/SvEngine.h"

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

// The four kWh totals the settings file keeps (power, accountpower, lastLocalStats and the
// user's lastSentStats entry), as an engine holds them and as the saved file wrote them.
namespace KWhTotals {

inline QList<double> held(const SvEngine &engine, const QString &user)
{
    return {engine.getPowerSaved(), engine.getAccountPower(), engine.getLastLocalStats(),
            engine.getLastSentStats(user)};
}

inline QStringList written(const QString &user)
{
    QDomDocument document;
    document.setContent(UserData::readXml());
    const QDomElement root = document.documentElement();
    const QDomElement sys = root.firstChildElement(QStringLiteral("sys"));
    return {root.firstChildElement(QStringLiteral("general")).attribute(QStringLiteral("power")),
            root.firstChildElement(QStringLiteral("myaccount"))
                .attribute(QStringLiteral("accountpower")),
            sys.attribute(QStringLiteral("lastLocalStats")),
            sys.firstChildElement(QStringLiteral("lastSentStats")).attribute(user)};
}

// Empty when each total read after a restart is its saved text to the 12 digits the file
// writes, and none that was taken before the save came back as 0; else the first that is not.
inline QString readAsWritten(const QList<double> &taken, const QList<double> &read,
                             const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (read.at(i) != texts.at(i).toDouble() ||
            QString::number(read.at(i), 'g', 12) != texts.at(i))
            return QStringLiteral("total %1 read as %2, saved as %3")
                .arg(i)
                .arg(read.at(i), 0, 'g', 17)
                .arg(texts.at(i));
        if (taken.at(i) != 0.0 && read.at(i) == 0.0)
            return QStringLiteral("total %1 taken as %2 came back as 0")
                .arg(i)
                .arg(taken.at(i), 0, 'g', 17);
    }
    return QString();
}

} // namespace KWhTotals
