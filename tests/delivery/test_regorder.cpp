// The order registration page: the key pads' editing rule and focus chains, the address editor with
// its list and confirm page, the fixed-fare index and list.

#include "controls/QvCombo.h"
#include "delivery/DistAddr.h"
#include "delivery/OrderForms.h"
#include "delivery/RegOrderPage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tav::delivery;
using namespace Qt::StringLiterals;

namespace {

// Presses a key of a pad as the owner would, by clicking it.
void Press(TFrKeyPad* pad, const QString& caption) {
    // A missing caption fails the test with the caption as its message; QVERIFY2 returns only from
    // this helper, so a calling loop goes on to its next key.
    QPushButton* key = pad->Key(caption);
    QVERIFY2(key, qPrintable(caption));
    QTest::mouseClick(key, Qt::LeftButton);
}

// Clicks each caption in order, so a sequence builds up in the focused field through the pad's own
// editing rule.
void Type(TFrKeyPad* pad, const QStringList& keys) {
    for (const QString& key : keys)
        Press(pad, key);
}

} // namespace

// Each test function gets a fresh page from init and loses it in cleanup, so no text, focus, page
// or fare plan carries over from one row to the next.
class TestRegOrder : public QObject {
    Q_OBJECT

    std::unique_ptr<TFrRegOrderPage> page;

private Q_SLOTS:
    // The page is made the active window because the focus checks below compare
    // QApplication::focusWidget, which reports focus only within the active window.
    void init() {
        page = std::make_unique<TFrRegOrderPage>();
        page->resize(1024, 556);
        page->show();
        QApplication::setActiveWindow(page.get());
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }
    void cleanup() { page.reset(); }

    // Checks the defaults: distance plan, basic page, 40 minutes with a white label and the
    // highlight behind it, and the 39-key address pad shown instead of the list. A click on the 0
    // label moves both time and highlight; plan button 1 swaps the pad for the fixed-fare form.
    void startState() {
        QCOMPARE(page->FarePlan(), int(TFrRegOrderPage::fpDistance));
        QCOMPARE(page->ActivePage(), int(TFrRegOrderPage::rpBasic));
        QCOMPARE(page->DeliveryTime(), 40);
        QLabel* forty = page->TimeLabels()->Label(40);
        QCOMPARE(forty->text(), u"40분"_s);
        QCOMPARE(forty->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(page->TimeLabels()->Back()->geometry(), forty->geometry());
        QVERIFY(page->AddressPad()->isVisible());
        QVERIFY(!page->AddressList()->isVisible());
        QCOMPARE(page->AddressPad()->KeyCount(), 39);
        QCOMPARE(page->DistanceForm()->KeyPad()->KeyCount(), 12);

        QTest::mouseClick(page->TimeLabels()->Label(0), Qt::LeftButton);
        QCOMPARE(page->DeliveryTime(), 0);
        QCOMPARE(page->TimeLabels()->Back()->geometry(), page->TimeLabels()->Label(0)->geometry());
        QTest::mouseClick(page->PlanButton(1), Qt::LeftButton);
        QCOMPARE(page->FarePlan(), int(TFrRegOrderPage::fpAppoint));
        QVERIFY(page->AppointForm()->isVisible());
        QVERIFY(!page->AddressPad()->isVisible());
    }

    // Each row gives text and caret before one key and after it. Ordinary and word keys insert
    // their caption at the caret and move the caret past it: "번지" at caret 2 of "12" gives "12번지",
    // caret 2+2=4. "공백" inserts a space; "정정" removes the character before the caret ("1234" at 2
    // gives "134", caret 1) and changes nothing at 0 or on empty text.
    void keyPadEditing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("digit in the middle") << u"1234"_s << 2 << u"5"_s << u"12534"_s << 3;
        QTest::newRow("word key at the end") << u"12"_s << 2 << u"번지"_s << u"12번지"_s << 4;
        QTest::newRow("word key at the start") << u"12"_s << 0 << u"지하"_s << u"지하12"_s << 2;
        QTest::newRow("공백 in the middle") << u"101동"_s << 3 << u"공백"_s << u"101 동"_s << 4;
        QTest::newRow("정정 in the middle") << u"1234"_s << 2 << u"정정"_s << u"134"_s << 1;
        QTest::newRow("정정 at position 0") << u"1234"_s << 0 << u"정정"_s << u"1234"_s << 0;
        QTest::newRow("정정 on empty") << QString() << 0 << u"정정"_s << QString() << 0;
    }
    // Runs on the address editor's lot-number field; the last check shows that clicking a pad key
    // leaves the keyboard focus on the field it edits.
    void keyPadEditing() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, key);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        QLineEdit* field = page->AddressEditor()->JibunField();
        field->setText(text);
        field->setFocus();
        field->setCursorPosition(caret);
        Press(page->AddressPad(), key);
        QCOMPARE(field->text(), after);
        QCOMPARE(field->cursorPosition(), caretAfter);
        QCOMPARE(QApplication::focusWidget(), field); // the pad never takes the focus
    }

    // "확인" moves the focus along each form's chain of fields by object name; on a chain's last
    // field the focus stays, as with edDetail and edRequest.
    void confirmChain_data() {
        QTest::addColumn<int>("form"); // 0 address editor, 1 distance form, 2 fixed-fare form
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to"); // empty: the focus stays
        QTest::newRow("editor: search to lot number") << 0 << u"edSearch"_s << u"edJibun"_s;
        QTest::newRow("editor: lot number to detail") << 0 << u"edJibun"_s << u"edDetail"_s;
        QTest::newRow("editor: detail stays") << 0 << u"edDetail"_s << QString();
        QTest::newRow("distance: contact to request") << 1 << u"edContact"_s << u"edRequest"_s;
        QTest::newRow("distance: request stays") << 1 << u"edRequest"_s << QString();
        QTest::newRow("fixed: contact to detail") << 2 << u"edContact"_s << u"edDetailAddr"_s;
        QTest::newRow("fixed: detail to request") << 2 << u"edDetailAddr"_s << u"edRequest"_s;
        QTest::newRow("fixed: request stays") << 2 << u"edRequest"_s << QString();
    }
    // The address editor and its pad show on the start page, so form 0 needs no setup; the
    // distance form needs the confirm page and the fixed-fare form the fixed-fare plan.
    void confirmChain() {
        QFETCH(int, form);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QWidget* owner = page->AddressEditor();
        TFrKeyPad* pad = page->AddressPad();
        if (form == 1) {
            page->SetActivePage(TFrRegOrderPage::rpConfirm);
            owner = page->DistanceForm();
            pad = page->DistanceForm()->KeyPad();
        } else if (form == 2) {
            page->SetFarePlan(TFrRegOrderPage::fpAppoint);
            owner = page->AppointForm();
            pad = page->AppointForm()->KeyPad();
        }
        auto* start = owner->findChild<QLineEdit*>(from);
        QVERIFY(start);
        start->setFocus();
        // Checked before the press, so a failure further on belongs to the pad rather than to a
        // field that could not take the focus.
        QCOMPARE(QApplication::focusWidget(), start);
        Press(pad, u"확인"_s);
        // An empty `to` expects the focus to stay on the starting field.
        QCOMPARE(QApplication::focusWidget()->objectName(), to.isEmpty() ? from : to);
        QVERIFY(start->text().isEmpty()); // "확인" inserts nothing
    }

    // With the focus on the fare list, outside the form's fields, a digit, "정정" and "확인" on the
    // form's pad change no field and leave the focus where it was.
    void noFocusedFieldNothingHappens() {
        TFrAppointFareOrderResult* form = page->AppointForm();
        page->SetFarePlan(TFrRegOrderPage::fpAppoint);
        page->FareList()->setFocusPolicy(Qt::StrongFocus);
        page->FareList()->setFocus(); // a widget outside the form's fields
        for (const QString& key : {u"1"_s, u"정정"_s, u"확인"_s})
            Press(form->KeyPad(), key);
        for (QLineEdit* field : {form->ContactField(), form->DetailAddressField(), form->RequestField()})
            QVERIFY(field->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), page->FareList());
        // Nor does the other form's pad reach into this form's fields.
        form->ContactField()->setFocus();
        // A pad edits only its own form's fields: the distance pad's "7" leaves the focused
        // fixed-fare contact field empty, while the form's own pad types into it.
        Press(page->DistanceForm()->KeyPad(), u"7"_s);
        QVERIFY(form->ContactField()->text().isEmpty());
        Press(form->KeyPad(), u"7"_s);
        QCOMPARE(form->ContactField()->text(), u"7"_s);
    }

    // "확인" moves from search to lot number to detail. Next opens the confirm page with Address1 as
    // search text and lot number joined by a space ("가나동 12-3 번지") and Address2 as the detail
    // text; Prev returns to the basic page with the typed text kept.
    void nextAndPrev() {
        TFrDistAddrEdit* editor = page->AddressEditor();
        editor->SearchField()->setFocus();
        Type(page->AddressPad(), {u"가"_s, u"나"_s, u"동"_s});
        Press(page->AddressPad(), u"확인"_s);
        Type(page->AddressPad(), {u"1"_s, u"2"_s, u"-"_s, u"3"_s, u"공백"_s, u"번지"_s});
        Press(page->AddressPad(), u"확인"_s);
        Type(page->AddressPad(), {u"A"_s, u"동"_s, u"공백"_s, u"2"_s, u"층"_s});
        QCOMPARE(editor->JibunField()->text(), u"12-3 번지"_s);
        QTest::mouseClick(editor->NextButton(), Qt::LeftButton);
        QCOMPARE(page->ActivePage(), int(TFrRegOrderPage::rpConfirm));
        TFrDistAddrOrderResult* form = page->DistanceForm();
        QCOMPARE(form->Address1(), u"가나동 12-3 번지"_s);
        QCOMPARE(form->Address2(), u"A동 2층"_s);
        QVERIFY(!form->Cost().isEmpty());
        QVERIFY(!form->Distance().isEmpty());
        QVERIFY(form->CostField()->isReadOnly());
        QTest::mouseClick(form->PrevButton(), Qt::LeftButton);
        QCOMPARE(page->ActivePage(), int(TFrRegOrderPage::rpBasic));
        QCOMPARE(editor->SearchField()->text(), u"가나동"_s); // the editor keeps what was typed
    }

    // Every listed match contains the search text, and the list takes the pad's place with the
    // same geometry.
    void addressSearch() {
        TFrDistAddrEdit* editor = page->AddressEditor();
        editor->SearchField()->setText(u"견본"_s);
        QTest::mouseClick(editor->SearchButton(), Qt::LeftButton);
        TFrDistAddrList* list = page->AddressList();
        QVERIFY(list->Count() >= 2);
        for (int row = 0; row < list->Count(); ++row)
            QVERIFY(list->Address(row).contains(u"견본"_s));
        QVERIFY(list->isVisible());
        QVERIFY(!page->AddressPad()->isVisible());
        QCOMPARE(list->geometry(), page->AddressPad()->geometry());

        QListWidget* widget = list->List();
        const QString chosen = list->Address(1);
        const QPoint at = widget->visualItemRect(widget->item(1)).center();
        // The row is clicked before it is double-clicked; picking it fills the search field and
        // brings the pad back.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(editor->SearchField()->text(), chosen);
        QVERIFY(!list->isVisible());
        QVERIFY(page->AddressPad()->isVisible());

        // Nothing found: the list stays empty and the pad stays.
        editor->SearchField()->setText(u"없는곳"_s);
        QTest::mouseClick(editor->SearchButton(), Qt::LeftButton);
        QCOMPARE(list->Count(), 0);
        QVERIFY(page->AddressPad()->isVisible());
        QCOMPARE(editor->DongChooser()->Text(), u"동명선택"_s);
    }

    // Each index tag with the fares it shows, in list order; the 기타 row expects the descriptions
    // that begin with a Latin letter or a digit.
    void fareIndex_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("fares");
        QTest::newRow("ㅂ") << 6 << QStringList{u"바람마을 일대"_s, u"별빛타운"_s};
        QTest::newRow("ㅍ (tag 12)") << 12 << QStringList{u"푸른마을 일대"_s};
        QTest::newRow("ㅌ (tag 13)") << 13 << QStringList{u"태양단지"_s};
        QTest::newRow("기타") << 15 << QStringList{u"A동 상가"_s, u"2공단 전체"_s};
    }
    // `all` is counted before the click and must exceed the filtered count, so the index has to
    // drop rows; the clicked label gets the dark background.
    void fareIndex() {
        QFETCH(int, tag);
        QFETCH(QStringList, fares);
        page->SetFarePlan(TFrRegOrderPage::fpAppoint);
        const int all = int(page->ShownFares().size());
        QTest::mouseClick(page->IndexLabels()->Label(tag), Qt::LeftButton);
        QCOMPARE(page->FareIndex(), tag);
        QStringList shown;
        for (const TConstEnt& fare : page->ShownFares())
            shown << fare.sDesc;
        QCOMPARE(shown, fares);
        QCOMPARE(page->FareList()->rowCount(), fares.size());
        QVERIFY(all > fares.size());
        QCOMPARE(page->IndexLabels()->Label(tag)->palette().color(QPalette::Window),
                 QColor(0x77, 0x75, 0x7F));

        // Choosing a row puts its cost into the fixed-fare form.
        const int row = int(fares.size()) - 1;
        QTableWidget* list = page->FareList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row, 0)).center());
        QCOMPARE(page->AppointForm()->Cost(), WonText(page->ShownFares().at(row).nCost));
    }

    // The fixed-fare form starts on kind 0, "카드결제", and btnPay2 switches it to kind 2, "선불결제".
    void paymentKind() {
        TFrAppointFareOrderResult* form = page->AppointForm();
        page->SetFarePlan(TFrRegOrderPage::fpAppoint);
        QCOMPARE(form->PaymentKind(), 0);
        QCOMPARE(form->PaymentText(), u"카드결제"_s);
        QTest::mouseClick(form->findChild<QWidget*>(u"btnPay2"_s), Qt::LeftButton);
        QCOMPARE(form->PaymentKind(), 2);
        QCOMPARE(form->PaymentText(), u"선불결제"_s);
        // "주문등록" does nothing: the form keeps its state.
        form->ContactField()->setText(u"01012345678"_s);
        QTest::mouseClick(form->RegisterButton(), Qt::LeftButton);
        QCOMPARE(form->ContactField()->text(), u"01012345678"_s);
        QCOMPARE(page->ActivePage(), int(TFrRegOrderPage::rpBasic));
    }
};

QTEST_MAIN(TestRegOrder)
#include "test_regorder.moc"
