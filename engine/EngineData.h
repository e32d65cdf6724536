#pragma once

#include "engine/PCOffController.h"
#include "engine/Presets.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

// The built-in defaults: what setDefaults gives and what the settings file reads when a value is
// absent. The power times and the PC-off action are those of DefaultMode's preset.
inline constexpr int DefaultMode = LowMode;
inline constexpr char DefaultUser[] = "solvane";
inline constexpr bool DefaultAddMySavings = true;
// The request path templates. Login: the user (wide), the password digest (8-bit), the client
// identifier. Statistics: the user, the kWh, the client identifier, this PC's kWh.
inline constexpr char DefaultUrlLogin[] = "/client/clientLogin?username=%s&password=%S&clientId=%i";
inline constexpr char DefaultUrlStats[] =
    "/client/clientStats?username=%s&kWh=%s&clientId=%d&kWhLocal=%s";

// Every value the engine keeps between runs, and the device figures worked out at each
// start. A plain record: SvEngine's accessors read and write it.
struct EngineData
{
    EngineData();

    int mode;
    double treesSaved;
    double oilSaved;
    double powerSaved;
    int unoptimisedWatts;
    int optimisedWatts;
    int wattsSaved;
    QString monitorName;
    QString diskName;
    QString cpuName;
    QString gfxName;
    int monitorWatts;
    int diskWatts;
    int cpuWatts;
    int gfxWatts;
    int otherWatts;
    int totalWatts;
    int monitorOffTime;
    int diskOffTime;
    // The PC-off time lives only here, in minutes.
    PCOffController pcOffController;
    bool monitorOffInMinutes;
    bool diskOffInMinutes;
    bool pcOffInMinutes;
    int pcOffOption;
    QTime noShutdownBefore;
    QStringList noShutdownIf;
    bool signedIn;
    QString user;
    QString password;
    bool addMySavings;
    int accountRank;
    int accountPCCount;
    double accountTrees;
    double accountOil;
    double accountPower;
    QString server;
    int port;
    QString urlLogin;
    QString urlStats;
    QDateTime lastShutdown;
    double lastLocalStats;
    QMap<QString, double> lastSentStats;
    QMap<QString, QString> lastSentStatsTime;
};
