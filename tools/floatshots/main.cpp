// Writes PNG pictures of the floating button on a dark and on a light desktop: on the left as it
// shows where no compositor runs (cut to its window shape), on the right as a compositor blends it.
// Usage: tav-floatshots --out FOLDER. Runs headless (QT_QPA_PLATFORM=offscreen).

#include "floating/FloatWindow.h"
#include "platform/UserSettings.h"

#include <QApplication>
#include <QBitmap>
#include <QCommandLineParser>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

using tav::floating::TfrmTavfloatMain;

namespace {

QImage OnDesktop(TfrmTavfloatMain& button, const QColor& desktop) {
    const QSize size(TfrmTavfloatMain::kPictureWidth, TfrmTavfloatMain::kPictureHeight);
    QImage image(2 * size.width() + 90, size.height() + 40, QImage::Format_ARGB32);
    image.fill(desktop);
    QPainter painter(&image);
    // The window as the program paints it, inside its shape.
    button.render(&painter, QPoint(30, 20), button.mask());
    // The picture blended by its alpha.
    painter.drawImage(QPoint(60 + size.width(), 20), QImage(QStringLiteral(":/floating/FLOAT_IMG")));
    return image;
}

bool Save(const QImage& image, const QString& path) {
    const bool ok = image.save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                       QStringLiteral("folder"), QStringLiteral("."));
    parser.addOption(outOption);
    parser.process(app);
    // The button writes its position when it closes: not into the user's settings.
    QTemporaryDir settings;
    tav::platform::SetUserSettingsFileOverride(settings.filePath(QStringLiteral("settings.ini")));

    TfrmTavfloatMain button({});
    button.show();
    if (!button.PictureLoaded()) {
        std::fprintf(stderr, "the badge picture did not load\n");
        return 1;
    }
    const QDir out(parser.value(outOption));
    const bool ok = Save(OnDesktop(button, QColor(0x20, 0x21, 0x24)),
                         out.filePath(QStringLiteral("floating-button-dark.png"))) &&
                    Save(OnDesktop(button, QColor(0xF4, 0xF4, 0xF4)),
                         out.filePath(QStringLiteral("floating-button-light.png")));
    button.close();
    return ok ? 0 : 1;
}
