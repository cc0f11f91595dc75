/*
 * Checks the look and behaviour of the virtual controls. TVirtualButtonGroup repaints its panels
 * and their child labels and shapes in the normal or pressed colours, and TVirtualProgress sizes a
 * fill and centres a thumb on its end. The edit hint paints placeholder text into a QLineEdit only
 * while it is empty and unfocused, TQvShape reports left clicks, and ReadPicture decodes pictures
 * as Qt does and keeps them until the file changes. Painted results are checked by grabbing
 * widgets and counting coloured pixels with CountColor.
 */
#include "controls/ControlResources.h"
#include "controls/EditHint.h"
#include "controls/QvShape.h"
#include "controls/VirtualButtonGroup.h"
#include "controls/VirtualProgress.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <stdexcept>

using namespace tav::controls;
using namespace Qt::StringLiterals;

namespace {
const QColor kNormal(0xDD, 0xDD, 0xDD), kDown(Qt::white), kNormalText(0x8A, 0x89, 0x8F),
    kDownText(0x33, 0x33, 0x33), kNormalBorder(0xC4, 0xC4, 0xC4), kDownBorder(0xEB, 0xEB, 0xEB);

struct Button {
    QWidget* panel;
    QLabel* label;
    TQvShape* shape;
};
// Builds a panel holding a label and a shape, the children the button group recolours along with
// the panel; all three are owned through the Qt parent chain.
Button MakeButton(QWidget* parent, const QString& caption) {
    auto* panel = new QWidget(parent);
    auto* label = new QLabel(caption, panel);
    auto* shape = new TQvShape(panel);
    return {panel, label, shape};
}

// Pixels clearly of the hue of `color` (antialiased text is blended with the background).
int CountColor(const QImage& image, const QColor& color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            const int dr = p.red() - color.red(), dg = p.green() - color.green(),
                      db = p.blue() - color.blue();
            const int spread =
                std::max({p.red(), p.green(), p.blue()}) - std::min({p.red(), p.green(), p.blue()});
            // A spread above 60 between the strongest and weakest channel leaves out grey
            // backgrounds, borders and dark text, so a pure red or blue hint is counted while, for
            // example, the 0xDD grey background is not; the 140 tolerance lets antialiased edges
            // still count.
            if (spread > 60 && std::abs(dr) < 140 && std::abs(dg) < 140 && std::abs(db) < 140)
                ++n;
        }
    return n;
}
} // namespace

class TestVirtualControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonGroupPaintsPressedButton() {
        QWidget host;
        TVirtualButtonGroup group(kNormal, kDown, kNormalText, kDownText, kNormalBorder, kDownBorder);
        Button b[3] = {MakeButton(&host, u"접수대기"_s), MakeButton(&host, u"처리중"_s),
                       MakeButton(&host, u"완료"_s)};
        for (const Button& button : b)
            group.AddButton(button.panel);
        // Only index 1 is pressed; the loop checks every panel, label and shape for its matching
        // colour set.
        group.SetActiveIndex(1);
        for (int i = 0; i < 3; ++i) {
            const bool down = i == 1;
            QCOMPARE(BackgroundColor(b[i].panel), down ? kDown : kNormal);
            QCOMPARE(BackgroundColor(b[i].label), down ? kDown : kNormal);
            QCOMPARE(TextColor(b[i].label), down ? kDownText : kNormalText);
            QCOMPARE(b[i].shape->PenColor(), down ? kDownBorder : kNormalBorder);
        }
        // an index equal to the number of panels is stored, nothing repainted
        group.SetActiveIndex(3);
        QCOMPARE(group.ActiveIndex(), 3);
        QCOMPARE(BackgroundColor(b[1].panel), kDown);
        // A negative index is refused with std::out_of_range instead of being stored.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, group.SetActiveIndex(-1));
    }

    void buttonGroupCountsVisibleOnly() {
        QWidget host;
        TVirtualButtonGroup group(kNormal, kDown, kNormalText, kDownText, kNormalBorder, kDownBorder);
        Button b[3] = {MakeButton(&host, u"a"_s), MakeButton(&host, u"b"_s), MakeButton(&host, u"c"_s)};
        for (const Button& button : b)
            group.AddButton(button.panel);
        b[1].panel->hide();
        QCOMPARE(group.Count(), 2);
        // Index 2 still picks the third added panel even though only two are visible, so indices
        // follow the adding order, not the visible count.
        group.SetActiveIndex(2); // still the third panel
        QCOMPARE(BackgroundColor(b[2].panel), kDown);
        QCOMPARE(BackgroundColor(b[1].panel), kNormal);
    }

    void progressCentresThumbOnFill() {
        QWidget host;
        QLabel back(&host), fill(&host), thumb(&host);
        back.setGeometry(10, 0, 200, 8);
        fill.setGeometry(10, 0, 0, 8);
        thumb.setGeometry(0, 0, 16, 16);
        TVirtualProgress progress(&back, &fill, &thumb);
        QCOMPARE(progress.Max(), 100);
        progress.SetMax(65535);
        QCOMPARE(progress.Position(), 0);
        progress.SetPosition(32767);
        // 32767 of 65535 over the 200-pixel back gives 99.998, truncated to 99.
        QCOMPARE(fill.width(), 99);
        // The thumb is centred on the fill's end: left 10 plus width 99 minus half of its 16-pixel
        // width.
        QCOMPARE(thumb.x(), 10 + 99 - 8);
        progress.SetVisible(false);
        // Hiding affects the fill and, by the next check, not the background.
        QVERIFY(fill.isHidden());
        QVERIFY(!back.isHidden());
        progress.SetMax(0); // position 0, but with no maximum nothing is moved
        QCOMPARE(progress.Position(), 0);
        QCOMPARE(fill.width(), 99);
        // A position set while the maximum is 0 is only stored; the fill keeps its last width of
        // 99.
        progress.SetPosition(50);
        QCOMPARE(progress.Position(), 50);
        QCOMPARE(fill.width(), 99);
    }

    void editHintOnlyWhenEmptyAndUnfocused() {
        QWidget window;
        window.resize(300, 100);
        QLineEdit other(&window);
        other.setGeometry(0, 60, 100, 30);
        QLineEdit edit(&window);
        edit.setGeometry(0, 0, 280, 40);
        SetEditHintText(&edit, u"사장님 사이트 아이디"_s);
        SetEditHintColor(&edit, QColor(0xFF, 0x00, 0x00));
        SetEditHintAlign(&edit, kHintLeft);
        SetEditHintAlign(&edit, kHintLeft); // again: one painter only
        // Setting the alignment twice must not install a second painter child, which would draw
        // the hint twice.
        QCOMPARE(edit.findChildren<QObject*>(u"EditHintWndProc"_s).size(), 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window is activated because a widget only gets focus while its window is active;
        // focus changes are then awaited with QTRY because they arrive as events.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QColor red(0xFF, 0x00, 0x00);

        other.setFocus();
        QTRY_VERIFY(other.hasFocus());
        QVERIFY(EditHintShown(&edit));
        // More than 10 red pixels counts as the hint being painted, not just a stray antialiased
        // pixel.
        QVERIFY(CountColor(edit.grab().toImage(), red) > 10);

        edit.setFocus();
        QTRY_VERIFY(edit.hasFocus());
        QVERIFY(!EditHintShown(&edit));
        QCOMPARE(CountColor(edit.grab().toImage(), red), 0);

        other.setFocus();
        QTRY_VERIFY(!edit.hasFocus());
        QVERIFY(CountColor(edit.grab().toImage(), red) > 10);
        edit.setText(u"demo"_s);
        // Text in the box hides the hint even without focus.
        QCOMPARE(CountColor(edit.grab().toImage(), red), 0);
    }

    void editHintAlignment_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("side"); // -1 left half, 0 both halves, 1 right half
        QTest::newRow("left") << 0 << -1;
        QTest::newRow("centred") << 2 << 0;
        // Any code other than 0 and 2, here 1, puts the hint on the right.
        QTest::newRow("other code: right") << 1 << 1;
    }
    void editHintAlignment() {
        QFETCH(int, align);
        QFETCH(int, side);
        QLineEdit edit;
        edit.resize(400, 40);
        SetEditHintText(&edit, u"주문번호"_s);
        SetEditHintColor(&edit, QColor(0x00, 0x00, 0xFF));
        SetEditHintAlign(&edit, align);
        const QImage image = edit.grab().toImage();
        const int left = CountColor(image.copy(0, 0, 200, 40), QColor(0, 0, 0xFF));
        const int right = CountColor(image.copy(200, 0, 200, 40), QColor(0, 0, 0xFF));
        // The 400-pixel box is split at 200: a left hint shows only in the left half, a centred
        // one in both halves, a right one only in the right half.
        QCOMPARE(left > 0, side <= 0);
        QCOMPARE(right > 0, side >= 0);
    }

    void shapeClicks() {
        TQvShape shape;
        shape.resize(50, 20);
        QSignalSpy clicked(&shape, &TQvShape::Clicked);
        QTest::mouseClick(&shape, Qt::LeftButton);
        QTest::mouseClick(&shape, Qt::RightButton);
        // Only the left button raises Clicked; the right click is ignored.
        QCOMPARE(clicked.size(), 1);
    }

    // Pictures read through the desk's reader are the pictures Qt reads itself: PNG files by the
    // PNG reader directly, anything else (also under a PNG name) by Qt's own guess.
    void readPictureMatchesQt_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << u"picture.png"_s << QByteArray("PNG");
        QTest::newRow("bmp") << u"picture.bmp"_s << QByteArray("BMP");
        QTest::newRow("bmp under a png name") << u"misnamed.png"_s << QByteArray("BMP");
        QTest::newRow("missing") << u"missing.png"_s << QByteArray();
    }
    void readPictureMatchesQt() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QImage image(7, 5, QImage::Format_ARGB32);
        // A half-transparent fill and one red pixel check that alpha and exact pixel placement
        // survive the read; both sides are converted to ARGB32 before comparing.
        image.fill(QColor(0x49, 0xBA, 0xB2, 0x80));
        image.setPixelColor(3, 2, Qt::red);
        if (!format.isEmpty())
            QVERIFY(image.save(path, format.constData()));
        const QPixmap read = ReadPicture(path);
        const QPixmap expected(path);
        QCOMPARE(read.isNull(), format.isEmpty());
        QCOMPARE(read.toImage().convertToFormat(QImage::Format_ARGB32),
                 expected.toImage().convertToFormat(QImage::Format_ARGB32));
        if (!format.isEmpty())
            QCOMPARE(read.toImage().pixelColor(3, 2), QColor(Qt::red));
    }

    // A picture many controls show is decoded once while its file stays as it is; a file replaced
    // under the same name is read anew, and a removed one is missing.
    void readPictureIsKeptUntilTheFileChanges() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"mark.png"_s);
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path, "PNG"));
        const QPixmap first = ReadPicture(path);
        QCOMPARE(first.toImage().pixelColor(0, 0), QColor(Qt::red));
        // The same cacheKey shows that the second read returned the kept pixmap instead of
        // decoding again.
        QCOMPARE(ReadPicture(path).cacheKey(), first.cacheKey());

        image.fill(Qt::blue);
        QVERIFY(image.save(path, "PNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The modification time is pushed 5 seconds ahead so the rewrite counts as a change even
        // when both saves fall within the same timestamp tick.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(ReadPicture(path).toImage().pixelColor(0, 0), QColor(Qt::blue));

        QVERIFY(QFile::remove(path));
        // A removed file gives a null picture, not the one kept earlier.
        QVERIFY(ReadPicture(path).isNull());
    }
};

QTEST_MAIN(TestVirtualControls)
#include "test_virtualcontrols.moc"
