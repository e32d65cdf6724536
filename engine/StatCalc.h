#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class SvEngine;

double kWhToTrees(double kWh);
double kWhToOil(double kWh);
// A figure as the settings file writes it: printf's "%.12g", 12 significant digits, with "."
// whatever the locale.
QString figureText(double value);
// A figure of a server reply or the settings file: text that is no finite number reads as 0.
double readFigure(const QString &text);
// A kWh total as a server reply or the settings file gives it. Text that is no finite number,
// and a figure whose written form (figureText) is 5e24 or more in magnitude, reads as 0: an
// upload sends the difference of two totals in at most 39 characters of "%0.12f", which fits
// while both stay below that. The limit holds for the written form, not the figure itself,
// so that a total read here is saved as a text the next load reads back: a figure just below
// 5e24 that 12 digits round up to it is refused at once, not after the next save.
double readKWh(const QString &text);

// The savings clock: once a second turns the user's idle time into saved energy, and
// records the moment, saves and shuts down when the idle time reaches the PC-off time.
class StatCalc : public QObject
{
    Q_OBJECT

public:
    StatCalc();
    ~StatCalc() override;

    void start(SvEngine *engine);
    void setMonitorOffSeconds(int seconds);
    void setDiskOffSeconds(int seconds);
    void setPCOffSeconds(int seconds);

public slots:
    void onOneSecondTimeout();

private:
    QTimer timer;
    SvEngine *engine;
    int monitorOffSeconds;
    int diskOffSeconds;
    int pcOffSeconds;
};
