/*
 * Keeps two certificate chains on disk for the simulator, each a self-signed RSA-2048 authority
 * and a "localhost" server certificate it signs, and reuses them across starts.
 * LoadOrCreateCertificates prepares the folder, then LoadPair reads each authority and leaf,
 * checks that key and certificate match, that the leaf is signed by the authority and that neither
 * is near expiry, and regenerates only what fails a check. New files are written beside their
 * target as ".tmp" and renamed into place. OpenSSL failures become std::runtime_error carrying the
 * library's queued error texts.
 */
#include "Certificates.h"

#include <cstdio>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <sys/stat.h>

namespace tav::sim {
namespace fs = std::filesystem;

namespace {

// Seconds in one day, the unit for X509_gmtime_adj and for the expiry checks.
constexpr long kDay = 24L * 60 * 60;
constexpr long kCaDays = 3650;
constexpr long kServerDays = 397; // what public clients still accept for a leaf
constexpr long kRenewBeforeDays = 7;

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

// Drains OpenSSL's error queue so the message lists every queued reason and the queue is empty for
// the next call.
std::string OpenSslError(const std::string& what) {
    std::string text = what;
    char buf[256];
    while (const unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, buf, sizeof buf);
        text += std::string(": ") + buf;
    }
    return text;
}

void Check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(OpenSslError(what));
}

PKeyPtr NewRsaKey() {
    PKeyPtr key(EVP_RSA_gen(2048));
    Check(key != nullptr, "RSA key generation failed");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, std::string("certificate extension ") + value);
    const int added = X509_add_ext(cert, ext, -1);
    // The extension is freed whether or not adding succeeded; the result is checked only after
    // that.
    X509_EXTENSION_free(ext);
    Check(added == 1, "adding a certificate extension");
}

void SetRandomSerial(X509* cert) {
    unsigned char bytes[16];
    Check(RAND_bytes(bytes, sizeof bytes) == 1, "random serial");
    // Clearing the top bit keeps the 16 bytes a positive integer, as certificate serials must be.
    bytes[0] &= 0x7F; // positive
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    Check(bn != nullptr, "serial number");
    const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    Check(ok, "serial number");
}

X509Ptr NewCert(const char* commonName, EVP_PKEY* subjectKey, long days) {
    X509Ptr cert(X509_new());
    Check(cert != nullptr, "X509_new");
    // Version value 2 means X.509 v3, which the extensions added later require.
    Check(X509_set_version(cert.get(), 2) == 1, "certificate version");
    SetRandomSerial(cert.get());
    // Validity starts one day back, so a clock up to a day behind still accepts a fresh
    // certificate.
    Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay) != nullptr, "notBefore");
    Check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kDay) != nullptr, "notAfter");
    Check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    const auto add = [name](const char* field, const char* value) {
        Check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(value), -1, -1, 0) == 1,
              "subject name");
    };
    add("C", "KR");
    add("O", "Tavdesk order server simulator");
    add("CN", commonName);
    return cert;
}

CertAndKey MakeAuthority(const char* commonName) {
    CertAndKey ca{nullptr, NewRsaKey()};
    ca.Cert = NewCert(commonName, ca.Key.get(), kCaDays);
    // Issuer equals subject: the authority is self-signed and signed with its own key below.
    Check(X509_set_issuer_name(ca.Cert.get(), X509_get_subject_name(ca.Cert.get())) == 1, "issuer");
    // pathlen:0 lets the authority sign leaf certificates but no intermediate authority.
    AddExtension(ca.Cert.get(), ca.Cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(ca.Cert.get(), ca.Cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(ca.Cert.get(), ca.Cert.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(ca.Cert.get(), ca.Key.get(), EVP_sha256()) > 0, "signing the authority");
    return ca;
}

CertAndKey MakeServer(const CertAndKey& ca) {
    CertAndKey server{nullptr, NewRsaKey()};
    server.Cert = NewCert("localhost", server.Key.get(), kServerDays);
    Check(X509_set_issuer_name(server.Cert.get(), X509_get_subject_name(ca.Cert.get())) == 1, "issuer");
    AddExtension(server.Cert.get(), ca.Cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.Cert.get(), ca.Cert.get(), NID_key_usage,
                 "critical,digitalSignature,keyEncipherment");
    AddExtension(server.Cert.get(), ca.Cert.get(), NID_ext_key_usage, "serverAuth");
    // The names cover the host name and both loopback addresses, IPv4 and IPv6.
    AddExtension(server.Cert.get(), ca.Cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    AddExtension(server.Cert.get(), ca.Cert.get(), NID_subject_key_identifier, "hash");
    // "keyid:always" copies the issuer's subject key identifier, which is why the authority
    // certificate is passed as issuer.
    AddExtension(server.Cert.get(), ca.Cert.get(), NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(server.Cert.get(), ca.Key.get(), EVP_sha256()) > 0, "signing the server certificate");
    return server;
}

FilePtr OpenForWrite(const fs::path& path, bool secret) {
    // Keys are created owner-only from the start, never widened afterwards.
    const std::string tmp = path.string() + ".tmp";
    // The real name is taken only by Commit's rename, so an interrupted write does not leave a
    // half-written file under it.
    FilePtr f(std::fopen(tmp.c_str(), "wb"));
    if (!f)
        throw std::runtime_error("cannot write " + tmp);
    if (secret)
        ::chmod(tmp.c_str(), 0600);
    return f;
}

void Commit(const fs::path& path, FilePtr f) {
    const std::string tmp = path.string() + ".tmp";
    if (std::fflush(f.get()) != 0)
        throw std::runtime_error("cannot write " + tmp);
    // Closing before the rename puts every byte in the file before it takes the real name.
    f.reset();
    fs::rename(tmp, path);
}

void WriteCert(const fs::path& path, X509* cert) {
    FilePtr f = OpenForWrite(path, false);
    Check(PEM_write_X509(f.get(), cert) == 1, "writing " + path.string());
    Commit(path, std::move(f));
}

void WriteKey(const fs::path& path, EVP_PKEY* key) {
    FilePtr f = OpenForWrite(path, true);
    Check(PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing " + path.string());
    Commit(path, std::move(f));
}

X509Ptr ReadCert(const fs::path& path) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return nullptr;
    X509Ptr cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
    // A missing or broken PEM yields null; clearing the queue keeps its errors out of later
    // messages.
    ERR_clear_error();
    return cert;
}

PKeyPtr ReadKey(const fs::path& path) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return nullptr;
    PKeyPtr key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return key;
}

// True only when notAfter lies later than now plus days; with days 7 the certificate must outlive
// the coming week.
bool ValidFor(X509* cert, long days) {
    time_t limit = time(nullptr) + days * kDay;
    return X509_cmp_time(X509_get0_notAfter(cert), &limit) > 0;
}

bool Matches(const CertAndKey& pair) {
    return X509_check_private_key(pair.Cert.get(), pair.Key.get()) == 1;
}

bool IssuedBy(X509* cert, const CertAndKey& ca) {
    EVP_PKEY* caPublic = X509_get0_pubkey(ca.Cert.get());
    const bool ok = caPublic && X509_verify(cert, caPublic) == 1;
    // A failed verify leaves errors queued; they are cleared because a mismatch only means the
    // leaf is reissued.
    ERR_clear_error();
    return ok;
}

// Loads an authority and its leaf from the folder; creates whatever cannot be reused.
void LoadPair(const fs::path& folder, const std::string& caName, const std::string& leafName,
              const char* caCommonName, CertAndKey& leafOut) {
    const fs::path caCert = folder / (caName + ".pem");
    const fs::path caKey = folder / (caName + "-key.pem");
    const fs::path leafCert = folder / (leafName + ".pem");
    const fs::path leafKey = folder / (leafName + "-key.pem");

    CertAndKey ca{ReadCert(caCert), ReadKey(caKey)};
    // The authority is replaced once fewer than kServerDays remain, the span a new leaf is issued
    // for.
    if (!ca.Cert || !ca.Key || !Matches(ca) || !ValidFor(ca.Cert.get(), kServerDays)) {
        ca = MakeAuthority(caCommonName);
        // The key is written before the certificate: if only the key lands, the next start sees a
        // mismatch and regenerates the pair.
        WriteKey(caKey, ca.Key.get());
        WriteCert(caCert, ca.Cert.get());
        // The old leaf was signed by the replaced authority; removing it forces a new leaf in the
        // next step.
        fs::remove(leafCert);
    }
    CertAndKey leaf{ReadCert(leafCert), ReadKey(leafKey)};
    if (!leaf.Cert || !leaf.Key || !Matches(leaf) || !IssuedBy(leaf.Cert.get(), ca) ||
        !ValidFor(leaf.Cert.get(), kRenewBeforeDays)) {
        leaf = MakeServer(ca);
        WriteKey(leafKey, leaf.Key.get());
        WriteCert(leafCert, leaf.Cert.get());
    }
    leafOut = std::move(leaf);
}

} // namespace

CertificateSet LoadOrCreateCertificates(const fs::path& Folder) {
    std::error_code ec;
    fs::create_directories(Folder, ec);
    if (ec)
        throw std::runtime_error("cannot create " + Folder.string() + ": " + ec.message());
    // Narrowing the folder to owner-only access is attempted, but a failure here does not stop
    // loading.
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::replace, ec);

    CertificateSet set;
    // Resolved once so the returned file paths are absolute whatever the working directory.
    const fs::path folder = fs::weakly_canonical(fs::absolute(Folder));
    LoadPair(folder, "ca", "server", "Tavdesk Simulator Local CA", set.Server);
    // The untrusted chain goes through the same steps, with its own files and authority name.
    LoadPair(folder, "untrusted-ca", "untrusted", "Untrusted Simulator CA", set.Untrusted);
    set.CaFile = folder / "ca.pem";
    set.UntrustedCaFile = folder / "untrusted-ca.pem";
    return set;
}

} // namespace tav::sim
