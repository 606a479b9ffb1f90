#include "session_manager.h"

#include <QList>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Last: they define Bool, Status, True and False as macros.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <atomic>
#include <cstdlib>

using namespace Qt::StringLiterals;

// Everything of ICE's runs on a thread of its own: a client's Qt connects while its application
// is made, and waits for the answer, while the test may be waiting for the client's window.
struct SessionManager::Private
{
    // Where the client looks for ICE cookies, and finds none.
    QTemporaryDir authorityFolder;
    QThread thread;
    QObject *context = new QObject;
    int listenerCount = 0;
    IceListenObj *listeners = nullptr;
    // The one client: its connection and what it has said.
    IceConn ice = nullptr;
    QSocketNotifier *messages = nullptr;
    SmsConn client = nullptr;
    std::atomic<bool> registered = false;
    std::atomic<int> savesDone = 0;
    std::atomic<bool> closed = false;

    // Runs `work` on the thread and returns once it has run.
    template<typename Work>
    void onThread(Work work)
    {
        QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
    }
    void listen();
    void accept(IceListenObj listener);
    void processMessages();
    void drop();
};

namespace {

// Every host is let in: the listener is the test's, for the test's own client.
Bool anyHost(char *)
{
    return True;
}

// A connection that breaks is dropped where it is processed; ICE's default would exit().
void ignoreIoError(IceConn) { }

SessionManager::Private *managerOf(SmPointer data)
{
    return static_cast<SessionManager::Private *>(data);
}

Status registerClient(SmsConn client, SmPointer data, char *previousId)
{
    char *id = SmsGenerateClientID(client);
    const Status replied = SmsRegisterClientReply(client, id);
    std::free(id);
    std::free(previousId);
    managerOf(data)->registered = true;
    // What XSMP asks of a manager for a client that is new to the session.
    SmsSaveYourself(client, SmSaveLocal, False, SmInteractStyleNone, False);
    return replied;
}

void grantInteraction(SmsConn client, SmPointer, int)
{
    SmsInteract(client);
}

void interactDone(SmsConn, SmPointer, Bool) { }

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) { }

void phase2Request(SmsConn client, SmPointer)
{
    SmsSaveYourselfPhase2(client);
}

void saveYourselfDone(SmsConn, SmPointer data, Bool)
{
    ++managerOf(data)->savesDone;
}

void closeConnection(SmsConn, SmPointer data, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    managerOf(data)->closed = true;
}

void setProperties(SmsConn, SmPointer, int count, SmProp **properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn client, SmPointer)
{
    SmsReturnProperties(client, 0, nullptr);
}

Status newClient(SmsConn client, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                 char **)
{
    managerOf(data)->client = client;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask
        | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask
        | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client = {registerClient, data};
    callbacks->interact_request = {grantInteraction, data};
    callbacks->interact_done = {interactDone, data};
    callbacks->save_yourself_request = {saveYourselfRequest, data};
    callbacks->save_yourself_phase2_request = {phase2Request, data};
    callbacks->save_yourself_done = {saveYourselfDone, data};
    callbacks->close_connection = {closeConnection, data};
    callbacks->set_properties = {setProperties, data};
    callbacks->delete_properties = {deleteProperties, data};
    callbacks->get_properties = {getProperties, data};
    return True;
}

} // namespace

void SessionManager::Private::listen()
{
    IceSetIOErrorHandler(ignoreIoError);
    char error[256] = {};
    if (!SmsInitialize("Korvane tests", "1.0", newClient, this, anyHost, sizeof error, error)
        || !IceListenForConnections(&listenerCount, &listeners, sizeof error, error)) {
        qWarning("SessionManager: %s", error);
        listenerCount = 0;
        return;
    }
    for (int i = 0; i < listenerCount; ++i) {
        IceListenObj listener = listeners[i];
        IceSetHostBasedAuthProc(listener, anyHost);
        auto *notifier = new QSocketNotifier(IceGetListenConnectionNumber(listener),
                                             QSocketNotifier::Read, context);
        QObject::connect(notifier, &QSocketNotifier::activated, context,
                         [this, listener] { accept(listener); });
    }
}

void SessionManager::Private::accept(IceListenObj listener)
{
    IceAcceptStatus status = IceAcceptSuccess;
    IceConn accepted = IceAcceptConnection(listener, &status);
    if (!accepted)
        return;
    if (ice) {
        IceCloseConnection(accepted);
        return;
    }
    ice = accepted;
    messages = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, context);
    QObject::connect(messages, &QSocketNotifier::activated, context, [this] { processMessages(); });
}

void SessionManager::Private::processMessages()
{
    if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError
        || IceConnectionStatus(ice) == IceConnectRejected) {
        closed = true;
        drop();
    }
}

void SessionManager::Private::drop()
{
    delete messages;
    messages = nullptr;
    if (client)
        SmsCleanUp(client);
    client = nullptr;
    if (ice) {
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
    ice = nullptr;
}

SessionManager::SessionManager()
    : d(std::make_unique<Private>())
{
    d->context->moveToThread(&d->thread);
    d->thread.start();
    d->onThread([this] { d->listen(); });
}

SessionManager::~SessionManager()
{
    d->onThread([this] {
        d->drop();
        if (d->listenerCount > 0)
            IceFreeListenObjs(d->listenerCount, d->listeners);
        // The listeners' notifiers go with their context, on its thread.
        delete d->context;
    });
    d->thread.quit();
    d->thread.wait();
}

bool SessionManager::isListening() const
{
    return d->listenerCount > 0;
}

QProcessEnvironment SessionManager::environment() const
{
    QProcessEnvironment environment;
    d->onThread([&] {
        char *ids = IceComposeNetworkIdList(d->listenerCount, d->listeners);
        environment.insert(u"SESSION_MANAGER"_s, QString::fromLocal8Bit(ids));
        std::free(ids);
    });
    environment.insert(u"ICEAUTHORITY"_s, d->authorityFolder.filePath(u"ICEauthority"_s));
    return environment;
}

bool SessionManager::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return d->registered && d->savesDone == 1; }, timeoutMs);
}

bool SessionManager::saveYourself(bool shutdown, int timeoutMs)
{
    const int before = d->savesDone;
    bool asked = false;
    d->onThread([&] {
        if (!d->client)
            return;
        SmsSaveYourself(d->client, SmSaveBoth, shutdown ? True : False, SmInteractStyleAny, False);
        asked = true;
    });
    return asked && QTest::qWaitFor([&] { return d->savesDone > before; }, timeoutMs);
}

void SessionManager::saveComplete()
{
    d->onThread([this] {
        if (d->client)
            SmsSaveComplete(d->client);
    });
}

void SessionManager::shutdownCancelled()
{
    d->onThread([this] {
        if (d->client)
            SmsShutdownCancelled(d->client);
    });
}

void SessionManager::die()
{
    d->onThread([this] {
        if (d->client)
            SmsDie(d->client);
    });
}

bool SessionManager::waitForGoodbye(int timeoutMs)
{
    return QTest::qWaitFor([this] { return d->closed.load(); }, timeoutMs);
}
