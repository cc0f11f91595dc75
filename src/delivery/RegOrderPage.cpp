/*
 * Builds the order registration page as two pages, a basic page and a confirm page that holds the
 * distance order form. The basic page holds the fare plan buttons and the delivery time row. A
 * second page control switches between the distance plan (address editor, pad and hidden address
 * list) and the fixed plan (consonant index, fare table and fixed-fare form). TChoiceLabels is a
 * tagged single-choice row used for both the delivery time and the index. Choosing an index
 * refills the table from ExampleFares, and picking a row pushes its cost into the fixed-fare form.
 * The address editor's next and prev requests flip between the two pages.
 */
#include "delivery/RegOrderPage.h"

#include "controls/ControlResources.h"
#include "controls/PanelButton.h"
#include "controls/QvPageControl.h"
#include "controls/VirtualButtonGroup.h"
#include "delivery/DistAddr.h"
#include "delivery/OrderForms.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <array>

namespace tav::delivery {

namespace {

const QColor kText(0x33, 0x33, 0x33);
const QColor kChosen(0x77, 0x75, 0x7F);
// Height of the plan button strip; the fare plan page control starts below it.
constexpr int kTopHeight = 60;

// Example fares: this desk has no fare table of a branch.
QList<TConstEnt> ExampleFares() {
    // Built once, but each call copies all 20 entries into a new list in array order, which is the
    // table order before filtering.
    static const std::array<std::pair<int, const char*>, 20> fares{{
        {3000, "가온마을 일대"}, {3500, "강변단지 전체"}, {3000, "나루마을 일대"}, {4000, "다온타운"},
        {3500, "들꽃마을 일대"}, {4500, "라온빌 전체"},   {3000, "미리내단지"},    {3500, "바람마을 일대"},
        {4000, "별빛타운"},      {3000, "새솔마을 일대"}, {3500, "아름단지"},      {4000, "우리마을 일대"},
        {4500, "조은빌"},        {3500, "참샘마을 일대"}, {4000, "큰길상가"},      {5000, "푸른마을 일대"},
        {4500, "태양단지"},      {3000, "하늘마을 일대"}, {5500, "A동 상가"},      {6000, "2공단 전체"},
    }};
    QList<TConstEnt> list;
    for (const auto& [cost, desc] : fares)
        list.append({cost, QString::fromUtf8(desc)});
    return list;
}

} // namespace

TChoiceLabels::TChoiceLabels(QWidget* parent, const QString& name, bool roundedBack)
    : QObject(parent), FParent(parent), FName(name) {
    if (roundedBack) {
        // The rounded back is a sibling label under the chosen one and stays hidden until the
        // first Choose.
        FBack = new QLabel(parent);
        FBack->setObjectName(name + QStringLiteral("Back"));
        FBack->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(kChosen.name()));
        FBack->hide();
    }
}

// Labels are children of FParent, not of this object. The tag goes both into a property, which
// Label searches, and into the click lambda. With duplicate tags, Label returns the first one
// added.
QLabel* TChoiceLabels::Add(const QString& caption, int tag, const QRect& at) {
    QLabel* label = controls::MakeLabel(FParent, FName + QString::number(tag), caption, 15, true, kText);
    label->setProperty("tag", tag);
    label->setGeometry(at);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    controls::OnClick(label, [this, tag] { Choose(tag); });
    FLabels.append(label);
    return label;
}

// Linear search; returns null for a tag never added.
QLabel* TChoiceLabels::Label(int tag) const {
    for (QLabel* label : FLabels)
        if (label->property("tag").toInt() == tag)
            return label;
    return nullptr;
}

// An unknown tag changes nothing and emits nothing, e.g. SetDeliveryTime(35) keeps the previous
// time. Choosing the current tag again still repaints and emits ChoiceMade.
void TChoiceLabels::Choose(int tag) {
    QLabel* chosen = Label(tag);
    if (!chosen)
        return;
    FChosen = tag;
    for (QLabel* label : FLabels) {
        const bool on = label == chosen;
        controls::SetTextColor(label, on ? QColor(Qt::white) : kText);
        // With a back, the labels stay transparent so the rounded back shows through; without one,
        // each label paints its own fill.
        if (FBack)
            label->setAutoFillBackground(false);
        else
            controls::SetBackgroundColor(label, on ? kChosen : QColor(Qt::white));
    }
    if (FBack) {
        FBack->setGeometry(chosen->geometry());
        FBack->show();
        // Puts the back directly under the chosen label, so its text stays on top and the other
        // labels are not covered.
        FBack->stackUnder(chosen);
    }
    Q_EMIT ChoiceMade(tag);
}

TFrRegOrderPage::TFrRegOrderPage(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TFrRegOrderPage"));
    controls::SetBackgroundColor(this, Qt::white);
    FPages = new controls::TQvPageControl(this);
    FPages->setObjectName(QStringLiteral("pcRegOrder"));
    auto* basic = new QWidget;
    auto* confirm = new QWidget;
    FPages->AddPage(basic, QStringLiteral("주문등록 기본"));
    FPages->AddPage(confirm, QStringLiteral("주문등록 확인"));
    controls::SetBackgroundColor(basic, Qt::white);
    controls::SetBackgroundColor(confirm, Qt::white);
    // Must run before the FEditor calls below, because it creates FEditor, FPad, FList and
    // FAppointForm.
    BuildBasicPage(basic);
    FDistanceForm = new TFrDistAddrOrderResult(confirm);
    FDistanceForm->move(24, 16);

    FEditor->SetFrDistAddrInput(FPad);
    FEditor->SetFrDistAddrList(FList);
    FEditor->SetFrDistAddrOrderResult(FDistanceForm);
    // Page changes on this level come only from the editor's requests.
    connect(FEditor, &TFrDistAddrEdit::NextRequested, this, [this] { SetActivePage(rpConfirm); });
    connect(FEditor, &TFrDistAddrEdit::PrevRequested, this, [this] { SetActivePage(rpBasic); });

    // Initial state: distance plan, 40 minutes and index 0 ("전체"). SetFareIndex(0) emits
    // ChoiceMade, so the fare table is filled with every example fare here.
    SetFarePlan(fpDistance);
    SetDeliveryTime(40);
    SetFareIndex(0);
    SetActivePage(rpBasic);
}

TFrRegOrderPage::~TFrRegOrderPage() = default;

void TFrRegOrderPage::BuildBasicPage(QWidget* page) {
    FPlanGroup =
        std::make_unique<controls::TVirtualButtonGroup>(Qt::white, QColor(0x40, 0xC7, 0xC2), kText, Qt::white,
                                                        QColor(0xDD, 0xDD, 0xDD), QColor(0x40, 0xC7, 0xC2));
    const QString plans[2] = {QStringLiteral("거리요금제"), QStringLiteral("지정요금제")};
    for (int tag = 0; tag < 2; ++tag) {
        QFrame* button = controls::MakePanelButton(page, QStringLiteral("btnPlan%1").arg(tag), plans[tag],
                                                   Qt::white, kText, 15);
        button->setFrameShape(QFrame::Box);
        button->setProperty("tag", tag);
        button->setGeometry(24 + tag * 124, 10, 120, 40);
        controls::PanelLabel(button)->setGeometry(button->rect().adjusted(1, 1, -1, -1));
        controls::OnClick(button, [this, tag] { SetFarePlan(tag); });
        FPlanGroup->AddButton(button);
        FPlanButtons.append(button);
    }

    QLabel* timeTitle =
        controls::MakeLabel(page, QStringLiteral("lbTimeTitle"), QStringLiteral("배달시간"), 15, true, kText);
    timeTitle->setGeometry(300, 10, 70, 40);
    FTimes = new TChoiceLabels(page, QStringLiteral("lbTime"), true);
    // Tags are minutes, with 0 for "즉시". Labels start at 370 and step by 66, so "50분" spans 832 to
    // 894.
    const std::array<std::pair<int, const char*>, 8> times{{{0, "즉시"},
                                                            {10, "10분"},
                                                            {15, "15분"},
                                                            {20, "20분"},
                                                            {25, "25분"},
                                                            {30, "30분"},
                                                            {40, "40분"},
                                                            {50, "50분"}}};
    int left = 370;
    for (const auto& [tag, caption] : times) {
        FTimes->Add(QString::fromUtf8(caption), tag, QRect(left, 14, 62, 32));
        left += 66;
    }

    // The page index equals the fare plan tag, so pages are added in TFarePlan order.
    FPlans = new controls::TQvPageControl(page);
    FPlans->setObjectName(QStringLiteral("pcFarePlan"));
    auto* distance = new QWidget;
    auto* appoint = new QWidget;
    FPlans->AddPage(distance, QStringLiteral("tsDistance"));
    FPlans->AddPage(appoint, QStringLiteral("tsAppoint"));
    BuildDistancePlan(distance);
    BuildAppointPlan(appoint);
}

void TFrRegOrderPage::BuildDistancePlan(QWidget* page) {
    controls::SetBackgroundColor(page, Qt::white);
    FEditor = new TFrDistAddrEdit(page);
    FEditor->move(8, 0);
    FPad = new TFrDistAddrInput(page);
    FList = new TFrDistAddrList(page);
    // Starts hidden; Arrange gives it the same rectangle as the pad.
    FList->hide();
}

void TFrRegOrderPage::BuildAppointPlan(QWidget* page) {
    controls::SetBackgroundColor(page, Qt::white);
    FIndex = new TChoiceLabels(page, QStringLiteral("lbIndex"), false);
    const char* const captions[16] = {"전체", "ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ",
                                      "ㅇ",   "ㅈ", "ㅊ", "ㅋ", "ㅍ", "ㅌ", "ㅎ", "기타"};
    // Two rows of eight, e.g. tag 9 ("ㅈ") lands at x 24 + 1 * 46 = 70, y 48.
    for (int tag = 0; tag < 16; ++tag)
        FIndex->Add(QString::fromUtf8(captions[tag]), tag,
                    QRect(24 + (tag % 8) * 46, 8 + (tag / 8) * 40, 42, 36));
    // Every choice, a repeat included, rebuilds the table.
    connect(FIndex, &TChoiceLabels::ChoiceMade, this, [this] { RefillFares(); });

    FFares = new QTableWidget(0, 2, page);
    FFares->setObjectName(QStringLiteral("sgFareList"));
    FFares->setHorizontalHeaderLabels({QStringLiteral("요금표"), QStringLiteral("요금")});
    FFares->verticalHeader()->hide();
    FFares->verticalHeader()->setDefaultSectionSize(40);
    FFares->horizontalHeader()->setStretchLastSection(false);
    FFares->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FFares->horizontalHeader()->resizeSection(1, 100);
    FFares->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFares->setSelectionMode(QAbstractItemView::SingleSelection);
    FFares->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFares->setFocusPolicy(Qt::NoFocus);
    FFares->setStyleSheet(
        QStringLiteral("QTableWidget { gridline-color: #E4E4E4; font-size: 14px; }"
                       "QTableWidget::item:selected { background: #E6F2FF; color: #333333; }"));
    FFares->setGeometry(24, 96, 364, 300);
    // A click reaches SelectFare through currentCellChanged. RefillFares and SelectFare block this
    // signal while they change the table themselves.
    connect(FFares, &QTableWidget::currentCellChanged, this, [this](int row) { SelectFare(row); });

    FAppointForm = new TFrAppointFareOrderResult(page);
    // Placed right of the table, which runs from 24 to 388.
    FAppointForm->move(400, 0);
}

QWidget* TFrRegOrderPage::PlanButton(int tag) const {
    // QList::value gives null for a tag outside 0 to 1.
    return FPlanButtons.value(tag);
}

void TFrRegOrderPage::SetFarePlan(int tag) {
    // Out-of-range tags are ignored. Otherwise the stored plan, the button highlight and the
    // visible plan page move together.
    if (tag < 0 || tag >= FPlanButtons.size())
        return;
    FFarePlan = tag;
    FPlanGroup->SetActiveIndex(tag);
    FPlans->SetActivePageIndex(tag);
}

int TFrRegOrderPage::ActivePage() const {
    return FPages->ActivePageIndex();
}

void TFrRegOrderPage::SetActivePage(int page) {
    FPages->SetActivePageIndex(page);
}

int TFrRegOrderPage::DeliveryTime() const {
    return FTimes->Chosen();
}

void TFrRegOrderPage::SetDeliveryTime(int tag) {
    FTimes->Choose(tag);
}

int TFrRegOrderPage::FareIndex() const {
    return FIndex->Chosen();
}

void TFrRegOrderPage::SetFareIndex(int tag) {
    FIndex->Choose(tag);
}

int TFrRegOrderPage::FareIndexOf(const QString& desc) {
    // An empty description files under 15 ("기타").
    if (desc.isEmpty())
        return 15;
    const char16_t first = desc.at(0).unicode();
    // Anything outside the Hangul syllable block U+AC00 to U+D7A3 files under 15, e.g. "A동 상가" or
    // "2공단 전체".
    if (first < 0xAC00 || first > 0xD7A3)
        return 15;
    // Initial consonants in syllable order (ㄱ ㄲ ㄴ ㄷ ㄸ ㄹ ㅁ ㅂ ㅃ ㅅ ㅆ ㅇ ㅈ ㅉ ㅊ ㅋ ㅌ ㅍ ㅎ) to the
    // index's tags; a doubled consonant files under its single one.
    static constexpr int tags[19] = {1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 9, 9, 10, 11, 13, 12, 14};
    // Each initial consonant covers 588 syllables (21 vowels times 28 finals). For example, "나" is
    // U+B098, an offset of 1176; 1176 / 588 = 2, and tags[2] = 2 ("ㄴ"). "하" is an offset of 10584,
    // giving 18 and tag 14 ("ㅎ").
    return tags[(first - 0xAC00) / 588];
}

// Index 0 keeps every fare; otherwise only fares filed under the chosen tag are kept, in
// ExampleFares order. For example, index 6 ("ㅂ") keeps "바람마을 일대" and "별빛타운".
void TFrRegOrderPage::RefillFares() {
    const int index = FareIndex();
    FShownFares.clear();
    for (const TConstEnt& fare : ExampleFares())
        if (index == 0 || FareIndexOf(fare.sDesc) == index)
            FShownFares.append(fare);
    // Blocks currentCellChanged for the whole rebuild, so refilling never reaches SelectFare or
    // changes the form's cost.
    const QSignalBlocker quiet(FFares);
    FFares->clearSelection();
    FFares->setRowCount(int(FShownFares.size()));
    for (int row = 0; row < FShownFares.size(); ++row) {
        FFares->setItem(row, 0, new QTableWidgetItem(FShownFares.at(row).sDesc));
        auto* cost = new QTableWidgetItem(WonText(FShownFares.at(row).nCost));
        cost->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FFares->setItem(row, 1, cost);
    }
    // With no current cell, the next click on any row, row 0 included, counts as a change and
    // reaches SelectFare. The form keeps the cost chosen before.
    FFares->setCurrentCell(-1, -1);
}

void TFrRegOrderPage::SelectFare(int row) {
    // The row indexes FShownFares, the filtered list, not ExampleFares.
    if (row < 0 || row >= FShownFares.size())
        return;
    // Only a call from code needs this; the signal is blocked so highlighting the row does not
    // re-enter SelectFare.
    if (FFares->currentRow() != row) {
        const QSignalBlocker quiet(FFares);
        FFares->selectRow(row);
    }
    FAppointForm->SetCost(FShownFares.at(row).nCost);
}

void TFrRegOrderPage::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Arrange();
}

// Example at height 556: FPlans is 496 tall from y 60, the pad area is min(340, 464) = 340 tall,
// and the table is max(100, 496 - 96 - 16) = 384 tall.
void TFrRegOrderPage::Arrange() {
    FPages->setGeometry(rect());
    FPlans->setGeometry(0, kTopHeight, width(), qMax(0, height() - kTopHeight));
    const int padLeft = FEditor->x() + FEditor->width() + 16;
    // The pad area starts 16 px right of the editor, keeps a 24 px right margin, and is clamped to
    // 0 to 600 wide and 0 to 340 tall.
    const QRect padArea(padLeft, 16, qMax(0, qMin(600, width() - padLeft - 24)),
                        qMax(0, qMin(340, FPlans->height() - 32)));
    FPad->setGeometry(padArea);
    FList->setGeometry(padArea);
    FFares->resize(FFares->width(), qMax(100, FPlans->height() - FFares->y() - 16));
}

} // namespace tav::delivery
