/*
 * Registers the core commands: version, encrypt, decrypt and two text transforms. Each one checks
 * its arguments with CheckArguments and writes its result line on out. Each returns 2 for usage
 * errors, 1 for failures and 0 otherwise, and only decrypt is marked as printing personal data.
 */
#include "ctl/CoreCommands.h"

#include "core/AddressMask.h"
#include "core/Cipher.h"
#include "core/Launch.h"
#include "core/PhoneText.h"
#include "ctl/CommandLine.h"

namespace tav::ctl {

namespace {

// Commands that turn one text into another.
void RegisterTextCommand(const QString& name, const QString& usage, QString (*transform)(const QString&)) {
    RegisterCommand({name, usage, [usage, transform](Arguments& args, Output& out) {
                         // Exactly one plain word is accepted, and it is passed to the transform
                         // as is.
                         if (!CheckArguments(args, out, usage, 1))
                             return 2;
                         out.out << transform(args.rest().first()) << "\n";
                         return 0;
                     }});
}

// encrypt/decrypt: an empty result from a non-empty input is a failure of the cipher.
void RegisterCipherCommand(const QString& name, QString (*transform)(const QString&, const QString&)) {
    const QString usage = name + QStringLiteral(" --key KEY TEXT");
    RegisterCommand({name, usage, [name, usage, transform](Arguments& args, Output& out) {
                         // --key is read before CheckArguments so it is consumed rather than
                         // reported as unknown. Whether it is absent is checked only after the
                         // generic checks pass.
                         const auto key = args.option(QStringLiteral("key"));
                         if (!CheckArguments(args, out, usage, 1))
                             return 2;
                         if (!key) {
                             out.err << "Tavctl: --key is required\nusage: Tavctl " << usage << "\n";
                             return 2;
                         }
                         const QString text = args.rest().first();
                         const QString result = transform(text, *key);
                         // An empty input gives an empty output line with code 0, since an empty
                         // result only means failure when there was text to transform.
                         if (result.isEmpty() && !text.isEmpty()) {
                             out.err << "Tavctl: " << name << " failed\n";
                             return 1;
                         }
                         out.out << result << "\n";
                         return 0;
                     }});
}

} // namespace

void RegisterCoreCommands() {
    RegisterCommand({QStringLiteral("version"), QStringLiteral("version"), [](Arguments& args, Output& out) {
                         if (!CheckArguments(args, out, QStringLiteral("version"), 0))
                             return 2;
                         out.out << ProgramVersionText() << "\n";
                         return 0;
                     }});
    RegisterCipherCommand(QStringLiteral("encrypt"), &EncryptString);
    RegisterCipherCommand(QStringLiteral("decrypt"), &DecryptString);
    // This lists decrypt in the usage among the commands that print personal data; encrypt is not
    // listed.
    MarkPersonalData(QStringLiteral("decrypt"));
    RegisterTextCommand(QStringLiteral("mask-address"), QStringLiteral("mask-address TEXT"), &MaskAddress);
    RegisterTextCommand(QStringLiteral("format-phone"), QStringLiteral("format-phone TEXT"),
                        &FormatPhoneNumber);
}

} // namespace tav::ctl
