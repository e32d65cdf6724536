#include "engine/DataTable.h"

#include <QByteArray>

DataTable::DataTable()
{
    name[0] = '\0';
}

DataTable::~DataTable() = default;

void DataTable::setName(const char *tableName)
{
    // Always zero-terminated: at most nine characters are kept.
    qstrncpy(name, tableName, sizeof name);
}

bool DataTable::lookup(const QString &text, int *low, int *high) const
{
    for (int i = 0; i < compiled.size(); ++i) {
        if (!compiled.at(i).match(text).hasMatch())
            continue;
        if (low)
            *low = watts.at(i).low;
        if (high)
            *high = watts.at(i).high;
        return true;
    }
    return false;
}

bool DataTable::add(const char *pattern, int low, int high)
{
    const QString text = QString::fromLatin1(pattern);
    if (lookup(text))
        return false;
    // Whole-text, case-sensitive matching where "." also matches line breaks,
    // as the tables' patterns were written for.
    compiled.append(QRegularExpression(QRegularExpression::anchoredPattern(text),
                                       QRegularExpression::DotMatchesEverythingOption));
    patterns.append(text);
    watts.append(WattPair{low, high});
    return true;
}
