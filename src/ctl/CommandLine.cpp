/*
 * Parses a tool's command line and dispatches it to commands registered in a process-wide table.
 * Dispatch matches the first word against the table and hands the remaining words to an Arguments
 * object. The command takes its options and flags from it, marking each word it uses.
 * CheckArguments then treats whatever is left as plain words or unknown options, so commands must
 * read every option and flag before checking. Commands marked as printing personal data are named
 * separately at the end of the usage text.
 */
#include "ctl/CommandLine.h"

namespace tav::ctl {

// m_taken runs parallel to m_words, with one entry per word, set once an option or flag consumes
// that word.
Arguments::Arguments(QStringList words)
    : m_words(std::move(words)), m_taken(static_cast<size_t>(m_words.size()), false) {}

std::optional<QString> Arguments::option(const QString& name) {
    const QString key = QStringLiteral("--") + name;
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (m_taken[static_cast<size_t>(i)] || m_words.at(i) != key)
            continue;
        // The key is consumed even when its value is missing, so it is not reported again as an
        // unknown option.
        m_taken[static_cast<size_t>(i)] = true;
        if (i + 1 >= m_words.size() || m_taken[static_cast<size_t>(i + 1)]) {
            m_missingValue = true;
            return std::nullopt;
        }
        // The next untaken word is the value whatever it looks like. So "--owner --csv" takes
        // "--csv" as the owner when --csv was not read as a flag first.
        m_taken[static_cast<size_t>(i + 1)] = true;
        return m_words.at(i + 1);
    }
    return std::nullopt;
}

bool Arguments::flag(const QString& name) {
    const QString key = QStringLiteral("--") + name;
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        // Only the first untaken occurrence is consumed, so a repeated flag is left over and
        // reported as an unknown option.
        if (!m_taken[static_cast<size_t>(i)] && m_words.at(i) == key) {
            m_taken[static_cast<size_t>(i)] = true;
            return true;
        }
    }
    return false;
}

QStringList Arguments::rest() const {
    QStringList words;
    for (qsizetype i = 0; i < m_words.size(); ++i)
        if (!m_taken[static_cast<size_t>(i)] && !m_words.at(i).startsWith(QLatin1String("--")))
            words.append(m_words.at(i));
    return words;
}

QStringList Arguments::unknownOptions() const {
    QStringList words;
    for (qsizetype i = 0; i < m_words.size(); ++i)
        if (!m_taken[static_cast<size_t>(i)] && m_words.at(i).startsWith(QLatin1String("--")))
            words.append(m_words.at(i));
    return words;
}

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

void RegisterCommand(Command command) {
    Commands().push_back(std::move(command));
}

namespace {
QStringList& PersonalDataCommands() {
    static QStringList names;
    return names;
}

void PrintUsage(QTextStream& stream) {
    stream << "usage: Tavctl <command> [arguments]\n";
    for (const Command& command : Commands())
        stream << "  " << command.usage << "\n";
    QStringList personal;
    for (const Command& command : Commands())
        if (PersonalDataCommands().contains(command.name))
            personal << command.name;
    if (!personal.isEmpty())
        stream << "These commands print personal data of customers (orders, phone numbers, addresses, "
                  "deciphered texts): "
               << personal.join(QStringLiteral(", "))
               << ".\nOn a shared PC, another account's orders are read only with their cipher prefix "
                  "(--key-prefix).\n";
}
} // namespace

void MarkPersonalData(const QString& name) {
    if (!PersonalDataCommands().contains(name))
        PersonalDataCommands() << name;
}

int Dispatch(const QStringList& words, Output& output) {
    if (words.isEmpty() || words.first() == QLatin1String("--help") ||
        words.first() == QLatin1String("help")) {
        PrintUsage(words.isEmpty() ? output.err : output.out);
        // No words at all is a usage error, with code 2 and usage on err. An explicit help request
        // succeeds, with code 0 and usage on out.
        return words.isEmpty() ? 2 : 0;
    }
    for (const Command& command : Commands()) {
        if (command.name != words.first())
            continue;
        // "--help" anywhere after the name prints the usage instead of running the command, even
        // where an option value would stand.
        if (words.contains(QLatin1String("--help"))) {
            output.out << "usage: Tavctl " << command.usage << "\n";
            output.out.flush();
            return 0;
        }
        Arguments arguments(words.mid(1));
        const int code = command.run(arguments, output);
        output.out.flush();
        output.err.flush();
        return code;
    }
    output.err << "Tavctl: unknown command: " << words.first() << "\n";
    PrintUsage(output.err);
    return 2;
}

} // namespace tav::ctl

namespace tav::ctl {

bool CheckArguments(Arguments& arguments, Output& output, const QString& usage, qsizetype wordsWanted) {
    // Only the first problem found is reported, checked in this order: a missing value, then the
    // first unknown option, then the word count. A negative wordsWanted skips the word count.
    QString problem;
    if (arguments.missingValue())
        problem = QStringLiteral("an option is missing its value");
    else if (!arguments.unknownOptions().isEmpty())
        problem = QStringLiteral("unknown option: ") + arguments.unknownOptions().first();
    else if (wordsWanted >= 0 && arguments.rest().size() != wordsWanted)
        problem =
            QStringLiteral("expected %1 argument(s), got %2").arg(wordsWanted).arg(arguments.rest().size());
    if (problem.isEmpty())
        return true;
    output.err << "Tavctl: " << problem << "\nusage: Tavctl " << usage << "\n";
    return false;
}

} // namespace tav::ctl
