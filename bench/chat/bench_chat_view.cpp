// The chat view with many messages: the one full layout, then scroll repaints, whose cost must follow the
// visible bubbles and not the total (200 against 2,000 messages); and the requests per minute and CPU of
// an open chat dialog while its channel stays unchanged (against the simulator's chat service). Prints
// figures, asserts nothing.
#include "SimulatorFixture.h"
#include "TestEnvironment.h"
#include "chat/BranchChat.h"
#include "chat/ChatView.h"
#include "chat/SendBird.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/resource.h>

using namespace tav;
using namespace tav::chat;

namespace {

constexpr int kWidth = 436;
constexpr int kHeight = 355;
constexpr int kScrollRepaints = 400;

std::unique_ptr<TQvChatConrol> MakeView(int messages) {
    auto view = std::make_unique<TQvChatConrol>();
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPixelSize(13);
    view->setFont(font);
    view->resize(kWidth, kHeight);
    std::vector<QPixmap> corners;
    for (int i = 0; i < 8; ++i) {
        QPixmap corner(20, 20);
        corner.fill(i < 4 ? QColor(0x49, 0xBA, 0xB2) : QColor(Qt::white));
        corners.push_back(corner);
    }
    view->setPngList(std::move(corners));
    QPixmap label(133, 40);
    label.fill(QColor(0xF4, 0xF4, 0xF4));
    view->setPngDTRound(label);
    const QDateTime start(QDate(2026, 12, 1), QTime(9, 0), Qt::LocalTime);
    for (int i = 0; i < messages; ++i)
        view->AddMsg(start.addSecs(i * 600), i % 3 != 0, true,
                     i % 5 == 0
                         ? QStringLiteral("조리 끝났습니다. 픽업 부탁드려요. 포장은 두 봉지이고 음료는 따로 "
                                          "담았습니다. 도착하시면 연락 주세요 (%1)")
                               .arg(i)
                         : QStringLiteral("네 알겠습니다 %1").arg(i));
    return view;
}

struct TFigures {
    double layoutMs = 0;
    double repaintUs = 0;
    double bubbles = 0;
};

TFigures Measure(int messages) {
    TFigures f;
    auto view = MakeView(messages);
    QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    view->render(&canvas); // the stale layout: every bubble is measured once
    f.layoutMs = timer.nsecsElapsed() / 1e6;
    // Scroll repaints over the middle of the conversation.
    const int middle = view->BottomPos() / 2;
    long long bubbles = 0;
    timer.restart();
    for (int i = 0; i < kScrollRepaints; ++i) {
        view->SetVScrollPos(middle + (i % 40) * 12);
        view->render(&canvas);
        bubbles += view->LastPaintedBubbles();
    }
    f.repaintUs = timer.nsecsElapsed() / 1e3 / kScrollRepaints;
    f.bubbles = double(bubbles) / kScrollRepaints;
    return f;
}

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("chat view (%d x %d), %d scroll repaints each\n", kWidth, kHeight, kScrollRepaints);
    Measure(50); // fonts and glyph caches warm up here, not in the first figure
    const TFigures small = Measure(200);
    const TFigures large = Measure(2000);
    std::printf("  200 messages:  full layout %.1f ms, scroll repaint %.1f us (%.1f bubbles drawn)\n",
                small.layoutMs, small.repaintUs, small.bubbles);
    std::printf("  2000 messages: full layout %.1f ms, scroll repaint %.1f us (%.1f bubbles drawn)\n",
                large.layoutMs, large.repaintUs, large.bubbles);
    std::printf("  scroll repaint ratio 2000/200: %.2f (target <= 1.3)\n", large.repaintUs / small.repaintUs);

    // An open chat dialog on an unchanged channel, as the desk opens it: the requests it costs the chat
    // service per minute (the room list refresh of the message timer is not counted: it is not running).
    test::SimulatorFixture sim;
    QString error;
    if (!sim.Start(&error)) {
        std::printf("idle dialog: simulator did not start (%s)\n", qPrintable(error));
        return 0;
    }
    // The installation's "Pref.ini" trusts the simulator's certificate authority.
    test::TestEnvironment env;
    sim.WritePrefIni(env.iniPath());
    const std::unique_ptr<TAppInfo> info = env.makeAppInfo();
    const std::string channel = "sendbird_group_channel_bench";
    sim.Control("POST", "chat/messages",
                {{"channel_url", channel}, {"id", "rider_1"}, {"message", "하나"}, {"members", {"1000234"}}});
    constexpr int kIdleSeconds = 20;
    TBranchChat chat(nullptr, {});
    // The registration and the first refresh of the rooms run on their own: they are waited for here.
    const auto registered = std::make_shared<bool>(false);
    chat.Login(TChatSetting{sim.ChatApiUrl(), sim.ChatApiToken()}, QStringLiteral("1000234"),
               QStringLiteral("사장"))
        .then([registered](bool ok) { *registered = ok; });
    if (!QTest::qWaitFor([&] { return *registered && !chat.Refreshing(); }, 10000)) {
        std::printf("idle dialog: the chat did not log in\n");
        return 0;
    }
    TDlgBranchChat* dialog = chat.OpenChatChannel(QString::fromStdString(channel));
    if (!QTest::qWaitFor([dialog] { return dialog->MessagesShown() >= 1; }, 10000)) {
        std::printf("idle dialog: the channel's message did not arrive\n");
        return 0;
    }
    long long since = 0;
    for (const auto& request : sim.Requests(0))
        since = std::max(since, request.value("seq", 0LL));
    const double cpuBefore = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    {
        QEventLoop loop;
        QTimer::singleShot(kIdleSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double seconds = wall.elapsed() / 1000.0;
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    int counts = 0, reads = 0, others = 0;
    for (const auto& request : sim.Requests(since)) {
        const std::string path = request.value("path", "");
        if (path.rfind("/chat/", 0) != 0)
            continue;
        if (path == "/chat/channel/message_count")
            ++counts;
        else if (path == "/chat/admin/read_messages")
            ++reads;
        else
            ++others;
    }
    std::printf("idle open chat dialog for %.1f s: %d count requests, %d reads, %d other chat requests\n",
                seconds, counts, reads, others);
    std::printf("  %.1f requests per minute (target <= 30: one per 2 s)\n",
                (counts + reads + others) * 60.0 / seconds);
    std::printf("  desk process CPU while idle (the event loop included): %.3f s = %.1f %% of one core\n",
                cpu, 100.0 * cpu / seconds);
    chat.Logout();
    TSendBirdChannel::WaitReleased();
    return 0;
}
