#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tav::vprinter {

struct TTextStyle {
    bool Bold = false;
    bool Big = false; // double height
    bool Reverse = false;
    bool operator==(const TTextStyle&) const = default;
};

// A piece of one printed line in one style.
struct TPrintedRun {
    QString Text;
    TTextStyle Style;
};

// One line as it comes out of the printer.
struct TPrintedLine {
    QList<TPrintedRun> Runs;
    // Number of cuts before this line: 0 on the first piece of paper, 1 on the second, ...
    int Sheet = 0;

    QString Text() const;
    // The line with its styles marked: <b>, <big> and <rev> around the runs that have them.
    QString Markup() const;
    // Columns the line takes on the paper (code-page bytes).
    int Columns = 0;
};

// Turns an ESC/POS byte stream into printed lines the way a receipt printer does: text in the
// Korean code page, bold, double height, reverse, initialise (which also drops a line that was
// not yet printed), cut and line feed. Bytes may arrive in any pieces.
class TEscPosDecoder {
public:
    void Feed(const QByteArray& bytes);
    // Printed lines so far; text still waiting for its line feed is not among them.
    const QList<TPrintedLine>& Lines() const { return FLines; }
    int Cuts() const { return FCuts; }
    // Lines of one sheet (the part between two cuts).
    QList<TPrintedLine> Sheet(int index) const;
    // Lines dropped by an initialise before they were printed.
    int DroppedLines() const { return FDropped; }
    // Command bytes this decoder does not know.
    int UnknownCommands() const { return FUnknown; }

private:
    void AddText(char byte);
    void EndLine();
    void SetStyle(const TTextStyle& style);

    struct TRawRun {
        QByteArray Bytes;
        TTextStyle Style;
    };
    QList<TRawRun> FPending;
    TTextStyle FStyle;
    QList<TPrintedLine> FLines;
    int FCuts = 0;
    int FDropped = 0;
    int FUnknown = 0;
    // Command bytes waiting for their arguments.
    QByteArray FCommand;
};

} // namespace tav::vprinter
