/*
 * Keeps the engine's settings in a per-user file that holds Base64 of an XML document with five
 * sections: general, adv, myaccount, communication and sys. open must come first, with forWriting
 * chosen for save and not for load. save rebuilds the DOM from the engine's getters through the
 * save* methods; each value goes through setAttribute, which records the attribute order that
 * serialise writes before QSaveFile commits. load decodes and parses the file, then hands each
 * known section to its load* method, which uses fallbacks for missing attributes. Per-user maps in
 * sys use escaped user names as attribute names, and load unescapes them.
 */
#include "engine/SettingsFile.h"

#include "engine/Clock.h"
#include "engine/EngineData.h"
#include "engine/StatCalc.h"
#include "engine/SvEngine.h"
#include "engine/win32/Win32DataProtection.h"

#include <QDir>
#include <QDomAttr>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdlib>

namespace {

// QSaveFile writes its temporaries beside this name with a six-character suffix, which
// removeStaleTemporaries matches.
const char *const kFileName = "userData.dat";
// Hours in 24-hour form even with the am/pm marker: 14:05:09.123 is written as "140509123pm".
const char *const kTimeFormat = "HHmmsszzzap";
const char *const kDateTimeFormat = "ddMMyyyyHHmmsszzzap";

// Text forms of the values.

QString intText(int value)
{
    return QString::number(value);
}

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString timeText(const QTime &time)
{
    return time.isValid() ? time.toString(QLatin1String(kTimeFormat)) : QString();
}

QString dateTimeText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(QLatin1String(kDateTimeFormat)) : QString();
}

int readInt(const QString &text)
{
    // Any text that is not a whole decimal int reads as 0, for example "" or "12a".
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

bool readFlag(const QString &text)
{
    // Any nonzero int is true, so "2" reads as true, while "yes" reads as false because it parses
    // to 0.
    return readInt(text) != 0;
}

QTime readTime(const QString &text)
{
    // Empty text gives an invalid QTime, which timeText writes back as empty text.
    return QTime::fromString(text, QLatin1String(kTimeFormat));
}

QDateTime readDateTime(const QString &text)
{
    return QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
}

QString attribute(const QDomElement &section, const char *name, const QString &fallback)
{
    const QString key = QLatin1String(name);
    // The fallback applies only when the attribute is absent; a present but empty attribute
    // returns empty text.
    return section.hasAttribute(key) ? section.attribute(key) : fallback;
}

// XML 1.0 cannot carry most control characters, U+FFFE, U+FFFF or lone surrogates; a
// value holding one would make the whole file unreadable, so they are dropped.
QString xmlSafe(const QString &value)
{
    QString out;
    out.reserve(value.size());
    const int n = value.size();
    for (int i = 0; i < n; ++i) {
        const char16_t c = value.at(i).unicode();
        // A well-formed surrogate pair is copied whole, and a high surrogate without a following
        // low one is dropped.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(value.at(i + 1).unicode())) {
                out.append(value.at(i));
                out.append(value.at(++i));
            }
            continue;
        }
        // A low surrogate reached here has no high surrogate before it, so it is dropped.
        if (QChar::isLowSurrogate(c))
            continue;
        // Tab, LF and CR stay. For example, "a\x01b" becomes "ab".
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            continue;
        out.append(value.at(i));
    }
    return out;
}

// Attribute values escaped as the DOM writes them.
QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar ch : value) {
        switch (ch.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        // Whitespace is written as character references because an XML reader normalises literal
        // tab, LF and CR in attribute values to spaces.
        case '\t':
            out += QLatin1String("&#x9;");
            break;
        case '\n':
            out += QLatin1String("&#xa;");
            break;
        case '\r':
            out += QLatin1String("&#xd;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// XML 1.0 fifth edition; Qt's reader also refuses U+FEFF at the start of a name.
bool isNameStartChar(uint c)
{
    // ':' is not accepted, so a user name containing a colon is escaped.
    return c != 0xFEFF && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
                           (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
                           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
                           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
                           (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
                           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF));
}

bool isNameChar(uint c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

const QRegularExpression &escapeSequence()
{
    // Four hex digits between "_x" and "_", the form escapedUnit writes and unescapeName reads.
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    return re;
}

bool standsAsName(const QString &name)
{
    // A name beginning with "xml" in any case is reserved in XML.
    if (name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    // A name that already contains something like "_x0041_" cannot stand as it is, because
    // unescapeName would read it back as "A".
    if (name.contains(escapeSequence()))
        return false;
    // Code units, not toUcs4: that would turn a lone surrogate into U+FFFD, a name char.
    const int n = name.size();
    for (int i = 0; i < n; ++i) {
        const bool first = i == 0;
        uint c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(name.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), name.at(++i).unicode());
        else if (QChar::isSurrogate(c))
            return false;
        if (!(first ? isNameStartChar(c) : isNameChar(c)))
            return false;
    }
    return true;
}

QString escapedUnit(char16_t unit)
{
    // One UTF-16 unit as four upper-case hex digits: a space (0x20) becomes "_x0020_".
    return QStringLiteral("_x") +
           QString::number(uint(unit), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
           QLatin1Char('_');
}

// A user name as an attribute name: a plain XML name stands as it is; any other name
// has each character that cannot stand (and every "_" before an "x") as _xHHHH_.
QString escapeName(const QString &name)
{
    // Example: "J_x 1" does not stand because of the space. "_" before "x" becomes "_x005F_", the
    // space becomes "_x0020_", and the result is "J_x005F_x_x0020_1", which unescapeName turns
    // back into "J_x 1".
    if (standsAsName(name))
        return name;
    QString out;
    const int n = name.size();
    for (int i = 0; i < n; ++i) {
        const char16_t c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            const uint cp = QChar::surrogateToUcs4(c, name.at(i + 1).unicode());
            // Every pass appends to out, so out is empty only at the first character, which must
            // be a name-start character.
            if (isNameChar(cp) && (!out.isEmpty() || isNameStartChar(cp))) {
                out += name.at(i);
                out += name.at(++i);
                continue;
            }
            // An unsuitable pair is escaped as two units; unescapeName restores each unit
            // separately, rebuilding the pair.
            out += escapedUnit(c);
            out += escapedUnit(name.at(++i).unicode());
            continue;
        }
        const bool first = out.isEmpty();
        bool stands = !QChar::isSurrogate(c) && (first ? isNameStartChar(c) : isNameChar(c));
        // Without this, a user name that literally contains "_x0041_" would read back as "A".
        if (c == '_' && i + 1 < n && name.at(i + 1) == QLatin1Char('x'))
            stands = false;
        // "xml" in any case may not begin a name.
        if (first && (c == 'x' || c == 'X'))
            stands = false;
        // A name starting with a digit is escaped at its first character: "1abc" becomes
        // "_x0031_abc".
        out += stands ? QString(name.at(i)) : escapedUnit(c);
    }
    return out;
}

// Qt's XML reader (6.4) takes back attribute names of at most this many UTF-16 code units;
// a longer one makes the whole file unreadable, or reads back as another name.
const int kLongestName = 4096;

// A user's attribute name in the per-user elements, or the empty text for an entry that is
// not written: an empty user name, or one whose escaped form the reader could not take back.
QString entryName(const QString &user)
{
    // Empty user names are never written.
    if (user.isEmpty())
        return QString();
    const QString name = escapeName(user);
    // The length is checked after escaping: 1000 spaces escape to 7000 units, so that entry is
    // skipped.
    return name.size() <= kLongestName ? name : QString();
}

QString unescapeName(const QString &name)
{
    // Names without "_x" cannot hold an escape sequence, so they return unchanged.
    if (!name.contains(QLatin1String("_x")))
        return name;
    QString out;
    int pos = 0;
    QRegularExpressionMatchIterator it = escapeSequence().globalMatch(name);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(name).mid(pos, m.capturedStart() - pos);
        // Four hex digits always fit in one UTF-16 unit.
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        pos = m.capturedEnd();
    }
    out += QStringView(name).mid(pos);
    return out;
}

// The password in the operating system's per-user protection, as Base64 text.
QString protectPassword(const QString &password)
{
    // An empty password is stored as an empty attribute.
    if (password.isEmpty())
        return QString();
    // The protected blob is arbitrary bytes, which XML text cannot hold, so it is stored as
    // Base64.
    return QString::fromLatin1(Win32DataProtection::protect(password.toUtf8()).toBase64());
}

QString unprotectPassword(const QString &text)
{
    const QByteArray blob = QByteArray::fromBase64(text.toLatin1());
    // An empty or undecodable attribute gives an empty password.
    if (blob.isEmpty())
        return QString();
    return QString::fromUtf8(Win32DataProtection::unprotect(blob));
}

// A save killed before its rename leaves its temporary file beside the settings file.
void removeStaleTemporaries(const QString &folder)
{
    // Anchored, so userData.dat itself and any other names are left in place.
    static const QRegularExpression temporary(QStringLiteral("^userData\\.dat\\.[A-Za-z0-9]{6}$"));
    QDir dir(folder);
    const QStringList names = dir.entryList(QStringList() << QStringLiteral("userData.dat.*"),
                                            QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (temporary.match(name).hasMatch())
            dir.remove(name);
    }
}

} // namespace

// The DOM's own text of the element without its children, <tag a="…" b="…"/>, names each
// attribute once in one pass; it escapes every quote in a value, so the parts between quotes
// alternate between " name=" and a value. (Reading that text with QXmlStreamReader would be
// exact too, but its check for repeated names is quadratic itself.)
QList<QDomAttr> attributesOf(QDomElement element)
{
    QString text;
    QTextStream stream(&text);
    // A shallow clone drops the children, so only the element's own start tag is written.
    element.cloneNode(false).save(stream, 0);
    stream.flush();
    // For `<e a="1" b="2"/>` the parts are "<e a=", "1", " b=", "2" and "/>"; even parts end in a
    // name and "=", odd parts are values.
    const QStringList parts = text.split(QLatin1Char('"'));
    QList<QDomAttr> attributes;
    attributes.reserve(parts.size() / 2);
    // The condition stops before the final part, which holds no name.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringView part = parts.at(i);
        // For " b=", the text after the last space is "b=", and chopping the "=" leaves "b".
        const QStringView name = part.sliced(part.lastIndexOf(QLatin1Char(' ')) + 1).chopped(1);
        attributes.append(element.attributeNode(name.toString()));
    }
    return attributes;
}

QString joinList(const QStringList &list)
{
    return list.join(QLatin1String(", "));
}

SettingsFile::SettingsFile() : owner(nullptr) {}

SettingsFile::~SettingsFile()
{
    close();
}

QString SettingsFile::filePath()
{
    // filePath creates the folder before returning the path.
    const QString home = QDir::homePath();
    QDir dir(home);
    if (!dir.exists(QStringLiteral(".Solvane")))
        dir.mkdir(QStringLiteral(".Solvane"));
    return home + QStringLiteral("/.Solvane/");
}

bool SettingsFile::open(bool forWriting)
{
    // A file already open is closed first, so an unfinished write is discarded.
    close();
    const QString folder = filePath();
    if (forWriting) {
        // Temporaries are cleared before a new save creates its own.
        removeStaleTemporaries(folder);
        newFile.setFileName(folder + QLatin1String(kFileName));
        return newFile.open(QIODevice::WriteOnly);
    }
    file.setFileName(folder + QLatin1String(kFileName));
    return file.open(QIODevice::ReadOnly);
}

void SettingsFile::close()
{
    if (file.isOpen())
        file.close();
    if (newFile.isOpen()) {
        // Not saved: leave the old file as it was.
        newFile.cancelWriting();
        newFile.commit();
    }
}

bool SettingsFile::save(SvEngine *engine)
{
    if (!newFile.isOpen())
        return false;
    // A null engine falls back to owner; when both are null, nothing is written.
    if (!engine)
        engine = owner;
    if (!engine)
        return false;

    // The order list is cleared along with the document so that elements from an earlier save do
    // not carry over.
    document.clear();
    attributeOrder.clear();
    QDomElement root = document.createElement(QStringLiteral("solvane"));
    document.appendChild(root);
    // The call order fixes the order of the sections in the file.
    saveGeneral(root, engine);
    saveAdv(root, engine);
    saveMyAccount(root, engine);
    saveCommunication(root, engine);
    saveSys(root, engine);

    // serialise is used rather than the DOM's own text so that attributes keep the order
    // setAttribute recorded.
    const QByteArray text = serialise().toBase64();
    // On a short write, the temporary is discarded and the old file stays as it was.
    if (newFile.write(text) != text.size()) {
        newFile.cancelWriting();
        newFile.commit();
        return false;
    }
    return newFile.commit();
}

bool SettingsFile::load(SvEngine *engine)
{
    if (!file.isOpen())
        return false;
    if (!engine)
        engine = owner;
    if (!engine)
        return false;

    const QByteArray xml = QByteArray::fromBase64(file.readAll());
    document.clear();
    // A parse failure returns before any setter runs, so the engine keeps its values.
    if (!document.setContent(xml, false))
        return false;

    const QDomElement root = document.documentElement();
    // Unknown sections are skipped. A missing section leaves the engine's values as they are, and
    // a repeated section is loaded again.
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement section = node.toElement();
        const QString name = section.tagName();
        if (name == QLatin1String("general"))
            loadGeneral(section, engine);
        else if (name == QLatin1String("adv"))
            loadAdv(section, engine);
        else if (name == QLatin1String("myaccount"))
            loadMyAccount(section, engine);
        else if (name == QLatin1String("sys"))
            loadSys(section, engine);
        else if (name == QLatin1String("communication"))
            loadCommunication(section, engine);
    }
    return true;
}

void SettingsFile::setAttribute(QDomElement &element, const QString &name, const QString &value)
{
    // A name set before keeps its place. The element's own hash tells at once; searching the
    // list of names made saving quadratic.
    const bool known = element.hasAttribute(name);
    // The value is cleaned by xmlSafe before it is stored, so the DOM never holds a character that
    // XML cannot carry.
    element.setAttribute(name, xmlSafe(value));
    if (known)
        return;
    // The search runs over elements, not names: one entry per element, compared by node identity.
    for (auto &entry : attributeOrder) {
        if (entry.first == element) {
            entry.second.append(name);
            return;
        }
    }
    attributeOrder.append(qMakePair(element, QStringList() << name));
}

void SettingsFile::saveGeneral(QDomElement &root, SvEngine *engine)
{
    QDomElement e = document.createElement(QStringLiteral("general"));
    setAttribute(e, QStringLiteral("mode"), intText(engine->getMode()));
    setAttribute(e, QStringLiteral("trees"), figureText(engine->getTreesSaved()));
    setAttribute(e, QStringLiteral("oil"), figureText(engine->getOilSaved()));
    setAttribute(e, QStringLiteral("power"), figureText(engine->getPowerSaved()));
    root.appendChild(e);
}

void SettingsFile::saveAdv(QDomElement &root, SvEngine *engine)
{
    QDomElement e = document.createElement(QStringLiteral("adv"));
    setAttribute(e, QStringLiteral("monitorofftime"), intText(engine->getMonitorOffTime()));
    setAttribute(e, QStringLiteral("diskofftime"), intText(engine->getDiskOffTime()));
    // The stored time uses the same unit that pcoffinminutes records.
    setAttribute(
        e, QStringLiteral("pcofftime"),
        intText(engine->getPCOffController()->getConfiguredTime(engine->isPCOffInMinutes())));
    setAttribute(e, QStringLiteral("monitoroffinminutes"),
                 flagText(engine->isMonitorOffInMinutes()));
    setAttribute(e, QStringLiteral("diskoffinminutes"), flagText(engine->isDiskOffInMinutes()));
    setAttribute(e, QStringLiteral("pcoffinminutes"), flagText(engine->isPCOffInMinutes()));
    setAttribute(e, QStringLiteral("pcoffoption"), intText(engine->getPCOffOption()));
    // An invalid time is written as an empty attribute.
    setAttribute(e, QStringLiteral("noshutdownbefore"), timeText(engine->getNoShutdownBefore()));
    setAttribute(e, QStringLiteral("noshutdownif"), joinList(engine->getNoShutdownIf()));
    root.appendChild(e);
}

void SettingsFile::saveMyAccount(QDomElement &root, SvEngine *engine)
{
    QDomElement e = document.createElement(QStringLiteral("myaccount"));
    setAttribute(e, QStringLiteral("user"), engine->getUser());
    // Only the protected form of the password is written.
    setAttribute(e, QStringLiteral("protectedpassword"), protectPassword(engine->getPassword()));
    setAttribute(e, QStringLiteral("addmysavings"), flagText(engine->getAddMySavings()));
    setAttribute(e, QStringLiteral("accountrank"), intText(engine->getAccountRank()));
    setAttribute(e, QStringLiteral("accountpccount"), intText(engine->getAccountPCCount()));
    setAttribute(e, QStringLiteral("accounttrees"), figureText(engine->getAccountTrees()));
    setAttribute(e, QStringLiteral("accountoil"), figureText(engine->getAccountOil()));
    setAttribute(e, QStringLiteral("accountpower"), figureText(engine->getAccountPower()));
    root.appendChild(e);
}

void SettingsFile::saveCommunication(QDomElement &root, SvEngine *engine)
{
    QDomElement e = document.createElement(QStringLiteral("communication"));
    setAttribute(e, QStringLiteral("url_login"), engine->getUrlLogin());
    setAttribute(e, QStringLiteral("url_stats"), engine->getUrlStats());
    root.appendChild(e);
}

void SettingsFile::saveSys(QDomElement &root, SvEngine *engine)
{
    QDomElement e = document.createElement(QStringLiteral("sys"));
    setAttribute(e, QStringLiteral("lastShutdown"), dateTimeText(engine->getLastShutdown()));
    setAttribute(e, QStringLiteral("lastLocalStats"), figureText(engine->getLastLocalStats()));

    QDomElement stats = document.createElement(QStringLiteral("lastSentStats"));
    const QMap<QString, double> &kWh = engine->getLastSentStatsMap();
    // QMap iterates in key order, so users are written sorted by name.
    for (auto it = kWh.cbegin(); it != kWh.cend(); ++it) {
        const QString name = entryName(it.key());
        // Users whose escaped name is empty or too long are left out of the file.
        if (!name.isEmpty())
            setAttribute(stats, name, figureText(it.value()));
    }
    e.appendChild(stats);

    QDomElement times = document.createElement(QStringLiteral("lastSentStatsTime"));
    const QMap<QString, QString> &sent = engine->getLastSentStatsTimeMap();
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const QString name = entryName(it.key());
        if (!name.isEmpty())
            setAttribute(times, name, it.value());
    }
    e.appendChild(times);
    root.appendChild(e);
}

void SettingsFile::loadGeneral(const QDomElement &section, SvEngine *engine)
{
    engine->setMode(readInt(attribute(section, "mode", intText(DefaultMode))));
    engine->setTreesSaved(readFigure(attribute(section, "trees", QStringLiteral("0"))));
    engine->setOilSaved(readFigure(attribute(section, "oil", QStringLiteral("0"))));
    engine->setPowerSaved(readKWh(attribute(section, "power", QStringLiteral("0"))));
}

void SettingsFile::loadAdv(const QDomElement &section, SvEngine *engine)
{
    // Missing attributes take their values from the default mode's preset.
    const Preset &fallback = presets[DefaultMode];
    engine->setMonitorOffTime(
        readInt(attribute(section, "monitorofftime", intText(fallback.monitorOff.time))),
        readFlag(
            attribute(section, "monitoroffinminutes", flagText(fallback.monitorOff.inMinutes))));
    engine->setDiskOffTime(
        readInt(attribute(section, "diskofftime", intText(fallback.diskOff.time))),
        readFlag(attribute(section, "diskoffinminutes", flagText(fallback.diskOff.inMinutes))));
    engine->setPCOffTime(
        readInt(attribute(section, "pcofftime", intText(fallback.pcOff.time))),
        readFlag(attribute(section, "pcoffinminutes", flagText(fallback.pcOff.inMinutes))));
    engine->setPCOffOption(
        readInt(attribute(section, "pcoffoption", intText(fallback.pcOffOption))));
    // An absent attribute means the current time; a present but empty attribute reads as an
    // invalid QTime.
    if (section.hasAttribute(QStringLiteral("noshutdownbefore")))
        engine->setNoShutdownBefore(
            readTime(section.attribute(QStringLiteral("noshutdownbefore"))));
    else
        engine->setNoShutdownBefore(Clock::currentTime());
    engine->setNoShutdownIf(attribute(section, "noshutdownif", QString()));
}

void SettingsFile::loadMyAccount(const QDomElement &section, SvEngine *engine)
{
    engine->setUser(attribute(section, "user", QLatin1String(DefaultUser)));
    // The protected form wins. A plain "password" attribute is read only when it is absent, and
    // save never writes that plain attribute.
    if (section.hasAttribute(QStringLiteral("protectedpassword")))
        engine->setPassword(
            unprotectPassword(section.attribute(QStringLiteral("protectedpassword"))));
    else
        engine->setPassword(attribute(section, "password", QString()));
    engine->setAddMySavings(
        readFlag(attribute(section, "addmysavings", flagText(DefaultAddMySavings))));
    engine->setAccountRank(readInt(attribute(section, "accountrank", QStringLiteral("0"))));
    engine->setAccountPCCount(readInt(attribute(section, "accountpccount", QStringLiteral("0"))));
    engine->setAccountTrees(readFigure(attribute(section, "accounttrees", QStringLiteral("0"))));
    engine->setAccountOil(readFigure(attribute(section, "accountoil", QStringLiteral("0"))));
    engine->setAccountPower(readKWh(attribute(section, "accountpower", QStringLiteral("0"))));
}

void SettingsFile::loadCommunication(const QDomElement &section, SvEngine *engine)
{
    engine->setUrlLogin(attribute(section, "url_login", QLatin1String(DefaultUrlLogin)));
    engine->setUrlStats(attribute(section, "url_stats", QLatin1String(DefaultUrlStats)));
}

void SettingsFile::loadSys(const QDomElement &section, SvEngine *engine)
{
    // A missing lastShutdown reads as an invalid QDateTime.
    engine->setLastShutdown(readDateTime(attribute(section, "lastShutdown", QString())));
    engine->setLastLocalStats(readKWh(attribute(section, "lastLocalStats", QStringLiteral("0"))));

    const QDomElement stats = section.firstChildElement(QStringLiteral("lastSentStats"));
    for (const QDomAttr &attr : attributesOf(stats))
        engine->setLastSentStats(unescapeName(attr.name()), readKWh(attr.value()));
    const QDomElement times = section.firstChildElement(QStringLiteral("lastSentStatsTime"));
    for (const QDomAttr &attr : attributesOf(times))
        engine->setLastSentStatsTime(unescapeName(attr.name()), attr.value());
}

QByteArray SettingsFile::serialise() const
{
    QString out;
    // Only element children are written, with no XML declaration.
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement())
            serialiseElement(out, node.toElement(), 0);
    }
    return out.toUtf8();
}

void SettingsFile::serialiseElement(QString &out, const QDomElement &element, int depth) const
{
    // Two spaces of indentation per level of depth.
    const QString indent(depth * 2, QLatin1Char(' '));
    out += indent + QLatin1Char('<') + element.tagName();
    // Only attributes recorded in attributeOrder are written, so one set on the DOM directly would
    // be missing from the file.
    for (const auto &entry : attributeOrder) {
        if (entry.first != element)
            continue;
        for (const QString &name : entry.second) {
            out += QLatin1Char(' ') + name + QLatin1String("=\"") +
                   escapeValue(element.attribute(name)) + QLatin1Char('"');
        }
        break;
    }
    QDomElement child = element.firstChildElement();
    // An element without child elements closes itself; text nodes are never written.
    if (child.isNull()) {
        out += QLatin1String("/>\n");
        return;
    }
    out += QLatin1String(">\n");
    for (; !child.isNull(); child = child.nextSiblingElement())
        serialiseElement(out, child, depth + 1);
    out += indent + QLatin1String("</") + element.tagName() + QLatin1String(">\n");
}
