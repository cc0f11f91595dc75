/*
 * Carries the desk-to-button protocol over a LocalServer and LocalStream pair. The server accepts
 * one client and requires its first line to carry this process's token before acting on anything
 * else; after that, parsed lines become signals. Both ends pass incoming bytes through a
 * FloatingLineReader, which yields only complete lines of at most kFloatingLineLimit bytes.
 * Messages are encoded with FloatingLineText and decoded with ParseFloatingLine.
 */
#include "platform/FloatingLink.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::platform {

namespace {
const QByteArray kShown = QByteArrayLiteral("SHOWN");
const QByteArray kSetActive = QByteArrayLiteral("SETACTIVE");
const QByteArray kActive = QByteArrayLiteral("ACTIVE");
const QByteArray kClose = QByteArrayLiteral("CLOSE");
const QByteArray kToken = QByteArrayLiteral("TOKEN ");

// Compares without stopping at the first difference.
bool SameToken(const QByteArray& a, const QByteArray& b) {
    // A length mismatch returns at once, so only equal-length contents are compared in constant
    // time. An empty token never matches.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// What a problem report may quote of a line: short, and only printable ASCII.
QString Quote(const QByteArray& line) {
    // Example: a 50-byte line yields its first 40 bytes, with each control or non-ASCII byte shown
    // as '?', followed by "...".
    QByteArray shown = line.left(40);
    for (char& c : shown)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    return QString::fromLatin1(shown) + (line.size() > 40 ? QStringLiteral("...") : QString());
}
} // namespace

QString FloatingLinkName(qint64 applicationId, qint64 mainWindowId) {
    return QDir(PrivateRuntimeFolder())
        .filePath(QStringLiteral("tavfloat-%1-%2").arg(applicationId).arg(mainWindowId));
}

QByteArray FloatingLinkToken() {
    // Built on the first call only, which C++ makes safe across threads; every later call returns
    // the same 32 characters.
    static const QByteArray token = [] {
        QByteArray bytes(16, Qt::Uninitialized);
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        return bytes.toHex();
    }();
    return token;
}

int RemoveStaleFloatingLinks() {
    // "tavfloat-<process>-<window>" here, and "tavfloat-<user>-<process>-<window>" of this user that
    // older versions left in the temporary folder.
    const QString legacyPrefix = QStringLiteral("tavfloat-%1-").arg(::getuid());
    // The first dash-separated field after the prefix is the process id: "123-456" gives 123. A
    // field that is not a number gives 0, which the sweep skips.
    const auto processOf = [](const QString& rest) {
        return rest.section(QLatin1Char('-'), 0, 0).toLongLong();
    };
    int removed = 0;
    const auto sweep = [&removed](const QString& folder, const QString& prefix, const auto& process) {
        const QDir dir(folder);
        // QDir::System is what lists socket files on Unix.
        for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::System | QDir::Files)) {
            const qint64 pid = process(name.mid(prefix.size()));
            const QString path = dir.filePath(name);
            // lstat examines the entry itself rather than a link target. kill with signal 0 only
            // probes the process: only ESRCH proves it gone, while EPERM means it runs under
            // another account.
            struct stat st {};
            // Only the user's own, of a process that no longer runs.
            if (pid <= 0 || pid == ::getpid() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 ||
                st.st_uid != ::getuid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
            if (QFile::remove(path))
                ++removed;
        }
    };
    sweep(PrivateRuntimeFolder(), QStringLiteral("tavfloat-"), processOf);
    sweep(QDir::tempPath(), legacyPrefix, processOf);
    return removed;
}

std::optional<FloatingLine> ParseFloatingLine(const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    const auto number = [&words](qint64* out) {
        bool ok = false;
        *out = words.size() == 2 ? words[1].toLongLong(&ok) : 0;
        return ok;
    };
    // Starts as Close, so a bare "CLOSE" line can be returned as is; every other branch sets its
    // own kind.
    FloatingLine parsed{FloatingLine::Close};
    if (words.size() == 1 && words[0] == kClose)
        return parsed;
    // number() requires exactly two words: "SHOWN 42" gives Shown 42, while "SHOWN" and "SHOWN 42
    // x" fall through to nullopt.
    if (words[0] == kShown && number(&parsed.value)) {
        parsed.kind = FloatingLine::Shown;
        return parsed;
    }
    // SETACTIVE accepts only the flag 1, and ACTIVE accepts only 0 or 1, so "ACTIVE 2" is
    // rejected.
    if (words[0] == kSetActive && number(&parsed.value) && parsed.value == 1) {
        parsed.kind = FloatingLine::SetActive;
        return parsed;
    }
    if (words[0] == kActive && number(&parsed.value) && (parsed.value == 0 || parsed.value == 1)) {
        parsed.kind = FloatingLine::DeskActive;
        return parsed;
    }
    return std::nullopt;
}

QByteArray FloatingLineText(const FloatingLine& line) {
    switch (line.kind) {
    case FloatingLine::Shown:
        return kShown + ' ' + QByteArray::number(line.value) + '\n';
    case FloatingLine::SetActive:
        return kSetActive + " 1\n";
    case FloatingLine::DeskActive:
        return kActive + (line.value ? " 1\n" : " 0\n");
    case FloatingLine::Close:
        break;
    }
    // Close, and any value outside the enumeration, is written as "CLOSE".
    return kClose + '\n';
}

QList<QByteArray> FloatingLineReader::Feed(const QByteArray& bytes, int* dropped) {
    QList<QByteArray> lines;
    // Bytes from earlier calls wait in m_pending until their newline arrives, so a line may be
    // split across reads.
    m_pending += bytes;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = m_pending.indexOf('\n', start);
        if (end < 0)
            break;
        // Example with the limit of 256: a 256-byte line is returned, while a 257-byte one is
        // counted in `dropped` and left out.
        if (m_skipping)
            m_skipping = false; // the end of the over-long line: already counted
        else if (end - start > kFloatingLineLimit)
            ++*dropped;
        else
            lines.append(m_pending.mid(start, end - start));
        start = end + 1;
    }
    m_pending.remove(0, start);
    // An unfinished tail longer than the limit is counted as dropped once and discarded.
    // m_skipping then swallows the rest of that line up to its newline, however many reads it
    // spans.
    if (m_pending.size() > kFloatingLineLimit) {
        if (!m_skipping)
            ++*dropped;
        m_skipping = true;
        m_pending.clear();
    }
    return lines;
}

FloatingLinkServer::FloatingLinkServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &LocalServer::NewConnection, this, &FloatingLinkServer::OnNewConnection);
    // Connections from another user id are refused by the LocalServer and only turned into a
    // Problem message here.
    connect(&m_server, &LocalServer::PeerRefused, this, [this](qint64 uid) {
        Q_EMIT Problem(QStringLiteral("a connection of another user (%1) was refused").arg(uid));
    });
}

FloatingLinkServer::~FloatingLinkServer() {
    // Cuts the socket's signals off from this object, so none of their handlers runs while it is
    // being destroyed.
    if (m_client)
        m_client->disconnect(this);
}

bool FloatingLinkServer::Listen(qint64 applicationId, qint64 mainWindowId) {
    const QString name = FloatingLinkName(applicationId, mainWindowId);
    if (m_server.IsListening() && m_server.Path() == name)
        return true;
    m_server.Close();
    RemoveStaleFloatingLinks();
    // A socket left behind by a process that had this id before is replaced.
    if (!m_server.Listen(name)) {
        Q_EMIT Problem(QStringLiteral("cannot listen on ") + name + QStringLiteral(": ") +
                       m_server.ErrorString());
        return false;
    }
    return true;
}

void FloatingLinkServer::OnNewConnection() {
    while (LocalStream* socket = m_server.NextPendingConnection()) {
        socket->setParent(this);
        if (m_client) {
            Q_EMIT Problem(QStringLiteral("a second floating button connected; refused"));
            // Only one client is served: a later one is aborted and deleted, and the current
            // client keeps its state.
            socket->Abort();
            socket->deleteLater();
            continue;
        }
        m_client = socket;
        m_buttonId = -1;
        m_reader = {};
        m_proven = false;
        connect(socket, &LocalStream::ReadyRead, this, &FloatingLinkServer::OnReadyRead);
        connect(socket, &LocalStream::Disconnected, this, [this, socket] {
            // This check keeps a socket that is no longer the current client from clearing the
            // current client's state.
            if (m_client == socket) {
                const qint64 gone = m_buttonId;
                m_client = nullptr;
                m_buttonId = -1;
                if (gone != -1)
                    Q_EMIT ButtonGone(gone);
            }
            socket->deleteLater();
        });
    }
}

void FloatingLinkServer::OnReadyRead() {
    if (!m_client)
        return;
    int dropped = 0;
    const QList<QByteArray> lines = m_reader.Feed(m_client->ReadAll(), &dropped);
    const auto refuse = [this] {
        // One line in the log for such a client, however much it sends.
        Q_EMIT Problem(QStringLiteral("a client without the desk's token was closed"));
        m_client->Abort();
    };
    // An unproven client whose read held only an over-long line cannot have sent the token, so it
    // is closed at once.
    if (dropped > 0 && !m_proven && lines.isEmpty()) {
        refuse();
        return;
    }
    if (dropped > 0)
        Q_EMIT Problem(QStringLiteral("over-long line from the floating button dropped"));
    for (const QByteArray& line : lines) {
        if (!m_proven) {
            // Only the first line is checked. A wrong one closes the client and ignores every
            // later line of this read.
            if (!line.startsWith(kToken) || !SameToken(line.mid(kToken.size()), FloatingLinkToken())) {
                refuse();
                return;
            }
            m_proven = true;
            // Once the client is proven, it is told the desk's current state, because
            // SetDeskActive sends only changes.
            Send({FloatingLine::DeskActive, m_deskActive ? 1 : 0});
            continue;
        }
        const std::optional<FloatingLine> parsed = ParseFloatingLine(line);
        if (parsed && parsed->kind == FloatingLine::Shown) {
            m_buttonId = parsed->value;
            Q_EMIT ButtonShown(parsed->value);
        } else if (parsed && parsed->kind == FloatingLine::SetActive) {
            // SETACTIVE lines within 1000 ms of the last one that counted are ignored; only a line
            // that passes restarts the timer.
            if (!m_lastSetActive.isValid() || m_lastSetActive.elapsed() >= 1000) {
                m_lastSetActive.start();
                Q_EMIT SetActiveRequested();
            }
        } else {
            Q_EMIT Problem(QStringLiteral("unknown line from the floating button: ") + Quote(line));
        }
        if (!m_client)
            return; // a handler closed it
    }
}

void FloatingLinkServer::Send(const FloatingLine& line) {
    if (!m_client || !m_proven)
        return;
    m_client->Write(FloatingLineText(line)); // handed over without waiting for the button
}

bool FloatingLinkServer::Close(qint64 buttonId) {
    if (!m_client || m_buttonId != buttonId)
        return false;
    Send({FloatingLine::Close});
    return true;
}

void FloatingLinkServer::SetDeskActive(bool active) {
    // An unchanged value sends nothing. The value is stored even without a client, so a client
    // that proves itself later receives it.
    if (active == m_deskActive)
        return;
    m_deskActive = active;
    Send({FloatingLine::DeskActive, active ? 1 : 0});
}

FloatingLinkClient::FloatingLinkClient(QObject* parent) : QObject(parent) {
    connect(&m_socket, &LocalStream::ReadyRead, this, &FloatingLinkClient::OnReadyRead);
}

void FloatingLinkClient::Connect(const QString& name, const QByteArray& token) {
    if (m_socket.ConnectTo(name))
        m_socket.Write(kToken + token + '\n');
}

void FloatingLinkClient::SendShown(qint64 buttonId) {
    Send({FloatingLine::Shown, buttonId});
}

void FloatingLinkClient::SendSetActive() {
    Send({FloatingLine::SetActive, 1});
}

void FloatingLinkClient::Send(const FloatingLine& line) {
    // While the connection is being made the line waits behind the token line; without one it is lost.
    m_socket.Write(FloatingLineText(line));
}

// Only CLOSE and ACTIVE are expected from the desk; SHOWN and SETACTIVE lines are reported as
// unknown, like any unparsable line.
void FloatingLinkClient::OnReadyRead() {
    int dropped = 0;
    const QList<QByteArray> lines = m_reader.Feed(m_socket.ReadAll(), &dropped);
    if (dropped > 0)
        Q_EMIT Problem(QStringLiteral("over-long line from the desk dropped"));
    for (const QByteArray& line : lines) {
        const std::optional<FloatingLine> parsed = ParseFloatingLine(line);
        if (parsed && parsed->kind == FloatingLine::Close)
            Q_EMIT CloseRequested();
        else if (parsed && parsed->kind == FloatingLine::DeskActive)
            Q_EMIT DeskActiveChanged(parsed->value != 0);
        else
            Q_EMIT Problem(QStringLiteral("unknown line from the desk: ") + Quote(line));
    }
}

} // namespace tav::platform
