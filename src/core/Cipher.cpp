#include "core/Cipher.h"

#include "core/DiagnosticLog.h"
#include "platform/SharedLibrary.h"

#include <array>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace tav {

namespace {

constexpr int kSaltSize = 8;
constexpr int kBlock = 16;
constexpr int kKeySize = 32;

// The libcrypto functions the cipher calls; the headers give their types.
struct TCryptoFunctions {
    decltype(&::OPENSSL_init_crypto) InitCrypto = nullptr;
    decltype(&::SHA256) Sha256 = nullptr;
    decltype(&::RAND_bytes) RandBytes = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) CtxNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) CtxFree = nullptr;
    decltype(&::EVP_CIPHER_CTX_set_padding) CtxSetPadding = nullptr;
    decltype(&::EVP_CipherInit_ex) CipherInit = nullptr;
    decltype(&::EVP_CipherUpdate) CipherUpdate = nullptr;
    decltype(&::EVP_CipherFinal_ex) CipherFinal = nullptr;
    decltype(&::EVP_aes_256_cbc) Aes256Cbc = nullptr;
    decltype(&::EVP_aes_256_ecb) Aes256Ecb = nullptr;
};

// libcrypto, opened with the dynamic loader at the first use of the cipher rather than at program
// start, where its loading and relocation weighed on every start before the first window.
class TCrypto : public platform::TLibraryFunctions<TCryptoFunctions> {
public:
    explicit TCrypto(const QString& fileName)
        : TLibraryFunctions(fileName, [](platform::TSharedLibrary& library, TCryptoFunctions& f) {
              return library.Find(f.InitCrypto, "OPENSSL_init_crypto") && library.Find(f.Sha256, "SHA256") &&
                     library.Find(f.RandBytes, "RAND_bytes") &&
                     library.Find(f.CtxNew, "EVP_CIPHER_CTX_new") &&
                     library.Find(f.CtxFree, "EVP_CIPHER_CTX_free") &&
                     library.Find(f.CtxSetPadding, "EVP_CIPHER_CTX_set_padding") &&
                     library.Find(f.CipherInit, "EVP_CipherInit_ex") &&
                     library.Find(f.CipherUpdate, "EVP_CipherUpdate") &&
                     library.Find(f.CipherFinal, "EVP_CipherFinal_ex") &&
                     library.Find(f.Aes256Cbc, "EVP_aes_256_cbc") &&
                     library.Find(f.Aes256Ecb, "EVP_aes_256_ecb");
          }) {}
};

constexpr char kCryptoLibraryFile[] = "libcrypto.so.3";

// The process's libcrypto, opened at the first call from any thread; a failure is logged once and
// every cipher call fails from then on.
//
// libcrypto's exit handler deletes the key that frees each thread's own state (its random generator,
// its error queue) when the thread ends. Threads end detached (Qt's and the pool's do): one that
// finishes just after the handler leaves its state behind. Set up first without that handler,
// libcrypto keeps freeing each thread's state whenever it ends; what the process holds goes with it.
const TCrypto& Crypto() {
    static platform::TProcessLibrary<TCrypto> process(kCryptoLibraryFile);
    static const TCrypto& crypto = process.Get([](const TCrypto& opened) {
        if (!opened.IsLoaded())
            PrintLog(13, QStringLiteral("Cipher: ") + opened.Error());
        else if (opened.InitCrypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
            PrintLog(13, QStringLiteral("Cipher: OPENSSL_init_crypto failed"));
    });
    return crypto;
}

std::array<unsigned char, kKeySize> DeriveKey(const TCrypto& crypto, const QByteArray& salt,
                                              const QByteArray& key) {
    std::array<unsigned char, kKeySize> digest{};
    const QByteArray material = salt + key;
    crypto.Sha256(reinterpret_cast<const unsigned char*>(material.constData()),
                  static_cast<size_t>(material.size()), digest.data());
    return digest;
}

// Runs AES-256 over whole blocks without padding, in CBC (encrypt or decrypt) or as one ECB block.
bool RunAes(const TCrypto& crypto, const EVP_CIPHER* cipher, bool encrypt, const unsigned char* key,
            const unsigned char* iv, const unsigned char* in, int length, unsigned char* out) {
    if (length == 0)
        return true;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(crypto.CtxFree)> ctx(crypto.CtxNew(), crypto.CtxFree);
    if (!ctx || crypto.CipherInit(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return false;
    crypto.CtxSetPadding(ctx.get(), 0);
    int written = 0;
    int final = 0;
    if (crypto.CipherUpdate(ctx.get(), out, &written, in, length) != 1)
        return false;
    if (crypto.CipherFinal(ctx.get(), out + written, &final) != 1)
        return false;
    return written + final == length;
}

// The final partial block: the chaining value is encrypted once more and XORed with the bytes.
bool XorTail(const TCrypto& crypto, const unsigned char* key, const unsigned char* chain,
             const unsigned char* in, int n, unsigned char* out) {
    std::array<unsigned char, kBlock> stream{};
    if (!RunAes(crypto, crypto.Aes256Ecb(), true, key, nullptr, chain, kBlock, stream.data()))
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(in[i] ^ stream[static_cast<size_t>(i)]);
    return true;
}

QByteArray WrapBase64(const QByteArray& raw) {
    const QByteArray flat = raw.toBase64();
    QByteArray wrapped;
    wrapped.reserve(flat.size() + flat.size() / 76 * 2);
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        if (i > 0)
            wrapped += "\r\n";
        wrapped += flat.mid(i, 76);
    }
    return wrapped;
}

const unsigned char* U(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}
unsigned char* U(QByteArray& bytes) {
    return reinterpret_cast<unsigned char*>(bytes.data());
}

} // namespace

void LoadCryptoLibrary() {
    Crypto();
}

QByteArray EncryptBytes(const QByteArray& plain, const QByteArray& key) {
    if (plain.isEmpty())
        return {};
    const TCrypto& crypto = Crypto();
    if (!crypto.IsLoaded())
        return {};
    QByteArray salt(kSaltSize, '\0');
    QByteArray iv(kBlock, '\0');
    if (crypto.RandBytes(U(salt), kSaltSize) != 1 || crypto.RandBytes(U(iv), kBlock) != 1)
        return {};
    const auto aesKey = DeriveKey(crypto, salt, key);
    const int length = static_cast<int>(plain.size());
    const int whole = length / kBlock * kBlock;
    QByteArray cipher(length, '\0');
    if (!RunAes(crypto, crypto.Aes256Cbc(), true, aesKey.data(), U(iv), U(plain), whole, U(cipher)))
        return {};
    if (whole < length) {
        const unsigned char* chain = whole == 0 ? U(iv) : U(cipher) + whole - kBlock;
        if (!XorTail(crypto, aesKey.data(), chain, U(plain) + whole, length - whole, U(cipher) + whole))
            return {};
    }
    return WrapBase64(salt + iv + cipher);
}

QByteArray DecryptBytes(const QByteArray& base64, const QByteArray& key) {
    if (base64.isEmpty())
        return {};
    // Line breaks are allowed between groups (the texts are wrapped at 76); anything else is damage.
    QByteArray compact;
    const bool wrapped = base64.contains('\n') || base64.contains('\r');
    if (wrapped) {
        compact.reserve(base64.size());
        for (const char c : base64)
            if (c != '\r' && c != '\n')
                compact.append(c);
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(wrapped ? compact : base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QByteArray raw = *decoded;
    if (raw.size() <= kSaltSize + kBlock)
        return {};
    const TCrypto& crypto = Crypto();
    if (!crypto.IsLoaded())
        return {};
    const QByteArray salt = raw.left(kSaltSize);
    const QByteArray iv = raw.mid(kSaltSize, kBlock);
    const QByteArray cipher = raw.mid(kSaltSize + kBlock);
    const auto aesKey = DeriveKey(crypto, salt, key);
    const int length = static_cast<int>(cipher.size());
    const int whole = length / kBlock * kBlock;
    QByteArray plain(length, '\0');
    if (!RunAes(crypto, crypto.Aes256Cbc(), false, aesKey.data(), U(iv), U(cipher), whole, U(plain)))
        return {};
    if (whole < length) {
        const unsigned char* chain = whole == 0 ? U(iv) : U(cipher) + whole - kBlock;
        if (!XorTail(crypto, aesKey.data(), chain, U(cipher) + whole, length - whole, U(plain) + whole))
            return {};
    }
    return plain;
}

QString EncryptString(const QString& plain, const QString& key) {
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(EncryptBytes(plain.toLocal8Bit(), key.toLocal8Bit()));
}

QString DecryptString(const QString& text, const QString& key) {
    if (text.isEmpty())
        return {};
    return QString::fromLocal8Bit(DecryptBytes(text.toLatin1(), key.toLocal8Bit()));
}

} // namespace tav
