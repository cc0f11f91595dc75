// virtual-printer: a receipt printer for tests and the demo.
//   virtual-printer --pty [--link PATH] [--raw FILE] [--png FILE] [--papers FOLDER]
//       serves a pseudo-terminal (its device path is printed first) and prints every received
//       line with its styles until interrupted; then writes the raw bytes and the paper picture.
//       With --papers, each piece of paper is saved as "paper-<time>-<n>.png" in FOLDER as soon as
//       it is cut. The printer answers status questions (DLE EOT 1, 2, 4). --mode NAME starts it in
//       another state; while it runs, a line typed on its input switches it: "ready", "near-end",
//       "paper-end", "cover-open", "offline" (no answer, bytes dropped), "no-status" (no answer,
//       printed as before).
//   virtual-printer --decode FILE [--png FILE]
//       decodes a file of ESC/POS bytes the same way.
#include "EscPosDecoder.h"
#include "PaperImage.h"
#include "PseudoTerminalPrinter.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) {
    gStop = 1;
}

void PrintLines(QTextStream& out, const QList<tav::vprinter::TPrintedLine>& lines, qsizetype from,
                int& sheet) {
    for (qsizetype i = from; i < lines.size(); ++i) {
        while (sheet < lines[i].Sheet) {
            out << QStringLiteral("------------------- cut -------------------") << Qt::endl;
            ++sheet;
        }
        out << lines[i].Markup() << Qt::endl;
    }
}

bool WriteOutputs(const QByteArray& raw, const tav::vprinter::TEscPosDecoder& decoder, const QString& rawPath,
                  const QString& pngPath) {
    bool ok = true;
    if (!rawPath.isEmpty()) {
        QFile file(rawPath);
        ok = file.open(QIODevice::WriteOnly) && file.write(raw) == raw.size() && ok;
    }
    if (!pngPath.isEmpty())
        ok = tav::vprinter::RenderPaper(decoder.Lines(), decoder.Cuts()).save(pngPath, "PNG") && ok;
    return ok;
}
using TMode = tav::vprinter::TPseudoTerminalPrinter::TMode;

// A line typed on the input switches the printer's mode.
void ReadModeLine(tav::vprinter::TPseudoTerminalPrinter& printer, QTextStream& out, QTextStream& err) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
        return;
    char line[128] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return;
    const QString word = QString::fromLocal8Bit(line).trimmed();
    TMode mode = TMode::Ready;
    if (tav::vprinter::TPseudoTerminalPrinter::ModeFromName(word, &mode)) {
        printer.SetMode(mode);
        out << QStringLiteral("printer mode: ") << word << Qt::endl;
    } else if (!word.isEmpty()) {
        err << "virtual-printer: modes are ready, near-end, paper-end, cover-open, offline, no-status"
            << Qt::endl;
    }
}
} // namespace

// Saves every paper cut since the last call as a picture of its own.
static void SaveCutPapers(std::mutex& lock, const tav::vprinter::TEscPosDecoder& decoder,
                          const QString& folder, int& saved, QTextStream& out) {
    QList<QList<tav::vprinter::TPrintedLine>> sheets;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (int i = saved; i < decoder.Cuts(); ++i)
            sheets.append(decoder.Sheet(i));
    }
    for (QList<tav::vprinter::TPrintedLine>& sheet : sheets) {
        for (tav::vprinter::TPrintedLine& line : sheet)
            line.Sheet = 0;
        ++saved;
        const QString path = QDir(folder).filePath(
            QStringLiteral("paper-%1-%2.png")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                .arg(saved));
        if (tav::vprinter::RenderPaper(sheet, 1).save(path, "PNG"))
            out << QStringLiteral("paper saved: ") << path << Qt::endl;
    }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Virtual ESC/POS receipt printer"));
    parser.addHelpOption();
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Serve a pseudo-terminal."));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Symbolic link to the device."),
                                  QStringLiteral("path"));
    const QCommandLineOption decode(QStringLiteral("decode"), QStringLiteral("Decode a byte file."),
                                    QStringLiteral("file"));
    const QCommandLineOption raw(QStringLiteral("raw"), QStringLiteral("Save the received bytes."),
                                 QStringLiteral("file"));
    const QCommandLineOption png(QStringLiteral("png"), QStringLiteral("Save a picture of the paper."),
                                 QStringLiteral("file"));
    const QCommandLineOption papers(QStringLiteral("papers"), QStringLiteral("Save each cut paper here."),
                                    QStringLiteral("folder"));
    const QCommandLineOption modeOption(QStringLiteral("mode"), QStringLiteral("Printer state at the start."),
                                        QStringLiteral("name"), QStringLiteral("ready"));
    parser.addOptions({pty, link, decode, raw, png, papers, modeOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    tav::vprinter::TEscPosDecoder decoder;
    int sheet = 0;
    if (parser.isSet(decode)) {
        QFile file(parser.value(decode));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "virtual-printer: cannot read " << file.fileName() << Qt::endl;
            return 2;
        }
        const QByteArray bytes = file.readAll();
        decoder.Feed(bytes);
        PrintLines(out, decoder.Lines(), 0, sheet);
        return WriteOutputs(bytes, decoder, {}, parser.value(png)) ? 0 : 1;
    }
    if (!parser.isSet(pty)) {
        parser.showHelp(2);
    }

    tav::vprinter::TPseudoTerminalPrinter printer;
    TMode startMode = TMode::Ready;
    if (!tav::vprinter::TPseudoTerminalPrinter::ModeFromName(parser.value(modeOption), &startMode)) {
        err << "virtual-printer: unknown mode " << parser.value(modeOption) << Qt::endl;
        return 2;
    }
    printer.SetMode(startMode);
    std::mutex lock;
    qsizetype shown = 0;
    printer.SetOnData([&](const QByteArray& piece) {
        std::lock_guard<std::mutex> guard(lock);
        decoder.Feed(piece);
        PrintLines(out, decoder.Lines(), shown, sheet);
        shown = decoder.Lines().size();
    });
    QString error;
    if (!printer.Start(&error, parser.value(link))) {
        err << "virtual-printer: " << error << Qt::endl;
        return 1;
    }
    out << printer.DevicePath() << Qt::endl;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const QString paperFolder = parser.value(papers);
    int saved = 0;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ReadModeLine(printer, out, err);
        if (!paperFolder.isEmpty())
            SaveCutPapers(lock, decoder, paperFolder, saved, out);
    }
    printer.Stop();
    std::lock_guard<std::mutex> guard(lock);
    return WriteOutputs(printer.Received(), decoder, parser.value(raw), parser.value(png)) ? 0 : 1;
}
