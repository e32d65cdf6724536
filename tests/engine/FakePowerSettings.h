/*
 * Stands in for the engine's power scheme. restore, apply and every setter append a line to calls,
 * in the order the engine made them. The setters also keep their last value in a public field.
 * Before a run, tests set initOk, applyOk and idleSeconds to steer the engine; afterwards they
 * read disk, monitor, idle, action and applies.
 */
#pragma once

#include "engine/PowerSettings.h"

#include <QStringList>

// Records what the engine asks of its power scheme; apply can be made to fail.
class FakePowerSettings : public PowerSettings
{
public:
    bool init() override { return initOk; }
    bool restore() override
    {
        calls << QStringLiteral("restore");
        return true;
    }
    bool apply() override
    {
        calls << QStringLiteral("apply");
        ++applies;
        return applyOk;
    }
    bool deleteScheme() override { return true; }
    void setDiskTimeout(int minutes) override
    {
        disk = minutes;
        calls << QStringLiteral("disk %1").arg(minutes);
    }
    void setMonitorTimeout(int minutes) override
    {
        monitor = minutes;
        calls << QStringLiteral("monitor %1").arg(minutes);
    }
    void setIdleTimeout(int minutes) override
    {
        idle = minutes;
        calls << QStringLiteral("idle %1").arg(minutes);
    }
    void setShutdownAction() override
    {
        // Within this fake, 4 marks shutdown and 3 hibernate; isIdleActionShutdown compares
        // against 4.
        action = 4;
        calls << QStringLiteral("shutdown");
    }
    void setHibernateAction() override
    {
        action = 3;
        calls << QStringLiteral("hibernate");
    }
    int getIdleSeconds() override { return idleSeconds; }
    bool isIdleActionShutdown() override { return action == 4; }

    bool initOk = true;
    bool applyOk = true;
    int applies = 0;
    // -1 means the engine never set this timeout.
    int disk = -1;
    int monitor = -1;
    int idle = -1;
    int action = 0;
    int idleSeconds = 0;
    QStringList calls;
};
