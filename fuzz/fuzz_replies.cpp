// The community server's replies as the client reads them: the input is the body of the login
// reply, then the bodies of statistics replies, each ended by a zero byte (the transport cuts
// a body there). Every reply after a successful login answers an upload; whatever a reply
// stored, the next upload must still be one the client can send.
#include "FuzzEnvironment.h"

#include "comms/SvComms.h"
#include "engine/SvEngine.h"

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

using FuzzEnvironment::fail;

const QString User = QStringLiteral("solvane");
const int MaxReplies = 16;

// Hands a reply body to the client as the transport does, without a network: requests are
// only queued, and this process never runs the event loop that would send them.
class ReplyClient : public SvComms
{
public:
    using SvComms::SvComms;
    void deliver(const QByteArray &body)
    {
        QString text = QString::fromLatin1(body);
        onRequestFinished(false, 200, text);
    }
};

// One engine for every run, never started: the client needs only its values.
SvEngine &engine()
{
    static SvEngine *e = [] {
        auto *made = new SvEngine;
        made->loadServerSettings();
        return made;
    }();
    return *e;
}

// The figures a run can change, back to those of a PC that never uploaded.
void resetFigures(SvEngine &e)
{
    // The registry store is written only when a login stored an identifier.
    if (e.getClientId() != 0)
        e.setClientId(0);
    e.setAddMySavings(true);
    e.setPowerSaved(0.0);
    e.setTreesSaved(0.0);
    e.setOilSaved(0.0);
    e.setLastLocalStats(0.0);
    e.setLastSentStats(User, 0.0);
    e.setAccountPower(0.0);
    e.setAccountRank(0);
    e.setAccountPCCount(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> replies =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))
            .split('\0')
            .mid(0, MaxReplies);
    SvEngine &e = engine();
    resetFigures(e);

    ReplyClient client(&e);
    bool signedIn = false;
    QObject::connect(&client, &SvComms::loginSucceeded, [&signedIn] { signedIn = true; });
    if (!client.login(User, QString(), true))
        fail("the login request was not queued");
    client.deliver(replies.value(0));
    if (!signedIn)
        return 0;

    for (qsizetype i = 1; i <= replies.size(); ++i) {
        if (!client.sendStats(User))
            fail("a statistics reply left a figure that no upload can carry");
        if (i < replies.size())
            client.deliver(replies.at(i));
        FuzzEnvironment::checkFigures(e);
    }
    return 0;
}
