// Cipher texts read back from the order database: DecryptString on arbitrary Base64 with an
// order's key, and the store's own reading of a document column (which must give an object or an
// empty one, never fail). Whatever is enciphered deciphers to itself.
//
// Input: the cipher text as stored (ASCII Base64 with line breaks, or anything else).

#include "FuzzEnvironment.h"
#include "core/AppInfo.h"
#include "core/Cipher.h"
#include "store/DBHandler.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tav;

namespace {
TDBHandler* Store = nullptr;
const QString kTranId = QStringLiteral("261215000001");
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Core);
    TDBHandler::TOptions options;
    options.UserNumber = AppInfo->UserInfo().UserNumber();
    options.KeyPrefix = AppInfo->AuthKeyPrefix();
    options.Folder = fuzz::WorkFolder() + QStringLiteral("/db");
    Store = &fuzz::KeepForProcess<TDBHandler>(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stored = fuzz::InputBytes(data, size);
    const QString key = Store->OrderKey(kTranId);

    const QString plain = DecryptString(QString::fromLatin1(stored), key);
    const nlohmann::ordered_json document = Store->ReadDocument(kTranId, stored);
    if (!document.is_object()) {
        std::fprintf(stderr, "ReadDocument gave a %s, not an object\n", document.type_name());
        std::abort();
    }

    // The input as a plain text: enciphered, it must decipher to exactly itself.
    const QByteArray cipher = EncryptBytes(stored, key.toUtf8());
    if (!stored.isEmpty() && DecryptBytes(cipher, key.toUtf8()) != stored) {
        std::fprintf(stderr, "enciphering and deciphering changed %lld bytes of text\n",
                     static_cast<long long>(stored.size()));
        std::abort();
    }
    (void)plain;
    return 0;
}
