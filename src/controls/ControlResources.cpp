#include "controls/ControlResources.h"

#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmapCache>

namespace tav::controls {

QString ResourcePath(const QString& fileName) {
    return QDir(platform::ProgramFolder()).filePath(QStringLiteral("Resources/") + fileName);
}

bool LoadResourcePicture(QWidget* target, const QString& fileName) {
    auto* label = qobject_cast<QLabel*>(target);
    const QString path = ResourcePath(fileName);
    if (!label || !QFileInfo::exists(path))
        return false;
    const QPixmap picture = ReadPicture(path);
    if (picture.isNull())
        return false;
    label->setPixmap(picture);
    return true;
}

QPixmap ReadPicture(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {}; // a missing picture: the caller shows its text instead
    // Many controls show the same pictures (every drop-down its arrows, every window its close mark):
    // each file is decoded once for as long as it stays as it is.
    const QString key = QStringLiteral("tav-picture:%1:%2:%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader png(&file, "png");
    png.setAutoDetectImageFormat(false);
    QImage image = png.read();
    // Handed over, the image is converted in place instead of copied (a few ms for a large picture).
    picture = image.isNull() ? QPixmap(path) : QPixmap::fromImage(std::move(image));
    if (!picture.isNull())
        QPixmapCache::insert(key, picture);
    return picture;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold,
                  const QColor& color) {
    auto* label = new QLabel(text, parent);
    // Labels show text as it is: texts from the server or an order never render as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    SetTextColor(label, color);
    return label;
}

void SetBackgroundColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QColor BackgroundColor(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QColor TextColor(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

} // namespace tav::controls
