#include "logupload/LogUploadRun.h"

#include <QCoreApplication>
#include <cstdio>
#include <curl/curl.h>
#include <exception>

// Tavlogs <upload address> <first day> <last day> <owner number> <request id>
// Started hidden by the desk; nobody reads its exit code, so it is always 0 and the only trace of
// a failure is one line on standard output.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QString line;
    try {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeFirst();
        line = tav::RunLogUpload(arguments);
    } catch (const std::exception& e) {
        line = QStringLiteral("EUnexpectedError: ") + QString::fromLocal8Bit(e.what());
    }
    if (!line.isEmpty()) {
        const QByteArray text = line.toLocal8Bit() + '\n';
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        std::fflush(stdout);
    }
    curl_global_cleanup();
    return 0;
}
