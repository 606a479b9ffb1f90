#pragma once

// A session manager of the test's own, speaking XSMP over ICE as a desktop's does (libSM's server
// side), to a client started with environment() in its own: it registers the client, asks it to
// save itself, cancels a log-out or ends the session. The X headers stay in the .cpp: their Bool
// and Status macros would break Qt's.
#include <QProcessEnvironment>

#include <memory>

class SessionManager
{
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager &) = delete;
    SessionManager &operator=(const SessionManager &) = delete;

    // Whether it listens for clients.
    bool isListening() const;
    // SESSION_MANAGER, which names where it listens, and an ICE authority file that holds
    // nothing, so that the client offers no cookie and is let in by host.
    QProcessEnvironment environment() const;

    // Whether a client has registered, and has answered the save that XSMP asks of a new client,
    // within `timeoutMs`.
    bool waitForClient(int timeoutMs = 5000);
    // Asks the client to save its data and state, as a checkpoint or a log-out (`shutdown`)
    // does, with any interaction allowed; whether it said it was done within `timeoutMs`.
    bool saveYourself(bool shutdown, int timeoutMs = 5000);
    // After a checkpoint: the save is over.
    void saveComplete();
    // After a log-out's save: the log-out was cancelled (the user, or another program, refused).
    void shutdownCancelled();
    // The session ends: the client must go.
    void die();
    // Whether the client has closed its connection within `timeoutMs`.
    bool waitForGoodbye(int timeoutMs = 5000);

    struct Private;

private:
    std::unique_ptr<Private> d;
};
