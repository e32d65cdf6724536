#pragma once

#include "engine/EngineData.h"
#include "engine/StatCalc.h"
#include "engine/win32/Win32HwInfo.h"
#include "engine/win32/Win32IsRunningProcess.h"
#include "engine/win32/Win32PowerSettings.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

// The one engine object: every persisted value, the services the engine drives and the
// client identifier. Constructing it touches nothing; initialise starts the work.
class SvEngine
{
public:
    SvEngine();
    virtual ~SvEngine();

    // Reads the stored values, applies the power times and detects the hardware; true
    // while the program's own power scheme is in force.
    bool initialise();
    // Brings the user's scheme back; true once it is.
    bool uninitialise(bool save);
    void detectHardware();

    bool isInitialised() const { return initialised; }
    int getClientId() const { return clientId; }

    // Applying setters write and activate the power scheme at once; when the scheme
    // cannot be written they tell the user and end the program. Once uninitialise has brought
    // the user's scheme back they only store, until the next successful initialise. Each time
    // is held within 0 ... INT_MAX seconds: a longer one becomes the longest that fits, a
    // negative one 0.
    void setMode(int mode);
    void applyLowPreset();
    void applyMediumPreset();
    void applyHighPreset();
    void setDefaults();
    void setMonitorOffTime(int time, bool inMinutes);
    void setDiskOffTime(int time, bool inMinutes);
    void setPCOffTime(int time, bool inMinutes);
    void setPCOffOption(int option);

    // Arms or disarms the PC-off time by the never-shut-down rules; run every tick. Does
    // nothing once the user's scheme is back.
    void checkNoShutdown();
    bool isNoShutdownProcessRunning();
    bool isShutdownAction();

    void saveSettings();
    void loadSettings();

    // The registry settings store: server, port and client identifier.
    void loadServerSettings();
    void setClientId(int id);

    int getMode() const { return data.mode; }
    double getTreesSaved() const { return data.treesSaved; }
    void setTreesSaved(double trees) { data.treesSaved = trees; }
    double getOilSaved() const { return data.oilSaved; }
    void setOilSaved(double oil) { data.oilSaved = oil; }
    double getPowerSaved() const { return data.powerSaved; }
    void setPowerSaved(double kWh) { data.powerSaved = kWh; }
    int getUnoptimisedWatts() const { return data.unoptimisedWatts; }
    void setUnoptimisedWatts(int watts) { data.unoptimisedWatts = watts; }
    int getOptimisedWatts() const { return data.optimisedWatts; }
    void setOptimisedWatts(int watts) { data.optimisedWatts = watts; }
    int getWattsSaved() const { return data.wattsSaved; }
    void setWattsSaved(int watts) { data.wattsSaved = watts; }
    const QString &getMonitorName() const { return data.monitorName; }
    const QString &getDiskName() const { return data.diskName; }
    const QString &getCPUName() const { return data.cpuName; }
    const QString &getGFXName() const { return data.gfxName; }
    int getMonitorWatts() const { return data.monitorWatts; }
    void setMonitorWatts(int watts) { data.monitorWatts = watts; }
    int getDiskWatts() const { return data.diskWatts; }
    void setDiskWatts(int watts) { data.diskWatts = watts; }
    int getCPUWatts() const { return data.cpuWatts; }
    void setCPUWatts(int watts) { data.cpuWatts = watts; }
    int getGFXWatts() const { return data.gfxWatts; }
    void setGFXWatts(int watts) { data.gfxWatts = watts; }
    int getOtherWatts() const { return data.otherWatts; }
    void setOtherWatts(int watts) { data.otherWatts = watts; }
    int getTotalWatts() const { return data.totalWatts; }
    void setTotalWatts(int watts) { data.totalWatts = watts; }
    int getMonitorOffTime() const { return data.monitorOffTime; }
    int getDiskOffTime() const { return data.diskOffTime; }
    PCOffController *getPCOffController() { return &data.pcOffController; }
    bool isMonitorOffInMinutes() const { return data.monitorOffInMinutes; }
    bool isDiskOffInMinutes() const { return data.diskOffInMinutes; }
    bool isPCOffInMinutes() const { return data.pcOffInMinutes; }
    int getPCOffOption() const { return data.pcOffOption; }
    const QTime &getNoShutdownBefore() const { return data.noShutdownBefore; }
    void setNoShutdownBefore(const QTime &time) { data.noShutdownBefore = time; }
    const QStringList &getNoShutdownIf() const { return data.noShutdownIf; }
    // Names separated by commas; blanks around each name and empty names are dropped.
    void setNoShutdownIf(const QString &names);
    void setNoShutdownIfList(const QStringList &names);
    bool isSignedIn() const { return data.signedIn; }
    void setSignedIn(bool signedIn) { data.signedIn = signedIn; }
    const QString &getUser() const { return data.user; }
    void setUser(const QString &user) { data.user = user; }
    const QString &getPassword() const { return data.password; }
    void setPassword(const QString &password) { data.password = password; }
    bool getAddMySavings() const { return data.addMySavings; }
    void setAddMySavings(bool add) { data.addMySavings = add; }
    int getAccountRank() const { return data.accountRank; }
    void setAccountRank(int rank) { data.accountRank = rank; }
    int getAccountPCCount() const { return data.accountPCCount; }
    void setAccountPCCount(int count) { data.accountPCCount = count; }
    double getAccountTrees() const { return data.accountTrees; }
    void setAccountTrees(double trees) { data.accountTrees = trees; }
    double getAccountOil() const { return data.accountOil; }
    void setAccountOil(double oil) { data.accountOil = oil; }
    double getAccountPower() const { return data.accountPower; }
    void setAccountPower(double kWh) { data.accountPower = kWh; }
    const QString &getServer() const { return data.server; }
    int getPort() const { return data.port; }
    const QString &getUrlLogin() const { return data.urlLogin; }
    void setUrlLogin(const QString &url) { data.urlLogin = url; }
    const QString &getUrlStats() const { return data.urlStats; }
    void setUrlStats(const QString &url) { data.urlStats = url; }
    const QDateTime &getLastShutdown() const { return data.lastShutdown; }
    void setLastShutdown(const QDateTime &moment) { data.lastShutdown = moment; }
    double getLastLocalStats() const { return data.lastLocalStats; }
    void setLastLocalStats(double kWh) { data.lastLocalStats = kWh; }
    // Reading a user without an entry adds none.
    double getLastSentStats(const QString &user) const { return data.lastSentStats.value(user); }
    const QMap<QString, double> &getLastSentStatsMap() const { return data.lastSentStats; }
    void setLastSentStats(const QString &user, double kWh) { data.lastSentStats.insert(user, kWh); }
    QString getLastSentStatsTime(const QString &user) const
    {
        return data.lastSentStatsTime.value(user);
    }
    const QMap<QString, QString> &getLastSentStatsTimeMap() const { return data.lastSentStatsTime; }
    void setLastSentStatsTime(const QString &user, const QString &time)
    {
        data.lastSentStatsTime.insert(user, time);
    }

private:
    // The savings clock reads the services' answers every tick.
    friend class StatCalc;

    void powerFailure();
    // Writes and activates the program's scheme, or ends the program when it cannot.
    void applyScheme();

    bool initialised;
    // The user's scheme is back since the last successful initialise: nothing may write or
    // activate the program's scheme, and the clock switches the PC off no more.
    bool restored;
    EngineData data;
    Win32PowerSettings powerSettings;
    Win32HwInfo hwInfo;
    Win32IsRunningProcess processTest;
    StatCalc statCalc;
    int clientId;
};
