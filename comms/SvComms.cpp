#include "comms/SvComms.h"

#include "comms/Md5.h"
#include "engine/EngineData.h"
#include "engine/StatCalc.h"
#include "engine/SvEngine.h"
#include "skin/mbox.h"

#include <QApplication>
#include <QDateTime>
#include <QStringList>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

namespace {

const wchar_t *const Agent = L"Solvane";
const wchar_t *const LoginWithStoredId = L"/client/clientLogin?username=%s&password=%S&clientId=%s";
const wchar_t *const LoginWithoutId = L"/client/clientLogin?username=%s&password=%S";

// Buffer limits, in characters (bytes for 8-bit text), terminator not counted.
const int MaxText = 255;
const int MaxFigure = 39;
// Room for the identifier the transport reads from the machine (at most 129 characters).
const int StoredIdSize = 260;
const int DigestDigits = 32;

// Whether a template's conversions are exactly `expected`, in order: 's' and 'S' stand for
// themselves, 'n' for "%d" or "%i"; "%%" may stand anywhere. Anything else would have the
// formatter read arguments that are not there.
template <typename Char> bool conversionsAre(const Char *text, const char *expected)
{
    for (; *text; ++text) {
        if (*text != '%')
            continue;
        ++text;
        if (*text == '%')
            continue;
        const char want = *expected;
        const bool fits = want == 'n' ? (*text == 'd' || *text == 'i') : (want && *text == want);
        if (!fits)
            return false;
        ++expected;
    }
    return *expected == 0;
}

// Names with characters that mean something in a query or a form body, or that are not
// printable ASCII, would reach the server as another name: those characters go as %XX of
// their Latin-1 byte. Other names stay exactly as typed.
QByteArray encodeUserName(const QString &user)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : user.toLatin1()) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7f || b == '&' || b == '=' || b == '?' || b == '#' || b == '%' ||
            b == '+') {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

// Truncated toward zero, clamped to the int range first so the conversion is defined.
int truncateToInt(double value)
{
    const double low = std::numeric_limits<int>::min();
    const double high = std::numeric_limits<int>::max();
    return static_cast<int>(value < low ? low : (value > high ? high : value));
}

// "%0.12f" with "." as the decimal point whatever the C locale says (Qt sets the user's
// locale on Linux; the server reads "."). printf itself, for its exact digits and rounding.
QByteArray fixedFigure(double value)
{
    char text[512];
    const int length = std::snprintf(text, sizeof text, "%0.12f", value);
    if (length < 0 || length >= int(sizeof text))
        return {};
    QByteArray figure(text, length);
    const char *point = std::localeconv()->decimal_point;
    if (point && *point && qstrcmp(point, ".") != 0)
        figure.replace(point, ".");
    return figure;
}

void showMessage(const QString &text)
{
    mbox box(QApplication::activeWindow(), "%s", text.toLatin1().constData());
    box.exec();
}

} // namespace

SvComms::SvComms(SvEngine *engine) : QObject(nullptr), state(Idle), engine(engine)
{
    connect(&http, &BaseHTTP::requestStarted, this, &SvComms::onRequestStarted);
    connect(&http, &BaseHTTP::requestCompleted, this, &SvComms::onRequestFinished);
    connect(&http, &BaseHTTP::finishedData, this, &SvComms::onFinishedData);
}

SvComms::~SvComms() = default;

void SvComms::setEngine(SvEngine *engine)
{
    this->engine = engine;
}

bool SvComms::login(const QString &user, const QString &password, bool silent)
{
    QByteArray bytes = password.toLatin1();
    bytes.truncate(static_cast<int>(qstrlen(bytes.constData())));
    // An over-long password leaves the digest empty, which loginPath refuses.
    char digest[DigestDigits + 1] = {};
    if (bytes.size() <= MaxText)
        encodePassword(bytes, digest, sizeof digest);

    // Every limit is checked before anything is queued: the completion of a queued set-host
    // would answer for a login that was never sent, and a refused login must leave the awaited
    // reply as it was.
    const std::wstring path = loginPath(user, digest);
    if (!path.empty()) {
        if (!connectToServer(engine->getServer(), engine->getPort())) {
            if (!silent)
                showMessage(QStringLiteral("Error: Could not connect to server!"));
            return false;
        }
        if (sendLogin(path))
            return true;
    }
    if (!silent)
        showMessage(QObject::tr("Failed to send login details"));
    return false;
}

bool SvComms::sendStats(const QString &user)
{
    const double powerSaved = engine->getPowerSaved();
    const bool addMySavings = engine->getAddMySavings();
    const double kWh = addMySavings ? powerSaved - engine->getLastSentStats(user) : -1.0;
    const double kWhLocal = powerSaved - engine->getLastLocalStats();

    // Refused before the last-upload totals move on, so no kWh are lost.
    if (statsPath(user, kWh, kWhLocal).isEmpty())
        return false;
    if (!connectToServer(engine->getServer(), engine->getPort()))
        return false;

    // Moved on now, not on the reply: a failed upload does not send these kWh again.
    if (addMySavings)
        engine->setLastSentStats(user, powerSaved);
    engine->setLastLocalStats(powerSaved);
    return sendStatsRequest(user, kWh, kWhLocal);
}

void SvComms::onRequestStarted(int) {}

void SvComms::onRequestFinished(bool error, int, QString &value)
{
    switch (state) {
    case LoginSent: {
        const int id = value.toInt(nullptr, 10);
        // Idle before the signal: its receiver starts the upload, which sets StatsSent.
        if (error || id < 1) {
            state = Idle;
            emit loginFailed();
            return;
        }
        engine->setClientId(id);
        state = Idle;
        emit loginSucceeded();
        return;
    }
    case StatsSent: {
        // The state stays StatsSent, so a reply arriving after its time-out is still read.
        if (error) {
            emit errorSendingStats();
            return;
        }
        const QStringList fields = value.split(QLatin1Char(','));
        if (fields.size() < 4) {
            emit errorSendingStats();
            return;
        }
        const double accountPower = readKWh(fields.at(0));
        const double rank = readFigure(fields.at(1));
        const double count = readFigure(fields.at(2));
        const double powerLocal = readKWh(fields.at(3));
        engine->setAccountPower(accountPower);
        engine->setAccountRank(truncateToInt(rank));
        engine->setAccountPCCount(truncateToInt(count));
        engine->setLastSentStatsTime(engine->getUser(),
                                     QDateTime::currentDateTime().toString(Qt::TextDate));
        engine->setPowerSaved(powerLocal);
        engine->setTreesSaved(kWhToTrees(powerLocal));
        engine->setOilSaved(kWhToOil(powerLocal));
        emit sendStatsSuccess(accountPower, rank, count, powerLocal);
        return;
    }
    default:
        return;
    }
}

void SvComms::onFinishedData() {}

void SvComms::encodePassword(const QByteArray &password, char *out, int size)
{
    unsigned char digest[16];
    md5Digest(password.constData(), static_cast<size_t>(password.size()), digest);
    digestToHex(digest, out, static_cast<size_t>(size));
}

bool SvComms::connectToServer(const QString &host, int port)
{
    if (host.size() > MaxText)
        return false;
    // toWCharArray writes at most host.size() characters (UTF-16 or fewer UCS-4).
    wchar_t buffer[MaxText + 1] = {};
    host.toWCharArray(buffer);
    return http.openConnection(buffer, port, Agent) != 0;
}

std::wstring SvComms::loginPath(const QString &user, const char *digest)
{
    const std::wstring name = QString::fromLatin1(encodeUserName(user)).toStdWString();
    if (qstrlen(digest) != DigestDigits || name.size() > size_t(MaxText))
        return {};

    wchar_t stored[StoredIdSize] = {};
    if (!http.getStoredClientId(stored, StoredIdSize))
        stored[0] = 0;
    stored[StoredIdSize - 1] = 0;

    wchar_t path[MaxText + 1] = {};
    int length = 0;
    if (engine->getClientId() != 0) {
        std::wstring format = engine->getUrlLogin().toStdWString();
        // The default stands in for a template whose conversions do not fit.
        if (!conversionsAre(format.c_str(), "sSn"))
            format = QString::fromLatin1(DefaultUrlLogin).toStdWString();
        length = formatWide(path, MaxText + 1, format.c_str(), name.c_str(), digest,
                            engine->getClientId());
    } else if (stored[0] != 0) {
        length = formatWide(path, MaxText + 1, LoginWithStoredId, name.c_str(), digest, stored);
    } else {
        length = formatWide(path, MaxText + 1, LoginWithoutId, name.c_str(), digest);
    }
    // A path that did not fit is refused rather than sent cut short.
    if (length <= 0 || length > MaxText)
        return {};
    return std::wstring(path, size_t(length));
}

bool SvComms::sendLogin(const std::wstring &path)
{
    state = LoginSent;
    return http.sendRequest(path.c_str(), L"GET") != 0;
}

bool SvComms::sendStatsRequest(const QString &user, double kWh, double kWhLocal)
{
    state = StatsSent;
    const std::wstring path = QString::fromLatin1(statsPath(user, kWh, kWhLocal)).toStdWString();
    return !path.empty() && http.sendRequest(path.c_str(), L"POST") != 0;
}

QByteArray SvComms::statsPath(const QString &user, double kWh, double kWhLocal) const
{
    QByteArray format = engine->getUrlStats().toLatin1();
    if (!conversionsAre(format.constData(), "ssns"))
        format = DefaultUrlStats;

    const QByteArray kWhText = fixedFigure(kWh);
    const QByteArray kWhLocalText = fixedFigure(kWhLocal);
    const QByteArray name = encodeUserName(user);
    if (kWhText.isEmpty() || kWhText.size() > MaxFigure || kWhLocalText.isEmpty() ||
        kWhLocalText.size() > MaxFigure)
        return {};

    // The format holds only the checked conversions, so the arguments match it.
    char path[MaxText + 1];
    const int length =
        std::snprintf(path, sizeof path, format.constData(), name.constData(), kWhText.constData(),
                      engine->getClientId(), kWhLocalText.constData());
    if (length < 0 || length > MaxText)
        return {};
    return QByteArray(path, length);
}

int SvComms::formatWide(wchar_t *buffer, int size, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = 0;
    auto put = [&](wchar_t c) {
        if (length < size - 1)
            buffer[length] = c;
        ++length;
    };
    for (const wchar_t *p = format; *p; ++p) {
        if (*p != L'%') {
            put(*p);
            continue;
        }
        switch (p[1]) {
        case L'%':
            put(L'%');
            ++p;
            break;
        case L's':
            for (const wchar_t *s = va_arg(args, const wchar_t *); s && *s; ++s)
                put(*s);
            ++p;
            break;
        case L'S':
            for (const char *s = va_arg(args, const char *); s && *s; ++s)
                put(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
            ++p;
            break;
        case L'd':
        case L'i': {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", va_arg(args, int));
            for (const char *s = digits; *s; ++s)
                put(static_cast<wchar_t>(*s));
            ++p;
            break;
        }
        default:
            // Not a conversion this formatter knows: kept as it stands, no argument read.
            put(L'%');
            break;
        }
    }
    va_end(args);
    if (size > 0)
        buffer[length < size ? length : size - 1] = 0;
    return length;
}
