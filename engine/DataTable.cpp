#include "engine/DataTable.h"

#include <QByteArray>

namespace {

// The literal runs that every text matching the whole pattern contains, in
// order. Only patterns made of plain characters, ".", "\." and the
// quantifiers ?, * and + are analysed; for any other construct the answer is
// false and the row is always run.
bool requiredLiterals(const QString &pattern, QStringList *runs)
{
    static const QString special = QStringLiteral("^$|()[]{}?*+");
    QString run;
    const auto flush = [&run, runs] {
        if (!run.isEmpty())
            runs->append(run);
        run.clear();
    };
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = pattern.at(i);
        bool literal = true;
        QChar value = c;
        if (c.isSurrogate()) {
            return false;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= size || pattern.at(i + 1) != QLatin1Char('.'))
                return false;
            ++i;
            value = QLatin1Char('.');
        } else if (special.contains(c)) {
            // Also a quantifier with no atom before it, or following another one.
            return false;
        } else if (c == QLatin1Char('.')) {
            literal = false;
        }
        const QChar next = i + 1 < size ? pattern.at(i + 1) : QChar();
        if (next == QLatin1Char('?') || next == QLatin1Char('*') || next == QLatin1Char('+')) {
            ++i;
            // "X+" holds at least one X right here; more may follow, ending the run.
            if (literal && next == QLatin1Char('+'))
                run += value;
            flush();
            continue;
        }
        if (literal)
            run += value;
        else
            flush();
    }
    flush();
    return true;
}

// Qt's expressions refuse a text that is not valid UTF-16, even for ".*". A malformed
// driver string must still match as it did character by character: each lone surrogate
// becomes U+FFFD, one character in its place.
QString withoutLoneSurrogates(const QString &text)
{
    if (text.isValidUtf16())
        return text;
    QString clean = text;
    const qsizetype size = clean.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = clean.at(i);
        if (c.isHighSurrogate() && i + 1 < size && clean.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            clean[i] = QChar::ReplacementCharacter;
    }
    return clean;
}

} // namespace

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
    // The literal pre-check and the expression see the same text.
    const QString clean = withoutLoneSurrogates(text);
    for (int i = 0; i < compiled.size(); ++i) {
        const Compiled &row = compiled.at(i);
        if (row.filtered) {
            qsizetype from = 0;
            for (const QString &literal : row.literals) {
                from = clean.indexOf(literal, from);
                if (from < 0)
                    break;
                from += literal.size();
            }
            if (from < 0)
                continue;
        }
        if (!row.expression.match(clean).hasMatch())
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
    Compiled row{QRegularExpression(QRegularExpression::anchoredPattern(text),
                                    QRegularExpression::DotMatchesEverythingOption),
                 {},
                 false};
    row.filtered = requiredLiterals(text, &row.literals);
    if (!row.filtered)
        row.literals.clear();
    compiled.append(row);
    patterns.append(text);
    watts.append(WattPair{low, high});
    return true;
}
