#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>
#include <vector>

namespace tav::ctl {

// Where a command writes: results on `out`, errors on `err`.
struct Output {
    QTextStream& out;
    QTextStream& err;
};

// Arguments after the command name, with "--name value" options and plain words.
class Arguments {
public:
    explicit Arguments(QStringList words);
    // The value of "--name VALUE"; nullopt when absent; `missingValue` set when given without a value.
    std::optional<QString> option(const QString& name);
    bool flag(const QString& name);
    // Plain words left after all options were taken.
    QStringList rest() const;
    // Options that no command asked for.
    QStringList unknownOptions() const;
    bool missingValue() const { return m_missingValue; }

private:
    QStringList m_words;
    std::vector<bool> m_taken;
    bool m_missingValue = false;
};

// One command: name, one line of usage, and the function that runs it (exit code).
struct Command {
    QString name;
    QString usage;
    std::function<int(Arguments&, Output&)> run;
};

// The table of commands; subsystems add theirs in CommandTable.cpp of the program.
std::vector<Command>& Commands();
void RegisterCommand(Command command);
// The command prints personal data (customers' orders, phone numbers, addresses, deciphered texts):
// the usage says so.
void MarkPersonalData(const QString& name);

// Runs the command line (without the program name); prints usage on errors.
int Dispatch(const QStringList& words, Output& output);

} // namespace tav::ctl

namespace tav::ctl {

// Reports options that were not asked for, options without a value, or a wrong number of plain
// words; true when the arguments are fine.
bool CheckArguments(Arguments& arguments, Output& output, const QString& usage, qsizetype wordsWanted);

} // namespace tav::ctl
