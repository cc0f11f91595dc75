/*
 * Keeps an edit's hint text, colour and alignment as dynamic properties of the QLineEdit itself
 * and draws the hint through an event filter that is a child of that edit. Each setter stores its
 * property and then installs the filter, at most once per edit. At each paint the filter lets the
 * edit paint normally and then draws the hint on top, but only while EditHintShown is true.
 */
#include "controls/EditHint.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tav::controls {

namespace {

constexpr const char* kTextProperty = "tavHintText";
constexpr const char* kColorProperty = "tavHintColor";
constexpr const char* kAlignProperty = "tavHintAlign";

// Draws the hint after the edit has painted itself.
class TEditHintPainter : public QObject {
public:
    explicit TEditHintPainter(QLineEdit* edit) : QObject(edit) {
        setObjectName(QStringLiteral("EditHintWndProc"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || event->type() != QEvent::Paint || !EditHintShown(edit))
            return false;
        // Let the edit paint first (the paint flag of the widget is set during this dispatch), then
        // draw on top of it.
        static_cast<QObject*>(edit)->event(event);
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The hint sits in the edit's contents rectangle, minus its text margins and 2 pixels on
        // each side, so it lines up with where typed text would start.
        const QRect area = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins())
                               .adjusted(2, 0, -2, 0);
        int align = Qt::AlignVCenter;
        // An unset alignment property reads as 0, so by default the hint is left-aligned; any code
        // other than 0 or 2 aligns it right.
        switch (EditHintAlign(edit)) {
        case kHintLeft:
            align |= Qt::AlignLeft;
            break;
        case kHintCenter:
            align |= Qt::AlignHCenter;
            break;
        default:
            align |= Qt::AlignRight;
        }
        QPainter painter(edit);
        painter.setFont(edit->font());
        painter.setPen(EditHintColor(edit));
        painter.drawText(area, align | Qt::TextSingleLine, EditHintText(edit));
        // The edit has already handled this paint event, so returning true keeps Qt from
        // delivering it a second time, which would paint over the hint.
        return true;
    }
};

void InstallPainter(QLineEdit* edit) {
    // The named direct child marks an edit that already has the painter, so repeated setter calls
    // do not stack filters that would each draw the hint.
    if (edit->findChild<QObject*>(QStringLiteral("EditHintWndProc"), Qt::FindDirectChildrenOnly))
        return;
    edit->installEventFilter(new TEditHintPainter(edit));
    edit->update();
}

} // namespace

void SetEditHintText(QLineEdit* edit, const QString& text) {
    edit->setProperty(kTextProperty, text);
    InstallPainter(edit);
    edit->update();
}

void SetEditHintAlign(QLineEdit* edit, int align) {
    edit->setProperty(kAlignProperty, align);
    // Only SetEditHintText calls update itself; a new alignment or colour shows at once only when
    // this call installs the painter, and otherwise at the edit's next paint.
    InstallPainter(edit);
}

void SetEditHintColor(QLineEdit* edit, const QColor& color) {
    edit->setProperty(kColorProperty, color);
    InstallPainter(edit);
}

QString EditHintText(const QLineEdit* edit) {
    return edit->property(kTextProperty).toString();
}

QColor EditHintColor(const QLineEdit* edit) {
    const QVariant value = edit->property(kColorProperty);
    // With no colour set, the hint is drawn in gray.
    return value.isValid() ? value.value<QColor>() : QColor(Qt::gray);
}

int EditHintAlign(const QLineEdit* edit) {
    return edit->property(kAlignProperty).toInt();
}

bool EditHintShown(const QLineEdit* edit) {
    return edit->text().isEmpty() && !edit->hasFocus() && !EditHintText(edit).isEmpty();
}

} // namespace tav::controls
