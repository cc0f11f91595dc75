#pragma once

#include <QDateTime>
#include <QString>

namespace tav::desk {

// How a line of the status line or of the ready-for-service check stands.
enum class TLight { Green, Amber, Red, Unknown };

struct TStatusItem {
    TLight Light = TLight::Unknown;
    QString Text;
    bool operator==(const TStatusItem&) const = default;
};

// The printer as the status line and the ready-for-service check show it.
using TPrinterLine = TStatusItem;

// The dot colour of a light (#RRGGBB), and the style sheet of a round dot of `size` pixels.
QString LightColor(TLight light);
QString LightDotStyle(TLight light, int size);
// "12초 전", "3분 전", "2시간 전" for an age in seconds (0 and below: "방금").
QString AgeText(qint64 seconds);

// Whether the order server takes the desk's requests, from the ends of the poll cycles of one login.
// Red after three cycles in a row that the server did not answer, or when no cycle was answered for
// three poll terms.
class TServerState {
public:
    static constexpr int kFailedCyclesForRed = 3;

    // A login began at `at` (nothing known yet); Stop at its end.
    void Start(const QDateTime& at);
    void Stop();
    bool Running() const { return FSince.isValid(); }
    void CycleEnded(bool reached, const QDateTime& at);
    // No cycle can run now (the emergency notice holds the polls): the time without an answered
    // cycle counts from here, not from before the pause.
    void Hold(const QDateTime& now) { FHeld = now; }

    bool IsDown(const QDateTime& now, int termSeconds) const;
    // The status line's server text and light.
    TStatusItem Item(const QDateTime& now, int termSeconds) const;
    // True once a cycle was answered in this login.
    bool EverReached() const { return FLastGood.isValid(); }
    int FailedInRow() const { return FFailedInRow; }

private:
    QDateTime FSince;
    QDateTime FLastGood;
    QDateTime FHeld;
    int FFailedInRow = 0;
};

} // namespace tav::desk
