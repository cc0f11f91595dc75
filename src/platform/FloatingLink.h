#pragma once

#include "platform/LocalSocket.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace tav::platform {

// The desk and its floating button talk through a local socket that the desk serves, one text line
// per message ("\n" ends a line):
//   button -> desk   "SHOWN <id>"   the button is shown; <id> is its window (message $07F2)
//   button -> desk   "SETACTIVE 1"  the button was double-clicked (message $07F3)
//   desk -> button   "ACTIVE 1|0"   whether the desk or one of its dialogs is the active window
//   desk -> button   "CLOSE"        the desk ends the button (WM_CLOSE)
inline constexpr int kFloatingShownMessage = 0x07F2;
inline constexpr int kFloatingSetActiveMessage = 0x07F3;
// A longer line is no message of this protocol; it is dropped up to its end.
inline constexpr int kFloatingLineLimit = 256;

// The socket's name, from the two numbers the desk gives the button (its process and main window).
QString FloatingLinkName(qint64 applicationId, qint64 mainWindowId);
// The button proves it was started by this desk: the desk hands it a random token in its
// environment (never on its command line, which other accounts can read), and its first line is
// "TOKEN <token>". A client whose first line is anything else is closed.
inline constexpr char kFloatingTokenVariable[] = "TAVFLOAT_TOKEN";
// This process's token: 32 hexadecimal digits from the system's random source, made once.
QByteArray FloatingLinkToken();

// Removes the sockets that desks of this user which no longer run left behind (killed desks do);
// returns how many.
int RemoveStaleFloatingLinks();

// One parsed line.
struct FloatingLine {
    enum Kind { Shown, SetActive, DeskActive, Close };
    Kind kind;
    qint64 value = 0; // the id of Shown, the flag of DeskActive
};
std::optional<FloatingLine> ParseFloatingLine(const QByteArray& line);
QByteArray FloatingLineText(const FloatingLine& line);

// Splits what a socket delivers into lines, dropping over-long ones.
class FloatingLineReader {
public:
    // Appends the bytes; returns the complete lines. `dropped` counts over-long lines cut off.
    QList<QByteArray> Feed(const QByteArray& bytes, int* dropped);

private:
    QByteArray m_pending;
    bool m_skipping = false; // inside an over-long line, until its end
};

// The desk's end: one button at a time. Nothing here waits for the button.
class FloatingLinkServer : public QObject {
    Q_OBJECT
public:
    explicit FloatingLinkServer(QObject* parent = nullptr);
    ~FloatingLinkServer() override;

    bool Listen(qint64 applicationId, qint64 mainWindowId);
    QString Name() const { return m_server.Path(); }
    bool HasButton() const { return m_client != nullptr; }
    // Asks the button that reported `buttonId` to close; false when no such button is connected.
    bool Close(qint64 buttonId);
    // Tells the button (now and whenever it changes) whether the desk is the active window.
    void SetDeskActive(bool active);

Q_SIGNALS:
    void ButtonShown(qint64 buttonId); // $07F2
    void ButtonGone(qint64 buttonId);  // the button that reported `buttonId` ended or lost the link
    void SetActiveRequested();         // $07F3
    void Problem(const QString& text); // bad input and refused connections, for the desk's log

private:
    void OnNewConnection();
    void OnReadyRead();
    void Send(const FloatingLine& line);

    LocalServer m_server;
    QPointer<LocalStream> m_client;
    FloatingLineReader m_reader;
    qint64 m_buttonId = -1;
    bool m_deskActive = false;
    bool m_proven = false;         // the client's first line carried the token
    QElapsedTimer m_lastSetActive; // double clicks within a second are one
};

// The button's end.
class FloatingLinkClient : public QObject {
    Q_OBJECT
public:
    explicit FloatingLinkClient(QObject* parent = nullptr);

    // Starts connecting; the token line, and lines sent before the connection stands, go once it does.
    void Connect(const QString& name, const QByteArray& token);
    bool IsConnected() const { return m_socket.IsConnected(); }
    void SendShown(qint64 buttonId);
    void SendSetActive();

Q_SIGNALS:
    void CloseRequested();
    void DeskActiveChanged(bool active);
    void Problem(const QString& text);

private:
    void Send(const FloatingLine& line);
    void OnReadyRead();

    LocalStream m_socket;
    FloatingLineReader m_reader;
};

} // namespace tav::platform
