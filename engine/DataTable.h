#pragma once

#include "engine/WattPair.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

// One device power table: rows of a regular expression and a watt pair. A
// device text takes the first row whose pattern matches the whole text.
class DataTable
{
public:
    DataTable();
    virtual ~DataTable();

    // Writes the first matching row's watts through the non-null pointers;
    // false (nothing written) when no row matches.
    bool lookup(const QString &text, int *low = nullptr, int *high = nullptr) const;
    // Appends a row unless an existing row already matches the pattern's own
    // text, which is why specific rows must come before general ones.
    bool add(const char *pattern, int low, int high);

    void setName(const char *tableName);
    const char *tableName() const { return name; }
    int rowCount() const { return patterns.size(); }
    QString pattern(int row) const { return patterns.at(row); }
    WattPair rowWatts(int row) const { return watts.at(row); }

private:
    char name[10];
    QVector<QString> patterns;
    QVector<WattPair> watts;
    // Parallel to patterns: each row's expression, compiled by Qt on its first
    // match and kept, and the literal runs that any text it matches contains
    // in order, so most rows are ruled out without running (or compiling) them.
    struct Compiled
    {
        QRegularExpression expression;
        QStringList literals;
        bool filtered;
    };
    QVector<Compiled> compiled;
};
